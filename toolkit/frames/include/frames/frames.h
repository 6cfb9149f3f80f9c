// The frame toolkit: classes that the console's windows are built from, on
// top of the framework. Each header says what its classes guarantee; include
// this one for all of them.
#pragma once

#include <frames/registry.h>
#include <frames/perstree.h>
#include <frames/filesystem.h>
#include <frames/dib.h>
