// Resource ids of the editor colour dialog (res/editor_colors.rc).
#pragma once

#define IDD_EDITOR_COLORS 197

#define IDC_COLOR_FORE 1004
#define IDC_COLOR_ITEMS 1005
#define IDC_COLOR_BACK 1006
#define IDC_COLOR_FORE_LABEL 1007
#define IDC_COLOR_BACK_LABEL 1008
#define IDC_COLOR_STYLE_LABEL 1009
#define IDC_COLOR_STYLE 1010
#define IDC_COLOR_APPLY 1081

// "Default\nNormal\nBold\nItalic": the style box's items, list index = style.
#define IDS_COLOR_STYLES 401
#define IDS_COLOR_SYSTEM_WINDOW 402
#define IDS_COLOR_SYSTEM_TEXT 403
#define IDS_COLOR_DEFAULT 404
