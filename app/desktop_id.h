#pragma once

#include "main_window.h"

#include <QString>

// The id of the desktop entry of the program that drives this controller: the panel's own entry,
// or the simulated launcher's. It names the program's windows to a desktop that goes by it (on
// Wayland, their app_id), where the window class does not.
QString desktopFileId(Controller controller);
