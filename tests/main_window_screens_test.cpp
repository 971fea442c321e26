// The window on small screens, on the offscreen platform configured with the screens of one case
// (CTest gives each case its own configuration file through QT_QPA_PLATFORM): the window's font
// never shrinks below the floor, nothing warns, and the window is never empty; where the window
// fits its screen it is laid out for that screen, which it follows when it moves to another.

#include "layout_checks.h"
#include "main_window.h"
#include "recording_library.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every warning of the toolkit while a case runs. The offscreen platform's own notice that it
// passes no size hints to a window manager concerns the platform, not the window.
std::vector<std::string> g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg &&
        !text.startsWith(QStringLiteral("This plugin does not support"))) {
        g_warnings.push_back(text.toStdString());
    }
}

class ScreensTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        m_original = QApplication::font();
        desktop = QFont(QStringLiteral("DejaVu Sans"), GetParam());
        QApplication::setFont(desktop);
        ASSERT_EQ(QFontInfo(desktop).family(), QStringLiteral("DejaVu Sans"))
            << "the font is not installed";
        g_warnings.clear();
        m_previousHandler = qInstallMessageHandler(collectWarnings);
    }

    void TearDown() override {
        qInstallMessageHandler(m_previousHandler);
        QApplication::setFont(m_original);
        EXPECT_TRUE(g_warnings.empty()) << "first warning: " << g_warnings.front();
    }

    // Readable: not below the floor, with every caption whole, at one scale, without overlaps.
    void expectReadable(QWidget* form) const {
        SCOPED_TRACE("on " + form->screen()->name().toStdString() + ", window " +
                     std::to_string(form->width()) + "x" + std::to_string(form->height()) +
                     ", font " + std::to_string(form->font().pointSizeF()) + " pt");
        EXPECT_GE(form->font().pointSizeF(), desktop.pointSizeF() * 0.8 - 1e-6);
        EXPECT_LE(form->font().pointSizeF(), desktop.pointSizeF());
        EXPECT_GE(form->width(), form_layout::kClientWidth / 15);
        EXPECT_GE(form->height(), form_layout::kClientHeight / 15);
        testing_support::expectEveryCaptionFits(form);
        testing_support::expectOneCommonScale(form);
        testing_support::expectNoOverlapTheTableAvoids(form);
    }

    // Where the window fits its screen at the desktop's own font, it keeps that font and fits.
    void expectLaidOutFor(QWidget* form, const QSize& fitsAtDesktopFont) const {
        const QRect area = form->screen()->availableGeometry();
        const int titleBar = form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form);
        if (fitsAtDesktopFont.width() + 8 <= area.width() &&
            fitsAtDesktopFont.height() + titleBar + 8 <= area.height()) {
            EXPECT_EQ(form->font().pointSizeF(), desktop.pointSizeF())
                << "the font shrank on " << form->screen()->name().toStdString();
            testing_support::expectFitsTheScreen(form);
        }
    }

    QFont desktop;

private:
    QFont m_original;
    QtMessageHandler m_previousHandler = nullptr;
};

// The size of the window at the desktop's font, where no screen limits it: the same layout
// without a screen of its own, from the largest screen of the case.
QSize sizeAtDesktopFont() {
    testing_support::RecordingLibrary library;
    QScreen* largest = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().width() > largest->availableGeometry().width()) {
            largest = screen;
        }
    }
    MainForm form(library);
    form.setScreen(largest);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    return form.size();
}

TEST_P(ScreensTest, TheFontStaysAboveTheFloorAndTheWindowIsNeverEmpty) {
    const QSize natural = sizeAtDesktopFont();
    testing_support::RecordingLibrary library;
    auto form = std::make_unique<MainForm>(library);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    expectReadable(form.get());
    expectLaidOutFor(form.get(), natural);

    // On every other screen of the case, and back: the layout follows the window's screen.
    QScreen* first = form->screen();
    for (QScreen* screen : QGuiApplication::screens()) {
        form->windowHandle()->setScreen(screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_EQ(form->screen(), screen);
        expectReadable(form.get());
        expectLaidOutFor(form.get(), natural);
    }
    form->windowHandle()->setScreen(first);
    expectReadable(form.get());
    expectLaidOutFor(form.get(), natural);
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, ScreensTest, ::testing::Values(8, 9, 12, 16),
                         [](const auto& row) { return std::to_string(row.param) + "pt"; });

} // namespace
