#include "controller_library.h"
#include "main_window.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    nmc::RuntimeLibrary library;
    MainForm form(library);

    // The failure status is kept apart from the event loop's, which closing the last window
    // would otherwise reset to success.
    int status = EXIT_SUCCESS;
    QObject::connect(&form, &MainForm::controllerFailed, &app, [&status] {
        status = EXIT_FAILURE;
        QCoreApplication::exit(status);
    });
    form.show();
    const int loopStatus = QApplication::exec();
    return status != EXIT_SUCCESS ? status : loopStatus;
}
