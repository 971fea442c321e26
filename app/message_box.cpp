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

// The label that shows the box's text, by the name that the toolkit gives it. Not by its text:
// the box's icon label, or a label of a future box's own, may hold the same text or none.
QLabel* textLabel(const QMessageBox& box) {
    return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// The toolkit never makes a message box wider than this on a screen of this width. It reports this
// limit nowhere, so its rule is repeated here: a width floor beyond it would make the toolkit cut
// the box to this width and break the text's lines anywhere, even inside a word.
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

    // A short text fits as it is, unwrapped, and also wrapped at the narrowest width that the
    // toolkit may give it (its longest word), since the toolkit wraps a text that is wider than
    // its own default width: such a box stays as the toolkit makes it. Lines that fit the screen
    // unwrapped may still, wrapped at that default width, make a box taller than the screen.
    const bool wrapped = label->wordWrap();
    label->setWordWrap(false);
    grid->activate();
    const QSize unwrapped = grid->totalMinimumSize();
    label->setWordWrap(true);
    grid->activate();
    const int narrowest = grid->totalMinimumSize().width();
    if (unwrapped.width() <= widest && unwrapped.height() <= highest &&
        grid->totalHeightForWidth(narrowest) <= highest) {
        label->setWordWrap(wrapped);
        return;
    }
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right() +
                        box.contentsMargins().left() + box.contentsMargins().right();

    // The narrowest width, within the screen, at which the wrapped text fits the screen's height.
    if (narrowest <= widest && grid->totalHeightForWidth(widest) <= highest) {
        int narrow = narrowest;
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

    // Too long even at the screen's width, or holding a word wider than the screen (a long folder
    // name): the text scrolls, in a box as wide and as high as the screen allows, whose OK button
    // stays in view. Such a word would otherwise make the toolkit widen the box past the screen's
    // edge and break every line of the text anywhere, even inside words; it scrolls sideways.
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
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(label);
    grid->addWidget(scroll, row, column, rowSpan, columnSpan);
    addWidthFloor(*grid, widest - margins);
    scroll->setFixedHeight(0);
    grid->activate();
    scroll->setFixedHeight(std::max(0, highest - grid->totalMinimumSize().height()));
}

} // namespace message_box
