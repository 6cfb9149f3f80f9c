// Resource IDs of the console shell's bars (kNavigatorImagesID in navigator.h).
#pragma once

#define IDB_NAVIGATOR 158
