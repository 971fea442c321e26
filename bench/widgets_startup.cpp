// The toolkit's own cost for the panel's window: the same 22 widgets, with the same captions, in
// the same places and states, made by hand, with no procedures, no controller binding and no
// layout table; ending after its first paint. The places are the panel's at its own size, in
// pixels, stretched to the window's size.
//   widgets_startup WIDTH HEIGHT

#include "first_paint.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <cstdlib>
#include <utility>

// Builds the whole tree first, then attaches the probe and shows the window; the probe ends the
// event loop after the first paint. Widgets made with new belong to their parents and are deleted
// with the window, which goes before the application.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Both sizes come from the command line or neither does: a single argument leaves 419 by 288.
    const int width = argc > 2 ? std::atoi(argv[1]) : 419;
    const int height = argc > 2 ? std::atoi(argv[2]) : 288;
    // The width alone sets the scale; the height only fixes the window's size. A width of 838
    // gives 2.0, so a button 257 wide at x 152 becomes 514 wide at x 304.
    const double scale = width / 419.0;
    const auto place = [scale](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(qRound(x * scale), qRound(y * scale), qRound(w * scale),
                            qRound(h * scale));
    };

    QWidget window;
    window.setWindowTitle(QStringLiteral("KESTRAVO EXAMPLE"));
    // CustomizeWindowHint turns off the default title bar hints, so only those named here remain
    // and no maximize button is asked for.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);

    auto* ports = new QGroupBox(&window);
    place(ports, 8, 8, 124, 89);
    // Radio buttons with the same parent exclude each other, so the two group boxes keep separate
    // choices. Positions are relative to the group box.
    place(new QRadioButton(QStringLiteral("Com 1"), ports), 8, 16, 95, 14);
    place(new QRadioButton(QStringLiteral("Com 2"), ports), 8, 32, 95, 14);
    place(new QRadioButton(QStringLiteral("Com 3"), ports), 8, 48, 95, 14);
    place(new QRadioButton(QStringLiteral("Com 4"), ports), 8, 64, 103, 14);

    auto* drives = new QGroupBox(&window);
    place(drives, 8, 96, 124, 105);
    place(new QRadioButton(QStringLiteral("Brush-type motor"), drives), 8, 16, 105, 17);
    place(new QRadioButton(QStringLiteral("SS-Drive motor"), drives), 8, 38, 97, 17);

    const auto button = [&](const char* caption, QWidget* parent, bool enabled) {
        auto* made = new QPushButton(QString::fromLatin1(caption), parent);
        made->setAutoDefault(false);
        made->setEnabled(enabled);
        return made;
    };
    place(button("Initialize Controllers", &window, true), 152, 16, 257, 25);
    place(button("Set Motor Gains", &window, false), 152, 56, 257, 25);
    place(button("Enable Servo", &window, false), 152, 96, 257, 25);
    place(button("Move:  Pos=2000, Vel=100,000, Acc=100", &window, false), 152, 136, 257, 25);
    place(button("Move:  Pos=0, Vel=100,000, Acc=100", &window, false), 152, 176, 257, 25);

    auto* readout = new QGroupBox(&window);
    place(readout, 8, 201, 124, 73);
    place(new QLabel(QStringLiteral("Pos:"), readout), 8, 16, 57, 17);
    auto* position = new QLabel(readout);
    position->setFrameStyle(QFrame::Box | QFrame::Plain);
    position->setLineWidth(1);
    place(position, 40, 16, 65, 17);
    place(button("Read Position", readout, false), 13, 42, 97, 21);
    place(button("Exit", &window, true), 152, 216, 257, 57);

    // Field and label end level: for "Adv:" the label covers y 57 to 74 and the field, two higher
    // and two taller, 55 to 74.
    for (const auto& [caption, y] : {std::pair{"Adv:", 57}, std::pair{"Ph:", 78}}) {
        auto* label = new QLabel(QString::fromLatin1(caption), drives);
        label->setEnabled(false);
        place(label, 32, y, 33, 17);
        auto* edit = new QLineEdit(drives);
        edit->setEnabled(false);
        place(edit, 64, y - 2, 33, 19);
    }
    // The "Pos:" label reaches x 65 while this frame starts at 40, so the frame has to lie on top.
    position->raise();

    window.setFixedSize(width, height);
    // The probe must be watching before the window is shown, or it could miss the first paint.
    FirstPaintProbe probe(window);
    window.show();
    return QApplication::exec();
}
