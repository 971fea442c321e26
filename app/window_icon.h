#pragma once

class QWidget;

// Gives a window the panel's icon: at once the picture built into the program, and, once the
// window has been painted for the first time, the one that the desktop's icon theme holds under the
// panel's id, where the theme has one that can be drawn.
void setPanelIcon(QWidget& window);
