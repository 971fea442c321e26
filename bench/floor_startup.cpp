// The toolkit's own floor: a bare window of the given size holding one label of text, ending
// after its first paint.
//   floor_startup WIDTH HEIGHT

#include "first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 419;
    const int height = argc > 2 ? std::atoi(argv[2]) : 288;
    QWidget window;
    window.setWindowTitle(QStringLiteral("KESTRAVO EXAMPLE"));
    window.setFixedSize(width, height);
    QLabel label(QStringLiteral("Initialize Controllers"), &window);
    label.move(10, 10);
    FirstPaintProbe probe(window);
    window.show();
    return QApplication::exec();
}
