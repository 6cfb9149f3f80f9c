// Resource ids of the control toolkit tests.
#pragma once

#define IDD_EDITOR 400
#define IDC_VARIABLES 1130
#define IDC_SORTED 1131
#define IDC_VALUE 1132
