// Resource and command numbers of the batch diagram's nodes.
#pragma once

#include <console/console_icons.h>

#define IDB_NODE_PORT 203
#define IDB_NODE_PORT_MASK 204
#define IDR_STEP_NODE_MENU 232
#define IDR_TRIGGER_NODE_MENU 264

#define ID_NODE_CHANGE_ICON 32905
#define ID_NODE_PROPERTIES 32906
#define ID_EDIT_SERVER_SCRIPT 32909
#define ID_NODE_DELETE 32911
#define ID_EDIT_SCHEDULE 32940

// The batch document: the "Batch Job Warnings" dialog and its commands.
#define IDD_BATCH_WARNINGS 291
#define IDC_BATCH_WARNING_LIST 1253
#define ID_BATCH_SAVE_AND_QUEUE 32946
#define ID_BATCH_SAVE_AND_EXECUTE 32947
#define ID_BATCH_PROPERTIES 32793
