#include "window_icon.h"

#include <QSize>
#include <QString>

#include <array>

namespace {

// The id under which the package installs the icon, shared with the desktop entries.
constexpr auto kIconName = "org.kestravo.KestravoExample";

// The sizes rendered from the icon's SVG at build time; the toolkit may lack the SVG engine at run
// time, so the program carries pictures.
constexpr std::array kBuiltInSizes{16, 22, 24, 32, 48, 64, 128, 256};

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
