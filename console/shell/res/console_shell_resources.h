// Resource ids of the console shell's images and dialogs
// (kNavigatorImagesID in navigator.h is IDB_NAVIGATOR).
#pragma once

#define IDB_NAVIGATOR 158

#define IDD_ABOUT 100
#define IDB_ABOUT 269
#define IDC_CREDITS 1243

#define IDD_TIP 292
#define IDB_LIGHTBULB 102
#define IDC_BULB 158
#define IDC_NEXTTIP 170
#define IDC_STARTUP 171
#define IDC_TIPSTRING 172

// Help > Contents && Index, also sent by the tip dialog's "Help Contents".
#define ID_HELP_CONTENTS 32838

#define IDD_PROPERTY_VIEWER 265
#define IDC_PROPERTY_TEXT 1221
