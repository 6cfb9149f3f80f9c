// Resource and command ids of zqadmin's shell: the main frame's menu,
// toolbars and accelerators, the splash and wizard pictures, the agent
// wizard's pages. The document templates' resources come with the documents.
#pragma once

// The main frame (menu, accelerators, icon, title, File toolbar) and the
// templates' resources, whose toolbars the frame shows.
#define IDR_MAINFRAME 128
#define IDR_BATCHTYPE 136
#define IDR_SCHEDTYPE 151
#define IDR_SCRIPTTYPE 182
#define IDR_BATCHLOGTYPE 259

#define IDB_SPLASH 230
#define IDB_WIZARD_PANEL 289

// Agent wizard pages (dialogs, and the strings of their captions).
#define IDD_AGENT_GREETING 239
#define IDD_AGENT_CHOOSE 240
#define IDD_AGENT_FINISH 241
#define IDC_AGENT_LIST 1191
#define IDC_STOP_SCAN 1193
#define IDC_SCAN 1194
#define IDC_SCAN_STATE 1195

// Strings.
#define IDS_APP_NAME 57344
#define IDS_REGISTRY_BASE 61406
#define IDS_CARET_POSITION 300
#define IDS_ZOOM 301

// Toolbars.
#define IDW_FILE_BAR 59392
#define IDW_BATCH_BAR 59397
#define IDW_SCRIPT_BAR 59398
#define IDW_STATUS_BAR 59393

// File and application commands.
#define ID_NEW_BATCH 32773
#define ID_NO_ACTION 32776
#define ID_NEW_SCHEDULE 32778
#define ID_NEW_PROCESS 32840
#define ID_NEW_SCRIPT 32841
#define ID_AGENT_WIZARD 32913
#define ID_PROPERTIES 32793
#define ID_HELP_TUTORIAL 32959
#define ID_HELP_CONTENTS 32838
#define ID_HELP_CONTACT 32956
#define ID_HELP_TIP 32961
#define ID_HELP_F1 57670
#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 57664
#endif
#ifndef ID_WINDOW_NEW
#define ID_WINDOW_NEW 0xE130
#endif
#ifndef ID_NEXT_PANE
#define ID_NEXT_PANE 0xE150
#define ID_PREV_PANE 0xE151
#endif

// Navigator commands and bars.
#define ID_NAV_REFRESH 32823
#define ID_NAV_DELETE 32824
#define ID_NAV_RENAME 32825
#define ID_NAV_OPEN 32835
#define ID_VIEW_NAVIGATOR 32898
#define ID_VIEW_STANDARD 32900
#define ID_VIEW_BATCH 32901
#define ID_VIEW_SCRIPTING 32902
#define ID_VIEW_CONTROLLER 32934
#define ID_MAIN_NOTHING_1 32928
#define ID_MAIN_NOTHING_2 32955
#define ID_MAIN_NOTHING_3 32839

// Batch Controller and batch diagram commands (toolbar buttons).
#define ID_BATCH_QUEUE 32925
#define ID_BATCH_EXECUTE 32929
#define ID_BATCH_STOP 32933
#define ID_DIAGRAM_LINK 32881
#define ID_DIAGRAM_TRIGGER 32938
#define ID_DIAGRAM_STEP 32880
#define ID_DIAGRAM_ZOOM 32887
#define ID_DIAGRAM_ZOOM_IN 32894
#define ID_DIAGRAM_ZOOM_OUT 32896

// Server script commands (toolbar buttons); the runner's own come with the
// script window.
#include <scripts/script_resources.h>
#define ID_EDIT_FIND_CMD 57636
#define ID_EDIT_REPLACE_CMD 57641
#define ID_EDIT_REDO_CMD 57644
