// The console's icon resources, all in console/core/res/console_icons.rc,
// which every program linking console_core compiles. They share one file
// because the resource compiler numbers icon images from 1 in each file:
// icons from two files would clash in one program.
#pragma once

#define IDI_CONSOLE 128  // zqadmin's own: its main frame (IDR_MAINFRAME)
#define IDI_SCRIPT_STEP 182
#define IDI_PROCESS_STEP 236
#define IDI_SCHEDULE_TRIGGER 255
#define IDI_DIRECTORY_TRIGGER 256
