// Resource ids of the control toolkit (res/controls.rc, compiled into every
// program that links the toolkit).
#pragma once

// List-box editor buttons: 22 x 20 bitmaps and their tooltip strings.
#define IDB_LBE_NEW 20516
#define IDB_LBE_DELETE 20517
#define IDB_LBE_UP 20518
#define IDB_LBE_DOWN 20519
#define IDS_LBE_NEW 20531
#define IDS_LBE_DELETE 20532
#define IDS_LBE_UP 20533
#define IDS_LBE_DOWN 20534
