#include "termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Also the order in which signals that are read together are handed on: which of them arrived
// first is not told apart then, so the program ends as the first of them in this order, the
// order of their numbers.
constexpr std::array kSignals{SIGHUP, SIGINT, SIGTERM};

// The signals taken: those of kSignals that were not ignored at the start.
sigset_t g_taken;
// The mask that the program started with, which every forked child gets back.
sigset_t g_startMask;
// The socket pair: the handler writes each signal's number into [1], the event loop reads [0].
std::array<int, 2> g_pair{-1, -1};
bool g_setUp = false;

void noteSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pair full, enough signals are waiting to be read already.
    [[maybe_unused]] const ssize_t written = ::write(g_pair[1], &number, 1);
    errno = saved;
}

void ignoreBrokenPipe(int /*signal*/) {}

// In the child of a fork, before it runs or execs anything: the mask that the program started
// with, not that of the forking thread (which holds the termination signals during a library call,
// or unblocked those that the program's parent had blocked).
void restoreStartMask() {
    ::pthread_sigmask(SIG_SETMASK, &g_startMask, nullptr);
}

bool ignoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    // A system call that the handler interrupts on another thread goes on where the system can.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void TerminationSignals::setUp() {
    if (g_setUp) {
        return;
    }
    g_setUp = true;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &g_startMask);
    ::pthread_atfork(nullptr, nullptr, restoreStartMask);
    // A signal ignored at the start (as under nohup) stays ignored, also for the children.
    if (!ignoredAtStart(SIGPIPE)) {
        install(SIGPIPE, ignoreBrokenPipe);
    }
    sigemptyset(&g_taken);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair.data()) != 0) {
        qWarning("kestravo-example: no socket pair for termination signals; they end the program "
                 "without shutting the controller network down");
        return;
    }
    for (const int signal : kSignals) {
        if (!ignoredAtStart(signal)) {
            sigaddset(&g_taken, signal);
            install(signal, noteSignal);
        }
    }
    // A parent that started the program with these signals blocked does not keep them from it:
    // the window's thread takes them.
    ::pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
}

void TerminationSignals::holdDuringCall() noexcept {
    ::pthread_sigmask(SIG_BLOCK, &g_taken, nullptr);
}

void TerminationSignals::releaseAfterCall() noexcept {
    // One that came during the call and that no other thread took is handled here, by the handler
    // that only notes it.
    ::pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
}

void TerminationSignals::atExit(void (*handler)(int status)) {
    ::on_exit([](int status, void* registered) { reinterpret_cast<void (*)(int)>(registered)(status); },
              reinterpret_cast<void*>(handler));
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    setUp();
    if (g_pair[0] < 0) {
        return;
    }
    m_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

TerminationSignals::~TerminationSignals() {
    delete m_notifier;
    // From here on a signal ends the program by its default action again; one that came after the
    // event loop last read the pair does so now.
    for (const int signal : kSignals) {
        if (sigismember(&g_taken, signal) == 1) {
            std::signal(signal, SIG_DFL);
        }
    }
    unsigned char number = 0;
    while (g_pair[0] >= 0 && ::read(g_pair[0], &number, 1) == 1) {
        endAsSignalled(number);
    }
}

// Every signal that is waiting is read at once: those that came while the event loop was busy
// (a library call runs on the event loop's thread) are handed on in the order of kSignals, whatever
// order they came in.
void TerminationSignals::readSignal() {
    std::array<bool, kSignals.size()> pending{};
    std::array<unsigned char, 64> numbers{};
    ssize_t count = 0;
    while ((count = ::read(g_pair[0], numbers.data(), numbers.size())) > 0) {
        for (ssize_t n = 0; n < count; ++n) {
            for (std::size_t i = 0; i < kSignals.size(); ++i) {
                pending[i] = pending[i] || kSignals[i] == numbers[static_cast<std::size_t>(n)];
            }
        }
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (pending[i]) {
            emit received(kSignals[i]);
        }
    }
}

void TerminationSignals::endAsSignalled(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    std::raise(signal);
    // Only a signal whose default action does not end the process comes back here.
    std::_Exit(128 + signal);
}
