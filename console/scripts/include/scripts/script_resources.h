// Resource and command ids of the script window (res/console_scripts.rc).
#pragma once

// The "Server Script" document template: its menu and accelerators.
#define IDR_SCRIPT_TEMPLATE 182
#define IDB_SCRIPT_CURRENT_LINE 195  // 10 x 11, the runner's current line
#define IDB_SCRIPT_BREAKPOINT 196    // 12 x 12
#define IDR_SCRIPT_POPUP 199         // "ScriptPopup"
#define IDR_SCRIPT_POPUP_OUTPUT 200  // "ScriptPopupOutput"

#define ID_SCRIPT_RUN 32842
#define ID_SCRIPT_PAUSE 32843
#define ID_SCRIPT_STOP 32844
#define ID_SCRIPT_TOGGLE_BREAKPOINT 32845
#define ID_SCRIPT_STEP_INTO 32848
#define ID_SCRIPT_STEP_OVER 32849
#define ID_SCRIPT_IMPORT 32851
#define ID_SCRIPT_PROPERTIES 32856
#define ID_SCRIPT_COLORS 32857
#define ID_SCRIPT_EXPORT 32865
#define ID_SCRIPT_CLEAR_OUTPUT 32879

#define IDS_SCRIPT_TERMINATED 61435
#define IDS_SCRIPT_IMPORT_WARNING 61437

#ifndef RC_INVOKED
// Update hints of the script window's views.
enum
{
    kHintEngineMessage = 1025,  // with the engine's message record
    kHintCurrentLine = 1026,    // with the document
    kHintPaused = 1027,         // with the document
    kHintClearOutput = 1028,
    kHintRunning = 1029,        // with the document: a free run starts
};
#endif
