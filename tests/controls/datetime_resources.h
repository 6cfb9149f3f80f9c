// Resource ids of the date-time and calendar tests.
#pragma once

#define IDD_SCHEDULE 410
#define IDC_START_LABEL 1140
#define IDC_START 1141
#define IDC_RUNS 1142
