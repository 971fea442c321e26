#include "message_box.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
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

// The toolkit never makes a message box wider than this on a screen of this width.
int widestBox(int screenWidth) {
    constexpr int kSmallScreen = 1024;
    constexpr int kLargeScreenMargin = 480;
    constexpr int kWidest = 1000;
    return screenWidth <= kSmallScreen ? screenWidth
                                       : std::min(screenWidth - kLargeScreenMargin, kWidest);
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
    const int widest = std::min(area.width() - kBorders, widestBox(area.width()));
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
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right() +
                        box.contentsMargins().left() + box.contentsMargins().right();

    // The narrowest width, within the screen, at which the wrapped text fits the screen's height.
    label->setWordWrap(true);
    grid->activate();
    if (grid->totalHeightForWidth(widest) <= highest) {
        int narrow = grid->totalMinimumSize().width();
        int wide = std::max(narrow, widest);
        while (narrow < wide) {
            const int middle = narrow + (wide - narrow) / 2;
            if (grid->totalHeightForWidth(middle) <= highest) {
                wide = middle;
            } else {
                narrow = middle + 1;
            }
        }
        addWidthFloor(*grid, wide - margins);
        return;
    }

    // Too long even at the screen's width: the text scrolls, in a box as wide and as high as the
    // screen allows, whose OK button stays in view.
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("messageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(label);
    grid->addWidget(scroll, row, column, rowSpan, columnSpan);
    addWidthFloor(*grid, widest - margins);
    scroll->setFixedHeight(0);
    grid->activate();
    scroll->setFixedHeight(std::max(0, highest - grid->totalMinimumSize().height()));
}

} // namespace message_box
