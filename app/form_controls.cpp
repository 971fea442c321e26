#include "form_controls.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>

namespace form_layout {

namespace {

// A push button that Return and Enter press as Space does, without being any window's default.
class PushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain &&
            !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// An option button that a click anywhere in its rectangle selects, not only on its indicator and
// caption, as the layout gives each option its own area.
class OptionButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

} // namespace

QWidget* makeControl(const Control& spec, QWidget* parent) {
    const QString caption =
        QString::fromUtf8(spec.caption.data(), static_cast<qsizetype>(spec.caption.size()));
    switch (spec.kind) {
    case Kind::Frame:
        return new QGroupBox(parent);
    case Kind::OptionButton:
        return new OptionButton(caption, parent);
    case Kind::PushButton: {
        auto* button = new PushButton(caption, parent);
        button->setAutoDefault(false);
        return button;
    }
    case Kind::Label:
    case Kind::BorderedLabel: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        if (spec.kind == Kind::BorderedLabel) {
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setLineWidth(1);
        }
        return label;
    }
    case Kind::TextBox:
        return new QLineEdit(parent);
    }
    return nullptr;
}

// A minus sign and ten digits, measured whole since the advances of single characters do not add
// up exactly.
int widestPositionWidth(const QFontMetrics& metrics) {
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString text = QLatin1Char('-') + QString(10, QLatin1Char(digit));
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

QSize captionRoom(Kind kind, const QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    const QStyle* style = widget->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    switch (kind) {
    case Kind::Frame:
        return {};
    case Kind::OptionButton: {
        const int indicator =
            style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, widget);
        return {widget->sizeHint().width(), std::max(metrics.height(), indicator)};
    }
    case Kind::PushButton: {
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        const auto* button = static_cast<const QPushButton*>(widget);
        return {metrics.horizontalAdvance(button->text()) + 2 * (margin + frame),
                metrics.height() + 2 * frame};
    }
    case Kind::Label:
        return widget->sizeHint();
    case Kind::BorderedLabel: {
        // A label with a frame indents its text by half an "x" unless told otherwise.
        const auto* label = static_cast<const QLabel*>(widget);
        const int border = label->frameWidth();
        const int indent = label->indent() >= 0 ? label->indent()
                           : border > 0         ? metrics.horizontalAdvance(QLatin1Char('x')) / 2
                                                : 0;
        // The same room again on the right keeps the text clear of the border on both sides.
        return {widestPositionWidth(metrics) + 2 * (border + indent),
                metrics.height() + 2 * border};
    }
    case Kind::TextBox:
        // The text scrolls sideways, so only its height must fit.
        return {0, metrics.height() + 2 * frame};
    }
    return {};
}

} // namespace form_layout
