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
// - Storage: SECRegistry (registry.h) wraps one registry root and one open
//   key, with the status of its last call; SECPersistentTreeNode
//   (perstree.h) keeps named nodes of ordered text values, binary ones
//   included, and writes them through any store of named sections.
// - Pictures: SECDib (dib.h) loads, saves, archives and draws BMP pictures,
//   refusing whole any file whose sizes lie; SECOffscreenDC paints in a
//   target's mapping off screen and copies the result at its end.
// - Command images: SECBmpMgr (bmpmgr.h) keeps the images of toolbar
//   resources by command id, small and large, in the button colours.
// - Paths: SECFileSystem (filesystem.h) gives the folder part of a path.
//
// USE
// - Include <frames/frames.h>; link the library toolkit_frames.
//
// LIMITS
// - The cursors in g_sysColors are shared handles: never destroy them.
#pragma once

#include <framework/framework.h>

#include <frames/syscolors.h>
#include <frames/controlbar.h>
#include <frames/dockbar.h>
#include <frames/registry.h>
#include <frames/perstree.h>
#include <frames/filesystem.h>
#include <frames/dib.h>
#include <frames/bmpmgr.h>
