#pragma once
// The platform of the window program: the machine's interfaces, the desktop's link handler, the
// hand-off to the UI thread and the folder of the window icons.

#include "MachinePlatform.h"

// Where an installed program finds its icons, relative to the program's folder.
#ifndef INSTALLED_RESOURCE_DIR
#define INSTALLED_RESOURCE_DIR "../share/zelqo-dmx-tester"
#endif

// The folder that holds the window icons for a program in `program_dir`: that folder itself when
// the icons lie beside the program (a build tree, a Windows folder), the Resources of a macOS
// bundle, or the installed data folder (INSTALLED_RESOURCE_DIR); else the program's folder.
QString resource_dir_for(const QString& program_dir);
QString default_resource_dir();
Platform real_platform();
