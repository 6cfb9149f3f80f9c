// The framework's standard command ids and help-context bases. Programs
// use them in their menus and accelerators; the framework's documents,
// views and frames handle them.
#pragma once

// A separator in a bar's list of ids.
#define ID_SEPARATOR 0

// File commands: New and Open are the application's (programs map them to
// CWinApp::OnFileNew and OnFileOpen), the recent-file entries are the
// application's too; the others are the documents' and views'.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_PRINT 0xE107
#define ID_FILE_MRU_FILE1 0xE110
#define ID_FILE_MRU_FILE16 0xE11F

// The application's exit: closes the main window.
#define ID_APP_EXIT 0xE141

// Frames move the focus to the next and the previous pane (F6, Shift+F6).
#define ID_NEXT_PANE 0xE150
#define ID_PREV_PANE 0xE151

// Frames show and hide their tool bar and status bar (the bars' own ids).
#define ID_VIEW_TOOLBAR 0xE800
#define ID_VIEW_STATUS_BAR 0xE801

// Status bar panes that show the state of a lock key; frames update them.
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703

// Edit commands handled by documents and views.
#define ID_EDIT_CLEAR 0xE120
#define ID_EDIT_CLEAR_ALL 0xE121
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_FIND 0xE124
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_REPEAT 0xE128
#define ID_EDIT_REPLACE 0xE129
#define ID_EDIT_UNDO 0xE12B
#define ID_EDIT_REDO 0xE12C

// Window commands handled by MDI frames. New Window opens another frame
// on the active child's document.
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_ARRANGE 0xE131
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134

// Help: ID_HELP asks the window with the focus, then its parents, for the
// help context (WM_COMMANDHELP).
#define ID_HELP 0xE146
#define HID_BASE_COMMAND 0x00010000   // help context of a command: base + id
#define HID_BASE_RESOURCE 0x00020000  // help context of a frame or dialog: base + resource id

// The MDI client numbers its Window-menu entries from here.
#define AFX_IDM_FIRST_MDICHILD 0xFF00
