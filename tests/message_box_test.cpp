// The window's message boxes on the screen of this run (CTest gives each screen its own offscreen
// configuration): the operator's short messages keep the box that the toolkit makes, and the
// long report of a library that cannot be used fits the screen whole, OK button included.

#include "controller_library.h"
#include "library_report.h"
#include "message_box.h"
#include "procedures.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The report of a library that is not installed, whose search names these folders on
// LD_LIBRARY_PATH.
std::string reportNaming(const std::vector<std::string>& folders) {
    using Place = nmc::dynamic_library::SearchedPlace;
    nmc::dynamic_library::Searched searched;
    for (const std::string& folder : folders) {
        searched.places.push_back({Place::Kind::PathEntry, folder, folder});
    }
    searched.places.push_back({Place::Kind::ListedLibraries, {}, {}});
    const nmc::BindError error("libnmclib.so", "NmcInit", nmc::dynamic_library::Failure::NotFound,
                               "libnmclib.so: cannot open shared object file: No such file or "
                               "directory",
                               searched);
    return libraryReport(error);
}

// Where the first character of part is drawn, in reading order: its line from the top, then the
// left edge of the character on that line.
std::pair<qreal, qreal> drawnAt(const QTextEdit& text, const QString& part) {
    const QTextDocument* document = text.document();
    const int at = static_cast<int>(document->toPlainText().indexOf(part));
    const QTextBlock block = document->findBlock(at);
    const int inBlock = at - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    const qreal from = line.cursorToX(inBlock);
    const qreal to = line.cursorToX(inBlock + 1);
    return {block.layout()->position().y() + line.y(), std::min(from, to)};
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
        // The label that the toolkit names as the box's text, or where the text is too long for
        // it, the text that scrolls in its place.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), box->text());
        const auto* text = box->findChild<QTextEdit*>(QStringLiteral("messageText"));
        if (text == nullptr) {
            EXPECT_FALSE(c.wideWord) << "a word wider than the screen does not scroll";
            EXPECT_TRUE(label->isVisible());
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the text is cut";
            EXPECT_TRUE(box->rect().contains(label->geometry())) << "the text is cut";
            // A box widened so that its wrapped text fits the screen's height is no wider than
            // that needs, margins included: one pixel narrower, it would be too high.
            if (box->width() > plainWidth) {
                EXPECT_GT(box->layout()->totalHeightForWidth(box->width() - 1) + titleBar + 8,
                          area.height())
                    << "wider than the text needs";
            }
            continue;
        }
        EXPECT_FALSE(label->isVisible());
        EXPECT_TRUE(text->isVisible());
        EXPECT_TRUE(box->rect().contains(text->geometry()));
        EXPECT_EQ(text->toPlainText(), box->text());
        // Every line keeps to the box but one that is a single word wider than it; that one
        // scrolls sideways, and nothing else does.
        const int viewport = text->viewport()->width();
        qreal widest = 0;
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QString words = block.text().mid(line.textStart(), line.textLength());
                widest = std::max(widest, line.naturalTextWidth());
                if (!words.trimmed().contains(u' ')) {
                    continue;
                }
                EXPECT_LE(line.naturalTextWidth(), viewport + 1)
                    << "a line of words is wider than the box: " << words.toStdString();
            }
        }
        if (c.wideWord) {
            EXPECT_GT(widest, viewport);
            EXPECT_GE(text->horizontalScrollBar()->maximum() + viewport, static_cast<int>(widest))
                << "the text is cut sideways";
            // The bar's maximum is set even while the bar is hidden; the operator needs to see it.
            EXPECT_TRUE(text->horizontalScrollBar()->isVisible())
                << "the sideways scroll bar is not shown";
        } else {
            EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
            EXPECT_FALSE(text->horizontalScrollBar()->isVisible())
                << "a sideways scroll bar with nothing to scroll";
        }
        // The first sentence is whole and in view before anything is scrolled.
        const QTextBlock first = text->document()->begin();
        const QTextLayout* layout = first.layout();
        const int sentenceEnd = static_cast<int>(first.text().indexOf(u'.'));
        const QTextLine lastLine = layout->lineForTextPosition(std::max(0, sentenceEnd));
        EXPECT_LE(layout->position().y() + lastLine.y() + lastLine.height(),
                  text->viewport()->height() + 1)
            << "the first sentence is cut";
        EXPECT_EQ(text->verticalScrollBar()->value(), 0);
        // The box is no higher than its text needs.
        EXPECT_LE(text->height(),
                  static_cast<int>(text->document()->documentLayout()->documentSize().height()) +
                      text->horizontalScrollBar()->sizeHint().height() + 2 * text->frameWidth() +
                      1);
    }
}

// A report that names a folder of 200 letters: it wraps as any text, only that name scrolls
// sideways, the first sentence is whole and OK is in view.
TEST_F(MessageBoxTest, AReportWithALongFolderNameWrapsAndOnlyTheNameScrollsSideways) {
    const std::string report = reportNaming({"/opt/" + std::string(200, 'k')});
    const auto box = show(report, true);
    const QRect area = box->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(box->frameGeometry()));
    const QAbstractButton* ok = box->buttons().front();
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    const auto* text = box->findChild<QTextEdit*>(QStringLiteral("messageText"));
    ASSERT_NE(text, nullptr) << "a name wider than the screen, yet nothing scrolls";
    const QTextBlock first = text->document()->begin();
    const QTextLayout* layout = first.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), text->viewport()->width() + 1)
            << "the first sentence does not wrap";
    }
    EXPECT_LE(layout->position().y() + layout->boundingRect().height(),
              text->viewport()->height() + 1)
        << "the first sentence is cut";
    EXPECT_GT(text->horizontalScrollBar()->maximum(), 0) << "the long name cannot be scrolled to";
    // The text makes a box as high as it needs, no higher.
    EXPECT_LE(text->height(),
              static_cast<int>(text->document()->documentLayout()->documentSize().height()) +
                  text->horizontalScrollBar()->sizeHint().height() + 2 * text->frameWidth() + 1);
}

// Folder names in Hebrew and in Arabic read in their own order in the box, and what is copied
// from it is the path as it is.
TEST_F(MessageBoxTest, FolderNamesInHebrewAndArabicReadInOrderAndCopyAsTheyAre) {
    struct Case {
        const char* name;
        QString first;
        QString second;
    };
    const Case cases[] = {
        {"Hebrew", QStringLiteral(u"בקר"), QStringLiteral(u"ספריה")},
        {"Arabic", QStringLiteral(u"وحدة"), QStringLiteral(u"مكتبة")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = "/opt/" + c.first + "/" + c.second;
        const std::string report =
            reportNaming({folder.toStdString(), "/srv/" + std::string(160, 'k')});
        const auto box = show(report, true);
        const auto* text = box->findChild<QTextEdit*>(QStringLiteral("messageText"));
        ASSERT_NE(text, nullptr);
        // Drawn left to right as written: /opt, then the first folder, then the second.
        EXPECT_LT(drawnAt(*text, QStringLiteral("opt")), drawnAt(*text, c.first));
        EXPECT_LT(drawnAt(*text, c.first), drawnAt(*text, c.second));

        // Copied from the text: every word of it, without the marks around the path.
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        auto* editable = const_cast<QTextEdit*>(text);
        editable->selectAll();
        editable->copy();
        const QString copied = clipboard->text();
        EXPECT_TRUE(copied.contains("(" + folder + "; /srv/k")) << copied.toStdString();
        EXPECT_FALSE(copied.contains(QChar(u'\u2066')) || copied.contains(QChar(u'\u2069')) ||
                     copied.contains(QChar(u'\u200E')));
        // Copied from the label's selection, or by the box itself where it copies (Ctrl+C in a
        // box on Windows): the same.
        clipboard->setText(QString::fromStdString(report));
        EXPECT_EQ(clipboard->text().toStdString(),
                  nmc::dynamic_library::withoutIsolates(report));
        clipboard->clear();
        QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
        if (!clipboard->text().isEmpty()) {
            EXPECT_TRUE(clipboard->text().contains("(" + folder + "; /srv/k"));
            EXPECT_FALSE(clipboard->text().contains(QChar(u'\u2066')));
        }
        EXPECT_EQ(box->text().toStdString(), report) << "the box's text lost its marks";
    }
}

} // namespace
