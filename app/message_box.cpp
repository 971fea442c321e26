#include "message_box.h"

#include "dynamic_library.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>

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

// The mark that opens a path isolated as left-to-right text.
constexpr char16_t kIsolateStart = u'\u2066';

QString withoutMarks(const QString& text) {
    return QString::fromStdString(nmc::dynamic_library::withoutIsolates(text.toStdString()));
}

// The text of a long message, wrapped at its own width as a text is, one word wider than that
// (a long folder name) scrolling sideways alone. What is copied from it is the text as it is,
// without the marks that isolate its paths.
class MessageText : public QTextEdit {
public:
    MessageText(const QString& text, QWidget* parent) : QTextEdit(parent) {
        setObjectName(QStringLiteral("messageText"));
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WordWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // As a label shows it: on the box's own background.
        viewport()->setAutoFillBackground(false);
        setPlainText(text);
    }

protected:
    QMimeData* createMimeDataFromSelection() const override {
        auto* copied = new QMimeData;
        copied->setText(withoutMarks(textCursor().selection().toPlainText()));
        return copied;
    }
};

// Copies from the box hold the text as it is: a path pasted into a shell must be the path. The
// box's own copy (Ctrl+C, which message boxes offer on Windows) is made from its label with the
// marks taken out for that moment, and a selection copied from the label loses them as it
// arrives on the clipboard.
class CopyWithoutMarks : public QObject {
public:
    CopyWithoutMarks(QMessageBox& box, QLabel& label) : QObject(&box), m_label(label) {
        box.installEventFilter(this);
        QClipboard* clipboard = QGuiApplication::clipboard();
        connect(clipboard, &QClipboard::changed, this, [clipboard](QClipboard::Mode mode) {
            const QString text = clipboard->text(mode);
            if (text.contains(QChar(kIsolateStart))) {
                clipboard->setText(withoutMarks(text), mode);
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_copying || event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            return false;
        }
        // The box copies its label's text; nothing is drawn before the text is put back.
        const QString shown = m_label.text();
        m_copying = true;
        m_label.setText(withoutMarks(shown));
        QCoreApplication::sendEvent(watched, event);
        m_label.setText(shown);
        m_copying = false;
        return true;
    }

private:
    QLabel& m_label;
    bool m_copying = false;
};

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
    new CopyWithoutMarks(box, *label);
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
    // name): the text is shown in a box as wide as the screen allows, wrapped there as a text is,
    // and scrolls, the box's OK button staying in view. A word wider than the box scrolls
    // sideways alone; every other line keeps to the box. The label keeps the text for the box's
    // own use (its copy), out of sight.
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(label);
    label->hide();
    auto* text = new MessageText(label->text(), &box);
    text->setFont(label->font());
    grid->addWidget(text, row, column, rowSpan, columnSpan);
    addWidthFloor(*grid, widest - margins);
    text->setFixedHeight(0);
    grid->activate();
    const int room = std::max(0, highest - grid->totalMinimumSize().height());
    // The text's own height at the width that the box's grid gives it beside its other columns
    // (laid out once at the grid's smallest size to learn it), with room for the sideways scroll
    // bar when a word is wider than the box; measured on a copy, as the box's own text follows
    // its widget's present size. A text that fits the room has no upright scroll bar, and a box
    // no higher than the text; a longer one scrolls in a box of the room's height.
    grid->setGeometry(QRect(QPoint(0, 0), grid->totalMinimumSize()));
    const std::unique_ptr<QTextDocument> measured(text->document()->clone());
    measured->setDefaultFont(text->font());
    measured->setDefaultTextOption(text->document()->defaultTextOption());
    // Laid out at the resolution of the text's own widget, which its fonts follow.
    measured->documentLayout()->setPaintDevice(text->viewport());
    measured->setTextWidth(text->width() - 2 * text->frameWidth());
    const qreal needed = measured->documentLayout()->documentSize().height();
    const int sideways = measured->idealWidth() > measured->textWidth()
                             ? text->horizontalScrollBar()->sizeHint().height()
                             : 0;
    const int whole = static_cast<int>(std::ceil(needed)) + sideways + 2 * text->frameWidth();
    if (whole <= room) {
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    text->setFixedHeight(std::min(room, whole));
}

} // namespace message_box
