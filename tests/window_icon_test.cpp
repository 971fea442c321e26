// The panel's window icon on its own: the built-in picture at once, and the icon theme's picture,
// where the theme holds one, from the window's first paint on.

#include "window_icon.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// The colour near the left edge of the icon's 32 pixel picture: the panel's dark blue face, or
// the colour of a picture that a theme put in its place.
std::string edgeColour(const QWidget& window) {
    const QImage picture = window.windowIcon().pixmap(QSize(32, 32)).toImage();
    return picture.isNull() ? "none" : picture.pixelColor(4, 16).name().toStdString();
}

class WindowIconTest : public ::testing::Test {
protected:
    void TearDown() override {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_themeName);
    }

    // An icon theme of this test's own that holds a red picture of the panel's icon.
    void installThemeWithAPicture() {
        ASSERT_TRUE(m_folder.isValid());
        const QDir theme(m_folder.filePath(QStringLiteral("panel-test")));
        ASSERT_TRUE(theme.mkpath(QStringLiteral("32x32/apps")));
        QFile index(theme.filePath(QStringLiteral("index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=panel-test\nDirectories=32x32/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n");
        index.close();
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(QColor(0xff, 0, 0));
        ASSERT_TRUE(red.save(
            theme.filePath(QStringLiteral("32x32/apps/org.kestravo.KestravoExample.png"))));
        QIcon::setThemeSearchPaths({m_folder.path()});
        QIcon::setThemeName(QStringLiteral("panel-test"));
    }

private:
    QStringList m_searchPaths = QIcon::themeSearchPaths();
    QString m_themeName = QIcon::themeName();
    QTemporaryDir m_folder;
};

// Without the icon in a theme (offscreen there is none), the window shows the picture built into
// the program, at every size that a title bar or task switcher asks for, also once it has been
// painted.
TEST_F(WindowIconTest, WithoutTheIconInTheThemeTheBuiltInPictureServesEverySize) {
    QWidget window;
    setPanelIcon(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QTest::qWait(20);
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 24, 32, 64}) {
        SCOPED_TRACE(size);
        const QImage picture = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(picture.size(), QSize(size, size));
        // The icon's dark blue face near its left edge, its light disc left of the middle.
        EXPECT_EQ(picture.pixelColor(size / 8, size / 2).name().toStdString(), "#1f4e79");
        EXPECT_EQ(picture.pixelColor(size * 5 / 16, size / 2).name().toStdString(), "#e8eef4");
    }
}

// The theme is not asked before the first paint, which it would delay; from then on its
// picture is the window's.
TEST_F(WindowIconTest, TheThemesPictureReplacesTheBuiltInOneAfterTheFirstPaint) {
    installThemeWithAPicture();
    QWidget window;
    setPanelIcon(window);
    EXPECT_EQ(edgeColour(window), "#1f4e79") << "the theme was asked before the window was shown";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return edgeColour(window) == "#ff0000"; }))
        << "still " << edgeColour(window);
}

} // namespace
