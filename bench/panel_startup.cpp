// The real panel, started exactly as the program starts it, ending after its first paint.

#include "controller_library.h"
#include "first_paint.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    nmc::RuntimeLibrary library;
    MainForm form(library);
    FirstPaintProbe probe(form);
    form.show();
    const int status = QApplication::exec();
    // Start-up must not have touched the controller library.
    std::printf("library_loaded=%d\n", library.isLoaded() ? 1 : 0);
    return status;
}
