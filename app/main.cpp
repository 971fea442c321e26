#include "controller_library.h"
#include "desktop_id.h"
#include "main_window.h"
#include "termination_signals.h"

#include <QApplication>
#include <QDir>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Empty in the panel's program, which finds the controller library through the platform's search;
// in the simulated launcher's, the simulated controller's folder relative to the program's own.
constexpr std::string_view kSimulatorFolder = KESTRAVO_SIMULATOR_FOLDER;

std::string controllerLibraryFile() {
    std::string name = nmc::RuntimeLibrary::defaultFileName();
    if (kSimulatorFolder.empty()) {
        return name;
    }
    const QString folder =
        QString::fromUtf8(kSimulatorFolder.data(), static_cast<qsizetype>(kSimulatorFolder.size()));
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString path = programFolder.filePath(folder + u'/' + QString::fromStdString(name));
    return QDir::toNativeSeparators(QDir::cleanPath(path)).toStdString();
}

// The window and its library while the event loop runs, for an exit that the toolkit makes on its
// own when the display connection breaks: it calls exit(1) from inside the event loop.
MainForm* g_form = nullptr;
const nmc::RuntimeLibrary* g_library = nullptr;

// Registered again after every call into the library that has returned (the binding's return
// hook), so that exit() runs it before the destructors of the library's static objects, which
// were registered before, whether the library built them when it was loaded or in any call so
// far: the network is shut down while the library is whole. Each registration that runs after
// the first does nothing, since the window is unloaded once. A library that was never loaded has
// no network open; it is not loaded now only to be told so.
void shutDownOnUnexpectedExit() {
    if (g_form != nullptr && g_library->isLoaded()) {
        g_form->endWithoutDisplay();
    }
}

} // namespace

int main(int argc, char* argv[]) {
    TerminationSignals::blockInAllThreads();
    nmc::RuntimeLibrary::restrictSearch();
    // The program has no command line. The toolkit gets the program's name only, so that none of
    // its own options (-title, -reverse, -style and the like) changes the window; its settings
    // stay available through its environment variables.
    int toolkitArgc = argc > 0 ? 1 : 0;
    std::array<char*, 2> toolkitArgv{argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(toolkitArgc, toolkitArgv.data());
    // Each program has a desktop entry of its own, whose id names the window to the desktop where
    // the window class does not, and whose StartupWMClass is the program's name, the class that
    // the toolkit gives its windows. The simulated panel says so in its caption as well.
    const Controller controller = kSimulatorFolder.empty() ? Controller::Found : Controller::Simulated;
    QGuiApplication::setDesktopFileName(desktopFileId(controller));
    nmc::RuntimeLibrary library(controllerLibraryFile());
    MainForm form(library, controller);

    // The failure status is kept apart from the event loop's, which closing the last window
    // resets to success.
    int status = EXIT_SUCCESS;
    QObject::connect(&form, &MainForm::controllerFailed, [&status] { status = EXIT_FAILURE; });

    int endingSignal = 0;
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &form, [&](int signal) {
        if (endingSignal == 0) {
            endingSignal = signal;
        }
        form.endBySignal();
    });

    // The end of the desktop session (a logoff or shutdown on Windows) reaches the program as
    // aboutToQuit, which the toolkit emits from inside the system's notice; once that returns, the
    // system may end the process at any moment, with a status of its own. So the window is
    // unloaded right there, without asking anything, and the program ends there too, with its own
    // status (1 if the library failed, at this shutdown or before, 0 otherwise) rather than the
    // one that the system would give it when it ends the process. At every other end the window
    // has been unloaded before, and this does nothing.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form, &status] {
        if (form.isUnloaded()) {
            return;
        }
        form.endWithoutDisplay();
        std::fflush(nullptr);
        std::_Exit(status);
    });

    g_form = &form;
    g_library = &library;
    library.setReturnHook([] { std::atexit(shutDownOnUnexpectedExit); });

    form.show();
    const int loopStatus = QApplication::exec();
    g_form = nullptr;

    if (endingSignal != 0) {
        TerminationSignals::endAsSignalled(endingSignal);
    }
    return status != EXIT_SUCCESS ? status : loopStatus;
}
