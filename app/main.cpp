#include "controller_library.h"
#include "main_window.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    nmc::RuntimeLibrary library;
    MainForm form(library);
    form.show();
    const int status = QApplication::exec();
    return form.failed() ? EXIT_FAILURE : status;
}
