#pragma once

#include "form_layout.h"

#include <QSize>

class QFontMetrics;
class QWidget;

// The widgets that the layout table's kinds stand for, and the room that each needs to show its
// caption in full.
namespace form_layout {

// A new widget of the control's kind with its caption, a child of parent.
QWidget* makeControl(const Control& spec, QWidget* parent);

// The room, in pixels, that a control needs to show its caption in full at its font.
QSize captionRoom(Kind kind, const QWidget* widget);

// The widest text the position readout can show.
int widestPositionWidth(const QFontMetrics& metrics);

} // namespace form_layout
