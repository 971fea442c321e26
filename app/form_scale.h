#pragma once

#include "form_layout.h"

#include <QFont>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <optional>

// The scale, font and screen rules of the layout table: from the room that each control needs at
// a font and the area of the screen, the font and the rectangles of the controls. No widget here.
namespace form_layout {

// The smallest font the window uses, as a share of the desktop's: smaller text is no longer
// read at a glance.
inline constexpr double kSmallestFont = 0.8;

// The room, in pixels, that each control of the table needs at some font, in table order.
using Rooms = std::array<QSize, kControls.size()>;
// The rooms that the controls need at this font.
using RoomsAt = std::function<Rooms(const QFont&)>;

// The screen that the window is laid out for: its available area and the height of a title bar.
struct ScreenArea {
    QSize available;
    int titleBar = 0;
};

// Where everything goes: the font (the desktop's unless shrunk), the common scale of the table,
// the window's client area and each control's rectangle in its container, in table order.
struct Placement {
    QFont font;
    bool shrunk = false;
    double scale = 1.0;
    QSize client;
    std::array<QRect, kControls.size()> controls{};
};

// The scale of the table at which every control has the room it needs.
double captionScale(const Rooms& rooms);

// The largest scale at which the window, with a title bar and borders around it, fits the
// available area of the screen. Without a screen there is no limit; a screen too small for any
// window gives a limit of zero.
double screenScale(const std::optional<ScreenArea>& screen);

// The control's rectangle in its container at this scale.
QRect scaledRect(const Control& spec, double scale);

// The layout of the table for the desktop's font on this screen (none: no limit).
Placement place(const QFont& desktop, const RoomsAt& roomsAt,
                const std::optional<ScreenArea>& screen);

} // namespace form_layout
