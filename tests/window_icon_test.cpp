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

#include <functional>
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
        installTheme(QStringLiteral("panel-test"), 32, [](const QString& file) {
            QImage red(32, 32, QImage::Format_ARGB32);
            red.fill(QColor(0xff, 0, 0));
            return red.save(file);
        });
    }

    // An icon theme NAME whose SIZE pixel folder holds the panel's icon as the file that write
    // makes.
    void installTheme(const QString& name, int size,
                      const std::function<bool(const QString&)>& write) {
        ASSERT_TRUE(m_folder.isValid());
        const QDir theme(m_folder.filePath(name));
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        ASSERT_TRUE(theme.mkpath(folder));
        QFile index(theme.filePath(QStringLiteral("index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(QStringLiteral("[Icon Theme]\nName=%1\nDirectories=%2\n\n"
                                   "[%2]\nSize=%3\nType=Fixed\n")
                        .arg(name, folder)
                        .arg(size)
                        .toUtf8());
        index.close();
        ASSERT_TRUE(write(theme.filePath(folder + QStringLiteral("/org.kestravo.KestravoExample.png"))));
        QIcon::setThemeSearchPaths({m_folder.path()});
        QIcon::setThemeName(name);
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

// A theme whose picture cannot be drawn (a 48 pixel PNG that is no picture) leaves the built-in
// one: the window is never left without an icon. The theme has been asked once the helper that
// asks it after the first paint is gone.
TEST_F(WindowIconTest, AThemesPictureThatCannotBeDrawnLeavesTheBuiltInOne) {
    installTheme(QStringLiteral("panel-test-unreadable"), 48, [](const QString& file) {
        QFile png(file);
        return png.open(QIODevice::WriteOnly) &&
               png.write("This is no picture, only a text file named as one.\n") > 0;
    });
    QWidget window;
    setPanelIcon(window);
    ASSERT_FALSE(window.findChildren<QObject*>(Qt::FindDirectChildrenOnly).isEmpty());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.findChildren<QObject*>(Qt::FindDirectChildrenOnly).isEmpty(); }))
        << "the theme was not asked after the first paint";
    EXPECT_EQ(edgeColour(window), "#1f4e79");
}

} // namespace
