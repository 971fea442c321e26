#pragma once

#include <QIcon>

// The panel's icon for its windows: the one that the desktop's icon theme holds under the panel's
// id where it can be drawn, otherwise the same picture built into the program.
QIcon panelIcon();
