#include "window_icon.h"

#include <QSize>
#include <QString>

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

} // namespace

QIcon panelIcon() {
    // A theme that holds the icon only as an SVG gives an icon that draws nothing when the SVG
    // engine is missing; the built-in one serves then as well.
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(kIconName));
    if (!themed.isNull() && !themed.pixmap(QSize(32, 32)).isNull()) {
        return themed;
    }
    return builtInIcon();
}
