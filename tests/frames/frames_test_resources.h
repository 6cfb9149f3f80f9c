// Resource and command ids of the frame toolkit tests.
#pragma once

#define IDR_TOOLBAR_A 200
#define IDR_TOOLBAR_B 201
#define IDR_TOOLBAR_A_LARGE 202
#define IDR_NO_BITMAP 203

// Commands whose images are solid in these colours.
#define ID_RED 101
#define ID_GREEN 102
#define ID_BLUE 103
#define ID_MAGENTA 104

// Document templates sharing one file-type id; the second has a menu.
#define IDR_DOC_FIRST 300
#define IDR_DOC_SECOND 301
#define IDR_DOC_THIRD 302
#define ID_DOC_CLOSE 0xE106

// The console-like main frame.
#define IDR_CONSOLE_MAIN 310

// Status bar panes with string resources (the last one has none), and the
// splash window's picture.
#define ID_PANE_LINE 320
#define ID_PANE_ZOOM 321
#define ID_PANE_NO_STRING 322
#define IDB_SPLASH 330
// Document templates of two file types, for the workspace tests.
#define IDR_WS_BATCH 340
#define IDR_WS_LOG 341
// The dialog bar's template: a step name and a Run button.
#define IDD_STEP_BAR 350
#define IDC_STEP_NAME 351
#define ID_STEP_RUN 40100
