// The widgets that the layout table's kinds stand for, and the room that their captions need, on
// their own, outside the window.

#include "form_controls.h"
#include "layout_checks.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

using form_layout::Kind;

// A control of the table by name, as the window finds it; a name that the table lacks throws.
const form_layout::Control& tableEntry(std::string_view name, int index = -1) {
    // The throw comes from at(), which checks its range: it rests on indexOf giving a place past
    // the table's end for a name that it does not find.
    return form_layout::kControls.at(form_layout::indexOf(name, index));
}

// A control of each kind that has a caption, as the table gives it; the readout is measured for
// its widest text.
TEST(FormControls, AControlGivenItsCaptionRoomShowsTheWholeCaptionAtEveryFontAndStyle) {
    // The application's font is shared by the whole process, so it is kept here and put back after
    // the loops for the tests that follow.
    const QFont original = QApplication::font();
    for (const char* styleName : {"Fusion", "Windows"}) {
        // QApplication takes ownership of the style and deletes the one it replaces, so nothing is
        // freed here.
        QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(styleName)));
        for (const int points : {8, 16}) {
            SCOPED_TRACE(std::string(styleName) + " " + std::to_string(points) + " pt");
            const QFont font(QStringLiteral("DejaVu Sans"), points);
            QApplication::setFont(font);
            // A QFont is only a request. QFontInfo tells which family was really matched, so a
            // machine without this font stops here instead of measuring a substitute.
            ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
            // A new parent in each pass, so that every control is made after the pass's style and
            // font are set.
            QWidget parent;
            for (const auto& spec : form_layout::kControls) {
                if (spec.kind == Kind::Frame || spec.kind == Kind::TextBox) {
                    continue;
                }
                QWidget* control = form_layout::makeControl(spec, &parent);
                const QSize room = form_layout::captionRoom(spec.kind, control);
                // Exactly the room asked for, not the table's size, so that a captionRoom even one
                // pixel short fails the check below.
                control->resize(room);
                const bool readout = spec.kind == Kind::BorderedLabel;
                testing_support::expectCaptionFits(
                    control, readout
                                 ? QStringLiteral("-8888888888")
                                 : QString::fromUtf8(spec.caption.data(),
                                                     static_cast<qsizetype>(spec.caption.size())));
                // The lowest 32-bit position, as long as the row of eights: a sign and ten digits.
                if (readout) {
                    testing_support::expectCaptionFits(control, QStringLiteral("-2147483648"));
                }
            }
        }
    }
    QApplication::setFont(original);
}

TEST(FormControls, APushButtonTakesReturnAndEnterAsSpaceButNotWithAModifier) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool clicks;
    };
    // Qt reports the keypad's Enter with KeypadModifier set, so that flag alone must not block the
    // click, while Ctrl beside it must.
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Space", Qt::Key_Space, Qt::NoModifier, true},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, false},
        {"Ctrl+Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false},
    };
    QWidget window;
    auto* button = qobject_cast<QPushButton*>(
        form_layout::makeControl(tableEntry("InitControllersBtn"), &window));
    ASSERT_NE(button, nullptr);
    // Auto-default is Qt's own way for Return to press a button in a dialog. With it off, the
    // clicks below come from the button's own key handling.
    EXPECT_FALSE(button->autoDefault());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case starts its count at 0, so a key that clicked on both press and
        // release would show as 2.
        QSignalSpy clicks(button, &QPushButton::clicked);
        QTest::keyClick(button, c.key, c.modifiers);
        EXPECT_EQ(clicks.count(), c.clicks ? 1 : 0);
    }
}

TEST(FormControls, AnOptionIsSelectedByAClickAnywhereInItsRectangle) {
    QWidget window;
    auto* option = qobject_cast<QRadioButton*>(
        form_layout::makeControl(tableEntry("DriveTypeRB", 0), &window));
    ASSERT_NE(option, nullptr);
    // Far larger than the caption needs. A plain QRadioButton takes clicks only on its indicator
    // and caption, so it would ignore one at (295, 35).
    option->setGeometry(0, 0, 300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Its far right end, well past the caption.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(295, 35));
    EXPECT_TRUE(option->isChecked());
}

} // namespace
