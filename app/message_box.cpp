#include "message_box.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

namespace message_box {

namespace {

// Borders of the window manager's frame around a box, beside its title bar.
constexpr int kBorders = 8;

void addWidthFloor(QGridLayout& grid, int width) {
    grid.addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                 grid.rowCount(), 0, 1, grid.columnCount());
}

// The label that shows the box's text.
QLabel* textLabel(const QMessageBox& box) {
    for (auto* label : box.findChildren<QLabel*>()) {
        if (label->text() == box.text()) {
            return label;
        }
    }
    return nullptr;
}

} // namespace

void reserveTitleRoom(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    addWidthFloor(*grid,
                  QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) * 3 / 2 + buttons);
}

void fitToScreen(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    QLabel* label = textLabel(box);
    const QWidget* parent = box.parentWidget();
    const QScreen* screen = parent != nullptr ? parent->window()->screen() : box.screen();
    if (grid == nullptr || label == nullptr || screen == nullptr) {
        return;
    }
    // The frame that the parent window really has, where a window manager gave it one.
    int frameHeight = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box) + kBorders;
    if (parent != nullptr && parent->window()->isVisible()) {
        const QWidget* window = parent->window();
        frameHeight = std::max(frameHeight, window->frameGeometry().height() - window->height());
    }
    const QRect area = screen->availableGeometry();
    const int widest = area.width() - kBorders;
    const int highest = area.height() - frameHeight;

    // As it is, unwrapped: a short text fits, and its box stays as the toolkit makes it.
    const bool wrapped = label->wordWrap();
    label->setWordWrap(false);
    grid->activate();
    const QSize unwrapped = grid->totalMinimumSize();
    if (unwrapped.width() <= widest && unwrapped.height() <= highest) {
        label->setWordWrap(wrapped);
        return;
    }
    // The narrowest width, within the screen, at which the wrapped text fits the screen's height.
    label->setWordWrap(true);
    grid->activate();
    int narrow = grid->totalMinimumSize().width();
    int wide = std::max(narrow, widest);
    if (grid->totalHeightForWidth(wide) > highest) {
        narrow = wide;
    }
    while (narrow < wide) {
        const int middle = narrow + (wide - narrow) / 2;
        if (grid->totalHeightForWidth(middle) <= highest) {
            wide = middle;
        } else {
            narrow = middle + 1;
        }
    }
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right() +
                        box.contentsMargins().left() + box.contentsMargins().right();
    addWidthFloor(*grid, wide - margins);
}

} // namespace message_box
