// Frame toolkit: the classes the console's frames are built from, on top of
// the application framework (framework/framework.h). Everything here runs
// on the GUI thread only; nothing takes a lock.
//
// GUARANTEES
// - Colours: g_sysColors holds the system colours, border metrics and the
//   shared cursors that painting reads; it is built before any window
//   exists and refreshed by UpdateSysColors (a frame calls it on
//   WM_SYSCOLORCHANGE). Its border metrics are 2 pixels on Windows 4 and
//   later, else 1.
// - Control bars (SECControlBar) remember a size for a horizontal edge, a
//   vertical edge and floating; a layout that commits a length stores it in
//   the size of the edge the mode names, multiplied by the bar's row
//   proportion when the mode stretches. SetExtendedStyle never changes the
//   bar's place or size: the next layout does.
// - The gripper, its close and expand buttons and the inside rectangle
//   follow the extended style (controlbar.h, CBRS_EX_*); a floating bar
//   shows no gripper. A button acts only when pressed and released on it,
//   and no button stays drawn pressed after the release.
// - The context menu (CBRS_EX_STDCONTEXTMENU) holds Allow Docking, checked
//   while the bar may dock, and Hide; the dock site gets
//   WM_SEC_EXTENDCONTEXTMENU (0x38FF, wParam the bar, lParam the CMenu*)
//   before it is shown and may append items.
// - Dock bars (SECDockBar, a frame's m_pDockBarClass) hold rows; the bars
//   of a row share its length by their row proportions, which every layout
//   scales to sum to 1 while no visible bar falls below 18 pixels' share of
//   the dock bar's length. 6-pixel splitters lie between the bars of a row
//   and at the inner side of a row; a drag moves length between
//   neighbours (never below 24 pixels while tracking, 18 when applied) or
//   changes a row's thickness (never below 19 pixels, leaving 19 to the
//   view), and gives one layout at the frame's next idle time.
// - Rows of fixed-size bars (CBRS_EX_FIXEDSIZE, and every bar that is no
//   SECControlBar) keep their bars' own lengths, where they were dragged.
// - A bar that leaves a dock bar leaves its control id as a placeholder;
//   docked again without a rectangle it returns there. A bar without a
//   control id leaves nothing.
// - A dock bar with no visible bar takes no room.
// - Docking drag (SECDockContext, every SECControlBar's): the outline over
//   a toolkit dock bar shows the share of the row the bar would get; a
//   floating bar released less than 5 pixels (|dx| + |dy|) from where it
//   was pressed stays where it was; Ctrl floats; a left or right dock bar
//   takes the bar only while the mouse is inside it, an empty one while the
//   mouse is on the frame's border beside it or within the client area's
//   19 pixels there (the thinnest row), also in a maximised frame, whether
//   or not the bar's rectangle reaches the edge. A
//   floating toolkit bar sizes in both dimensions within its minimum (the
//   system's menu-button and small-caption sizes with frame borders) and
//   the full screen. A
//   double click docks a floating bar where it last docked, with the row
//   share it had, or floats a docked one. The status bar shows "Press the
//   Ctrl key to prevent docking." while a bar is dragged.
// - Floating frames (SECMiniDockFrameWnd) hold their bars in a toolkit
//   dock bar, size to them, hide with their last visible bar and come back
//   in place with one; a click in one, or a drag by its caption or
//   border, brings it to the top and leaves the activation and the focus
//   where they were (a control of a bar that takes the focus itself on a
//   click activates the frame then).
// - The MDI frame (SECMDIFrameWnd) docks, re-docks and floats through the
//   framework's virtual steps, each change inside its hook triple
//   (NotifyBefore..., OnBefore..., OnAfter...). Float In Main Window
//   (43042, offered in the bar menu of bars with CBRS_EX_ALLOW_MDI_FLOAT)
//   floats a bar as an MDI child (SECControlBarMDIChildWnd): without a
//   place, the children cascade from (30, 30) by (20, 23), each coordinate
//   wrapping to 30 when it passes the client's size less 30; the command
//   again returns the bar to its floating frame or its dock place. Closing
//   such a child hides it with its bar; showing the bar shows it in place.
// - The frame's painted caption (EnableCustomCaption) is a 60-band
//   gradient from black to the active caption colour (flat inactive
//   colour when inactive or disabled), the text before its first '-' in
//   the italic caption font. The workspace commands 43007-43009,
//   43012-43014 (left enabled) and 43031-43039 end in the frames' empty
//   handlers and never reach the application.
// - SECFrameWnd (framewnd.h) is the single-document frame with the same
//   docking, floating, hook triples, caption, saved layout and command
//   hook as SECMDIFrameWnd (the two share SECFrameBase, framebase.h),
//   without MDI floating. A toolkit frame's command hook sees its
//   commands first (an SECMDIFrameWnd's after the active floating frame
//   or MDI child; an SECFrameWnd without its own uses its top-level
//   frame's). Showing or hiding a bar through a toolkit frame repaints the
//   rows it changed. Help (WM_COMMANDHELP) in an SECMDIFrameWnd goes to
//   the active floating frame or MDI child first, then to the frame's help
//   id.
// - Dialog bars (SECDialogBar, dialogbar.h) are toolkit bars made from a
//   dialog template (WS_CHILD) with its controls, sized by it; the saved
//   layout keeps the template id, and a dialog bar the frame lacks is made
//   again from it (profile and tree forms; the archive form keeps no
//   class names).
// - Saved layout (SECDockState, dockstate.h): the framework's records with
//   each toolkit bar's sizes, row proportion ("PctWidth", millionths),
//   styles, MDI-child placement and class and window name, as an archive,
//   in the profile ("<name>-Summary", "<name>-Bar<i>") and as a tree
//   ("DockState", "Bar-<i>"). A damaged archive, profile or tree (bytes,
//   counts, a size past 32767, a proportion that is no number or past 1, a
//   placement not of 44 bytes, a name past 255 characters) is refused
//   whole and the live layout stays; a well-formed record of a bar that is
//   neither found nor made from its class name is dropped with its
//   entries in the dock bars.
// - SECMDIChildWnd remembers the resource id it was loaded with;
//   SECDocTemplateUtils (templateutils.h) finds a child's template by it.
// - Storage: SECRegistry (registry.h) wraps one registry root and one open
//   key, with the status of its last call; SECPersistentTreeNode
//   (perstree.h) keeps named nodes of ordered text values, binary ones
//   included, and writes them through any store of named sections.
// - Pictures: SECDib (dib.h) loads, saves, archives and draws BMP pictures,
//   refusing whole any file whose sizes lie; SECOffscreenDC paints in a
//   target's mapping off screen and copies the result at its end.
// - Command images: SECBmpMgr (bmpmgr.h) keeps the images of toolbar
//   resources by command id, small and large, in the button colours.
// - Toolbars (SECCustomToolBar, toolbar.h) hold button objects
//   (toolbarbtn.h) that paint their states off screen and send their
//   command only when released on them; rows wrap to the room given and are
//   balanced (ten 23-pixel buttons at width 170: 5 and 5). A toolbar
//   manager (SECToolBarManager, tbmanager.h) shares images, drawing context
//   and options among a frame's toolbars, makes the default bars and user
//   toolbars (ids 59424-59646, "ToolBar<n>"), tells listeners of bar changes
//   ("WM_BARNOTIFY") and, set as a saved layout's m_pManager, saves each
//   toolbar's title and buttons with it and makes saved toolbars again.
// - Paths: SECFileSystem (filesystem.h) gives the folder part of a path.
// - Window plug-ins (SECWndPlugIn, plugin.h) see a host window's messages
//   before the host and may keep them from it; SECBmpMenuPlugIn
//   (bmpmenu.h) draws the host's menus with the command images, mnemonics
//   and right-aligned accelerators, leaves items owner-drawn by other code
//   alone and restores the menus when it goes.
// - The status bar (SECStatusBar, statusbar.h) shares the slack among its
//   stretch panes in turn and sends a pane's text to its control only when
//   it changed; its first plain pane is the frame's message text.
// - The splash window (SECSplashWnd, splash.h) shows a bitmap centred for
//   its display time or until a key or click, and is gone, with its hidden
//   owner, after WM_CLOSE.
// - Workbook (SECWorkbook, workbook.h): an MDI frame showing its
//   SECWorksheet children as tabs below the client, each
//   min((client width + 5) / sheets, 90) pixels wide; long titles end in
//   "..." with the whole title as a tooltip. A bar floated in its main
//   window is a sheet too (SECControlBarWorksheet), hidden with its bar.
// - Workspaces (SECWorkspaceManager, workspace.h; its dialog
//   SECWorkspaceManagerDialog, workspacedlg.h): named snapshots of the
//   open documents, window places, docking layout and toolbar options in
//   the user's registry, read within what the store holds.
// - The menu bar (SECMenuBar, menubar.h) shows a menu as a full-length
//   toolbar of titles; SECMenuBarFeature, the host's plug-in, drops their
//   popups and moves between them with the mouse, Alt+letter, Left and
//   Right, and opens the system menu past the last title. A toolkit frame
//   with a menu bar keeps its menu off its window and shows it on the bar;
//   an MDI frame's bar (SECMDIMenuBar) shows the active child's menu, the
//   maximised child's icon and its minimise, restore and close buttons,
//   and the MDI client lists the children in the Window popup of the menu
//   shown.
// - The Toolbars dialog (SECToolbarListDialog, tbdialogs.h) shows, hides,
//   makes, resets, deletes and renames a manager's toolbars while they are
//   in customize mode, its list following "WM_BARNOTIFY".
//
// USE
// - Include <frames/frames.h>; link the library toolkit_frames.
// - A frame docks toolkit bars by setting m_pDockBarClass to
//   RUNTIME_CLASS(SECDockBar) before EnableDocking; after each RecalcLayout
//   it calls RepaintChangedBars on its dock bars, which repaint the bars a
//   layout moved without redrawing.
// - Bars are made with Create (parent, title, WS_CHILD | WS_VISIBLE | the
//   CBRS_* side and styles, extended style, id), then EnableDocking.
// - An MDI main frame derives from SECMDIFrameWnd (toolkit dock bars and
//   floating frames are set by its constructor): EnableDocking, create the
//   bars, DockControlBarEx (bar, dock bar id, column, row from 1,
//   proportion, thickness), LoadBarState (profile name),
//   EnableCustomCaption. Document children derive from SECMDIChildWnd.
// - Before a toolkit frame's window is made, SetControlBarManager gives it
//   its toolbar manager (not owned; destroyed after the frame's window) and
//   EnableBmpMenus asks for bitmap menus: the frame then makes an
//   SECBmpMenuPlugIn with the manager's images, which sees the frame's
//   messages first and goes as the window is destroyed. Another window
//   hosts a plug-in through SECWndPlugIn::HostWindowProc (plugin.h). A
//   view's context menu tracked with SECBmpMenuPlugIn::TrackPopup looks as
//   its frame's bitmap menus do.
// - A menu bar: before LoadFrame set the frame's m_pMenuBar to a new
//   SECMenuBar (SECMDIMenuBar in an MDI frame; the frame owns it); in
//   WM_CREATE the toolbar manager's CreateDefaultToolBars makes its window
//   (the manager finds the frame's bar). Document children loaded from
//   a multi-document template bring their template's menu to the bar.
// - Workspaces: include <frames/workspace.h> and link toolkit_workspace
//   (which brings the control toolkit's list-box editor and the dialog's
//   resources); the application's frame gives the manager its toolbar
//   manager with SetControlBarManager, and document children register
//   with AddWindow and RemoveWindow.
// - A single-document main frame derives from SECFrameWnd the same way
//   (EnableDocking, bars, DockControlBarEx, LoadBarState,
//   EnableCustomCaption).
// - A dialog bar: SECDialogBar::Create (frame, template id, WS_VISIBLE and
//   the CBRS_* side, extended style, id), then EnableDocking; its controls'
//   update handlers are the frame's.
// - DockControlBarAtRowColumn (bar, column, row) puts a bar in row `row`
//   (from 1; past the last row: a new last row; 0 or less: a new first
//   row) after `column` visible bars of it.
//
// LIMITS
// - The cursors in g_sysColors are shared handles: never destroy them.
// - Row shares are truncated to whole pixels: a bar held at the minimum
//   share of a row with splitters is 17 pixels long.
// - Not here yet: ActiveX controls in dialog bars.
#pragma once

#include <framework/framework.h>

#include <frames/syscolors.h>
#include <frames/controlbar.h>
#include <frames/dockbar.h>
#include <frames/dockcontext.h>
#include <frames/dockstate.h>
#include <frames/minidock.h>
#include <frames/dialogbar.h>
#include <frames/framebase.h>
#include <frames/framewnd.h>
#include <frames/mdiframe.h>
#include <frames/templateutils.h>
#include <frames/registry.h>
#include <frames/perstree.h>
#include <frames/filesystem.h>
#include <frames/dib.h>
#include <frames/bmpmgr.h>
#include <frames/barmanager.h>
#include <frames/toolbarbtn.h>
#include <frames/toolbar.h>
#include <frames/tbmanager.h>
#include <frames/plugin.h>
#include <frames/bmpmenu.h>
#include <frames/statusbar.h>
#include <frames/splash.h>
#include <frames/workbook.h>
#include <frames/menubar.h>
#include <frames/tbdialogs.h>
