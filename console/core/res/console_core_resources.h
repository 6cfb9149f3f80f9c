// Resource IDs of the console's core windows.
#pragma once

#define IDD_CONNECT 157
#define IDC_HOST 1003
