// The window's message boxes on the screen of this run (CTest gives each screen its own offscreen
// configuration): the operator's short messages keep the box that the toolkit makes, and the
// long report of a library that cannot be used fits the screen whole, OK button included.

#include "controller_library.h"
#include "library_report.h"
#include "message_box.h"
#include "procedures.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

// The report as the window shows it for a library that is not there, whatever its wording.
std::string missingLibraryReport() {
    try {
        nmc::RuntimeLibrary("libnmclib-not-here.so").NmcInit("COM1:", 19200);
    } catch (const nmc::BindError& error) {
        return libraryReport(error);
    }
    ADD_FAILURE() << "a missing library was bound";
    return {};
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(419, 288);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    // A box as the window makes it, shown without waiting for an answer; fitted or not.
    std::unique_ptr<QMessageBox> show(std::string_view text, bool fitted) {
        auto box = std::make_unique<QMessageBox>(
            QMessageBox::NoIcon, QStringLiteral("KestravoExample"),
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
            &parent);
        box->setTextFormat(Qt::PlainText);
        message_box::reserveTitleRoom(*box);
        if (fitted) {
            message_box::fitToScreen(*box);
        }
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        return box;
    }

    QWidget parent;
};

TEST_F(MessageBoxTest, TheOperatorsMessagesKeepTheirBox) {
    for (const std::string_view text :
         {nmc::message::kSelectComPort, nmc::message::kSelectDriveType,
          nmc::message::kNotServoBoard, nmc::message::kAdvOutOfRange,
          nmc::message::kPhOutOfRange}) {
        SCOPED_TRACE(std::string(text));
        const QSize plain = show(text, false)->size();
        EXPECT_EQ(show(text, true)->size(), plain);
    }
}

// The box with a title bar and borders around it, and its OK button, lie inside the screen's
// available area, and the whole text can be read: wrapped, never cut, and where it is too long
// even at the screen's width, scrolled.
TEST_F(MessageBoxTest, ALongTextFitsTheScreenWithItsOkButtonAndCanBeReadWhole) {
    const std::string report = missingLibraryReport();
    ASSERT_GT(report.size(), 400U) << "not the long report: " << report;
    std::string lines;
    for (int line = 1; line <= 80; ++line) {
        lines += "Line " + std::to_string(line) + "\n";
    }
    // Lines that fit the screen's width unwrapped, but that the toolkit would wrap at its own,
    // narrower default width, each into two or more, making the box taller than the screen.
    std::string mediumLines;
    for (int line = 1; line <= 18; ++line) {
        mediumLines +=
            "Line " + std::to_string(line) + ": the folder that was searched, and why.\n";
    }
    struct Case {
        const char* name;
        std::string text;
        // A word wider than the screen, which only scrolling sideways shows whole.
        bool wideWord = false;
    };
    const Case cases[] = {
        {"the library report", report},
        {"three reports", report + "\n\n" + report + "\n\n" + report},
        {"eighty short lines", lines},
        {"eighteen lines wider than the default box", mediumLines},
        {"a folder's name wider than the screen",
         "Details: it was looked for in /opt/" + std::string(160, 'x') + " only.", true},
    };
    for (const Case& c : cases) {
        const int plainWidth = show(c.text, false)->width();
        const auto box = show(c.text, true);
        const QRect area = box->screen()->availableGeometry();
        const int titleBar =
            box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box.get());
        SCOPED_TRACE(std::string(c.name) + ": screen " + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()) + ", box " + std::to_string(box->width()) + "x" +
                     std::to_string(box->height()));
        EXPECT_LE(box->width() + 8, area.width());
        EXPECT_LE(box->height() + titleBar + 8, area.height());
        EXPECT_TRUE(area.contains(box->frameGeometry()));
        ASSERT_EQ(box->buttons().size(), 1);
        const QAbstractButton* ok = box->buttons().front();
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        // As in every box, Space or Return answers it at once.
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        EXPECT_EQ(QApplication::focusWidget(), ok);

        EXPECT_EQ(box->text().toStdString(), c.text);
        // The label that the toolkit names as the box's text.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), box->text());
        EXPECT_TRUE(label->isVisible());
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the text is cut";
        const auto* scroll = box->findChild<QScrollArea*>();
        if (scroll != nullptr && scroll->isAncestorOf(label)) {
            if (c.wideWord) {
                EXPECT_GT(label->width(), scroll->viewport()->width());
                EXPECT_EQ(scroll->horizontalScrollBar()->maximum(),
                          label->width() - scroll->viewport()->width())
                    << "the text is cut sideways";
                // The bar's maximum is set even while the bar is hidden; the operator needs to see it.
                EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible())
                    << "the sideways scroll bar is not shown";
            } else {
                EXPECT_LE(label->width(), scroll->viewport()->width())
                    << "the text is cut sideways";
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
                    << "a sideways scroll bar with nothing to scroll";
            }
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(),
                      label->height() - scroll->viewport()->height());
        } else {
            EXPECT_FALSE(c.wideWord) << "a word wider than the screen does not scroll";
            EXPECT_TRUE(box->rect().contains(label->geometry())) << "the text is cut";
            // A box widened so that its wrapped text fits the screen's height is no wider than
            // that needs, margins included: one pixel narrower, it would be too high.
            if (box->width() > plainWidth) {
                EXPECT_GT(box->layout()->totalHeightForWidth(box->width() - 1) + titleBar + 8,
                          area.height())
                    << "wider than the text needs";
            }
        }
    }
}

} // namespace
