// The control toolkit: the console's controls, built on the framework's
// windows. Each family has a header of its own, whose top lists what it
// guarantees; this one includes them all.
//
// Families:
// - Tab controls and tab windows (tabctrl.h, tabwnd.h): SEC3DTabWnd shows
//   one of several child windows in one rectangle, with a strip of 3-D tabs
//   (SEC3DTabControl) on any side. The control tells its parent of
//   activation and clicks with WM_SECTAB_ACTIVATED (0x7E8),
//   WM_SECTAB_DBLCLK (0x7E9), WM_SECTAB_SELCLEARED (0x7EA) and
//   WM_SECTAB_REACTIVATED (0x7EB); the tab window passes the first on to
//   its notify window.
// - The list-box editor (listboxeditor.h): SECListBoxEditor makes a
//   dialog's list box an editable list with a button strip, in-place
//   editing, keyboard commands and drag reordering, and tells the dialog of
//   changes with WM_COMMAND codes LBN_SELCHANGE, LBE_DELETED (10) and
//   LBE_MOVED (11).
// - The list control (listctrl.h): SECListCtrl, an owner-drawn multi-column
//   list with the platform list view's interface (LVITEM, LVCOLUMN, LVNI_,
//   LVHT_, LVN_ and NM_ codes) that stores, lays out, paints and hit-tests
//   its rows itself, with selection, focus and anchor, keyboard and mouse,
//   scrolling by its own scroll bar controls, column resizing, in-place
//   label editing (SECListEdit) and tips for cut-off labels (SECListTip).
// - The tree control (treectrl.h): SECTreeCtrl, a tree view interface
//   (HTREEITEM, TVITEM, TVN_ codes) over the list, one row per shown node,
//   with lines, buttons, expansion and sub-item texts; its nodes
//   (SECTreeNode, _Node) are usable alone.
// - The date-time field (datetime.h): SECDateTimeCtrl, a masked date and
//   time entry made of gadgets per format field, with spin arrows and a
//   drop-down month calendar; it tells its parent EN_SETFOCUS,
//   EN_KILLFOCUS and EN_CHANGE.
// - The month calendar (calendar.h): SECCalendar and its popup form
//   SECPopupCalendar, which post SECCAL_SELCHANGED (0x600) to
//   SECCAL_CANCELLED (0x603) to their notify window.
//
// Shared rules:
// - Every control runs on the GUI thread that made it; modal loops (a drag,
//   a held button) take every message of the thread, end on release, Esc,
//   loss of the mouse capture or WM_QUIT (which they post again), and run
//   the thread's idle work while they wait.
// - Text is measured with the fonts in use, never taken as fixed widths.
// - The toolkit's bitmaps and strings (controlsres.h) come with the
//   library: a program that links toolkit_controls gets them.
#pragma once

#include <controls/calendar.h>
#include <controls/datetime.h>
#include <controls/listboxeditor.h>
#include <controls/listctrl.h>
#include <controls/tabctrl.h>
#include <controls/tabwnd.h>
#include <controls/treectrl.h>
