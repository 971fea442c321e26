#include "controller_library.h"
#include "desktop_id.h"
#include "main_window.h"
#include "startup_platform.h"
#include "termination_signals.h"

#include <QApplication>
#include <QDir>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Empty in the panel's program, which finds the controller library through the platform's search;
// in the simulated launcher's, the simulated controller's folder relative to the program's own.
constexpr std::string_view kSimulatorFolder = KESTRAVO_SIMULATOR_FOLDER;

// The controller library to open: empty if the simulated controller's cannot be found.
std::string controllerLibraryFile() {
    std::string name = nmc::RuntimeLibrary::defaultFileName();
    if (kSimulatorFolder.empty()) {
        return name;
    }
    const std::string programFolder = startup_platform::programFolder();
    if (programFolder.empty()) {
        return {};
    }
    const QString folder =
        QString::fromUtf8(kSimulatorFolder.data(), static_cast<qsizetype>(kSimulatorFolder.size()));
    const QDir programDir(QString::fromStdString(programFolder));
    const QString path = programDir.filePath(folder + u'/' + QString::fromStdString(name));
    return QDir::toNativeSeparators(QDir::cleanPath(path)).toStdString();
}

// While the toolkit sets up its connection to the display: its messages are kept back, and a
// fatal one (no display to open) ends the program with one line of its own and status 1, instead
// of the toolkit's advice and an abort. Once the toolkit is up, what was kept back is passed on.
struct KeptMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
QtMessageHandler g_toolkitHandler = nullptr;
QList<KeptMessage>* g_keptMessages = nullptr;

void keepToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "kestravo-example: %s\n", startup_platform::noDisplayReport().c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    g_keptMessages->append({type, context.file, context.line, context.function, context.category,
                            text});
}

// The window and its library while the event loop runs, for an exit that the toolkit makes on its
// own when the display connection breaks (it calls exit(1) from inside the event loop) or that the
// library makes itself.
MainForm* g_form = nullptr;
const nmc::RuntimeLibrary* g_library = nullptr;
// The thread that owns the window, the only one from which the library is called.
std::thread::id g_windowThread;
// The program's own status: 1 once the library has failed, 0 otherwise. Kept apart from the event
// loop's, which closing the last window resets to success.
int g_status = EXIT_SUCCESS;
// The session's end came while a library call was in progress.
bool g_sessionEndPending = false;

// The end of the desktop session: the window is unloaded at once, without asking anything, and
// the program ends there too, with its own status rather than the one that the system would give
// it when it ends the process.
[[noreturn]] void endWithTheSession() {
    g_form->endWithoutDisplay();
    std::fflush(nullptr);
    std::_Exit(g_status);
}

void shutDownOnUnexpectedExit(int status);

// After every call into the library that has returned.
void afterEachCall() {
    TerminationSignals::atExit(shutDownOnUnexpectedExit);
    if (g_sessionEndPending) {
        g_sessionEndPending = false;
        endWithTheSession();
    }
}

// Registered before the first call and again after every call into the library that has returned
// (the binding's return hook), so that exit() runs it before the destructors of the library's
// static objects, which were registered before, whether the library built them when it was loaded
// or in any call so far: the network is shut down while the library is whole. Each registration
// that runs after the first does nothing, since the window is unloaded once. A library that was
// never loaded has no network open; it is not loaded now only to be told so.
//
// An exit() that the library makes itself inside one of its calls, or on a thread of its own,
// must not lead into the library again: it may hold a lock of its own for the call in progress,
// and it expects no call from its own thread. The program then ends at once with the status of
// that exit(), without NmcShutdown and without running what remains of the exit handlers and
// destructors, which might wait on the library. Where the platform does not tell the status, the
// exit goes on without NmcShutdown.
void shutDownOnUnexpectedExit(int status) {
    if (g_form == nullptr || !g_library->isLoaded()) {
        return;
    }
    if (nmc::LibraryCall::inProgress() || std::this_thread::get_id() != g_windowThread) {
        if (status >= 0) {
            std::_Exit(status);
        }
        return;
    }
    g_form->endWithoutDisplay();
}

} // namespace

int main(int argc, char* argv[]) {
    startup_platform::openClosedStandardStreams();
    TerminationSignals::setUp();
    g_windowThread = std::this_thread::get_id();
    nmc::LibraryCall::setHooks(TerminationSignals::holdDuringCall,
                               TerminationSignals::releaseAfterCall);
    nmc::RuntimeLibrary::restrictSearch();
    // The program has no command line. The toolkit gets the program's name only, so that none of
    // its own options (-title, -reverse, -style and the like) changes the window; its settings
    // stay available through its environment variables.
    int toolkitArgc = argc > 0 ? 1 : 0;
    std::array<char*, 2> toolkitArgv{argc > 0 ? argv[0] : nullptr, nullptr};
    QList<KeptMessage> keptMessages;
    g_keptMessages = &keptMessages;
    g_toolkitHandler = qInstallMessageHandler(keepToolkitMessage);
    QApplication app(toolkitArgc, toolkitArgv.data());
    qInstallMessageHandler(g_toolkitHandler);
    for (const KeptMessage& kept : keptMessages) {
        const QMessageLogContext context(kept.file.constData(), kept.line,
                                         kept.function.constData(), kept.category.constData());
        g_toolkitHandler(kept.type, context, kept.text);
    }
    g_keptMessages = nullptr;
    // Each program has a desktop entry of its own, whose id names the window to the desktop where
    // the window class does not, and whose StartupWMClass is the program's name, the class that
    // the toolkit gives its windows. The simulated panel says so in its caption as well.
    const Controller controller = kSimulatorFolder.empty() ? Controller::Found : Controller::Simulated;
    QGuiApplication::setDesktopFileName(desktopFileId(controller));
    const std::string libraryFile = controllerLibraryFile();
    if (libraryFile.empty()) {
        // Without the system's record of where the program runs, the folder of its simulated
        // controller is not known; a folder taken from how it was started could hold anything.
        std::fprintf(stderr, "kestravo-example: cannot find the simulated controller: the system "
                             "does not tell where this program is\n");
        return EXIT_FAILURE;
    }
    nmc::RuntimeLibrary library(libraryFile);
    MainForm form(library, controller);

    QObject::connect(&form, &MainForm::controllerFailed, [] { g_status = EXIT_FAILURE; });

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
    // system may end the process at any moment, with a status of its own. So the program ends
    // right there (1 if the library failed, at this shutdown or before, 0 otherwise). A library
    // that handles the thread's messages while it waits inside a call (or shows a box of its own)
    // can deliver the notice during that call: the library is not entered again from inside it,
    // and the program ends as soon as the call has returned, if the system has not ended it by
    // then. At every other end the window has been unloaded before, and this does nothing.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] {
        if (form.isUnloaded()) {
            return;
        }
        if (nmc::LibraryCall::inProgress()) {
            g_sessionEndPending = true;
            return;
        }
        endWithTheSession();
    });

    g_form = &form;
    g_library = &library;
    // Also before the first call: an exit() inside it ends the program at once, as above.
    TerminationSignals::atExit(shutDownOnUnexpectedExit);
    library.setReturnHook(afterEachCall);

    form.show();
    const int loopStatus = QApplication::exec();
    g_form = nullptr;

    if (endingSignal != 0) {
        TerminationSignals::endAsSignalled(endingSignal);
    }
    return g_status != EXIT_SUCCESS ? g_status : loopStatus;
}
