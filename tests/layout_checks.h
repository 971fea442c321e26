#pragma once

// Checks of the window's layout as the operator sees it: every caption fits its control, the
// controls keep the layout table's proportions at one common scale, nothing that the table keeps
// apart overlaps, and the window fits its screen.

#include "form_layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testing_support {

// The room that the style leaves for a control's text, against the text at the font in use.
inline void expectCaptionFits(QWidget* widget, const QString& text) {
    const QFontMetrics metrics(widget->font());
    QRect room = widget->contentsRect();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A framed label indents its text by half an "x" unless given an indent of its own.
        const int indent = label->indent() >= 0 ? label->indent()
                           : label->frameWidth() > 0
                               ? metrics.horizontalAdvance(QLatin1Char('x')) / 2
                               : 0;
        // A framed label's text keeps that much room on the right too, clear of the border.
        room.adjust(indent, 0, label->frameWidth() > 0 ? -indent : 0, 0);
    }
    if (auto* option = qobject_cast<QRadioButton*>(widget)) {
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = text;
        room = widget->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, widget);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton style;
        style.initFrom(button);
        style.text = text;
        room = widget->style()->subElementRect(QStyle::SE_PushButtonContents, &style, widget);
    }
    const QRect needed = metrics.boundingRect(text);
    EXPECT_LE(metrics.horizontalAdvance(text), room.width())
        << widget->objectName().toStdString() << " cuts \"" << text.toStdString() << '"';
    EXPECT_LE(needed.width(), room.width()) << widget->objectName().toStdString();
    EXPECT_LE(metrics.height(), room.height()) << widget->objectName().toStdString();
}

inline void expectEveryCaptionFits(QWidget* form) {
    for (auto* button : form->findChildren<QAbstractButton*>()) {
        expectCaptionFits(button, button->text());
    }
    for (auto* label : form->findChildren<QLabel*>()) {
        const bool readout = label->objectName() == "PositionLbl";
        expectCaptionFits(label, readout ? QStringLiteral("-2147483648") : label->text());
        if (readout) {
            expectCaptionFits(label, QStringLiteral("-8888888888"));
        }
    }
}

// A control of the window by its name and, for an element of an indexed group, its index.
inline QWidget* findControl(const QWidget* form, std::string_view name, int index = -1) {
    for (QWidget* widget : form->findChildren<QWidget*>(
             QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))) {
        if (index < 0 || widget->property("Index").toInt() == index) {
            return widget;
        }
    }
    ADD_FAILURE() << "no control " << name << ' ' << index;
    return nullptr;
}

// The control of the layout table at this place of the table.
inline QWidget* tableControl(const QWidget* form, const form_layout::Control& spec) {
    return findControl(form, spec.name, spec.index);
}

// Every control stands where the table puts it, scaled by the one factor that the window's width
// shows, to within the rounding of its edges.
inline void expectOneCommonScale(QWidget* form) {
    const double pixelsPerTwip = form->width() / static_cast<double>(form_layout::kClientWidth);
    EXPECT_NEAR(form->height(), form_layout::kClientHeight * pixelsPerTwip, 1.0);
    for (const auto& spec : form_layout::kControls) {
        const QWidget* widget = tableControl(form, spec);
        const QRect at = widget->geometry();
        SCOPED_TRACE(std::string(spec.name) + " " + std::to_string(spec.index));
        EXPECT_NEAR(at.x(), spec.left * pixelsPerTwip, 1.0);
        EXPECT_NEAR(at.y(), spec.top * pixelsPerTwip, 1.0);
        EXPECT_NEAR(at.width(), spec.width * pixelsPerTwip, 1.5);
        EXPECT_NEAR(at.height(), spec.height * pixelsPerTwip, 1.5);
    }
}

// Controls of one container whose table areas do not meet do not meet on the screen either.
inline void expectNoOverlapTheTableAvoids(QWidget* form) {
    for (const auto& a : form_layout::kControls) {
        for (const auto& b : form_layout::kControls) {
            if (&a >= &b || a.container != b.container) {
                continue;
            }
            const QRect tableA(a.left, a.top, a.width, a.height);
            const QRect tableB(b.left, b.top, b.width, b.height);
            if (!tableA.intersects(tableB)) {
                EXPECT_FALSE(
                    tableControl(form, a)->geometry().intersects(tableControl(form, b)->geometry()))
                    << a.name << ' ' << a.index << " overlaps " << b.name << ' ' << b.index;
            }
        }
    }
}

// The window, with room for a title bar and borders, lies within the screen's available area, so
// that every button and the title bar's own close button can be reached.
inline void expectFitsTheScreen(QWidget* form) {
    const QRect area = form->screen()->availableGeometry();
    const int titleBar = form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form);
    EXPECT_LE(form->width() + 8, area.width());
    EXPECT_LE(form->height() + titleBar + 8, area.height());
}

} // namespace testing_support
