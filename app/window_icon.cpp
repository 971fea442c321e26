#include "window_icon.h"

#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>

namespace {

// The id under which the package installs the icon, shared with the desktop entries.
constexpr auto kIconName = "org.kestravo.KestravoExample";

// The sizes rendered from the icon's SVG at build time; the toolkit may lack the SVG engine at run
// time, so the program carries pictures. Those of title bars and task lists only: the toolkit
// decodes every size for the window manager at start-up, and a 128 and a 256 pixel picture would
// cost the panel a third of a megabyte, a per cent of its memory; a desktop shows large icons from
// the icon theme, through the desktop entry.
constexpr std::array kBuiltInSizes{16, 22, 24, 32, 48, 64};

QIcon builtInIcon() {
    QIcon icon;
    for (const int size : kBuiltInSizes) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// Asking the theme for the icon reads the theme's index and tries the name in each of its
// folders (some 1300 file lookups in hicolor alone), which took 6 ms of a 70 ms start: more than
// all else that the panel adds to its widgets. So the theme is asked once the window has been
// painted, from the event loop, and its icon replaces the built-in one.
class ThemeIconAfterFirstPaint final : public QObject {
public:
    explicit ThemeIconAfterFirstPaint(QWidget& window) : QObject(&window), m_window(&window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { applyThemeIcon(); });
        }
        return false;
    }

private:
    void applyThemeIcon() {
        // A theme that holds the icon only as an SVG gives an icon that draws nothing when the SVG
        // engine is missing; the built-in one stays then.
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(kIconName));
        if (m_window != nullptr && !themed.isNull() && !themed.pixmap(QSize(32, 32)).isNull()) {
            m_window->setWindowIcon(themed);
        }
        deleteLater();
    }

    QPointer<QWidget> m_window;
};

} // namespace

void setPanelIcon(QWidget& window) {
    window.setWindowIcon(builtInIcon());
    new ThemeIconAfterFirstPaint(window);
}
