#include "termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Also the order in which signals that are pending together are handed on: which of them arrived
// first can no longer be told then, so the program ends as the first of them in this order, the
// order of their numbers.
constexpr std::array kSignals{SIGHUP, SIGINT, SIGTERM};

// The signals taken by the event loop: those of kSignals that were not ignored at the start.
sigset_t g_taken;
bool g_blocked = false;

} // namespace

void TerminationSignals::blockInAllThreads() {
    if (g_blocked) {
        return;
    }
    g_blocked = true;
    sigemptyset(&g_taken);
    for (const int signal : kSignals) {
        struct sigaction current {};
        // A signal ignored at the start (as under nohup) stays ignored: blocking it would keep it
        // pending, to be read like any other.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&g_taken, signal);
        }
    }
    ::pthread_sigmask(SIG_BLOCK, &g_taken, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    blockInAllThreads();
    m_descriptor = ::signalfd(-1, &g_taken, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_descriptor < 0) {
        qWarning("kestravo-example: no signal descriptor for termination signals; they end the "
                 "program without shutting the controller network down");
        ::pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
        return;
    }
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

TerminationSignals::~TerminationSignals() {
    delete m_notifier;
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
    // From here on a signal ends the program by its default action again; one that is pending
    // does so now.
    ::pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
}

// Every signal that is pending is read at once: those that arrived while the event loop was busy
// (a library call runs on the event loop's thread) are handed on in the order of kSignals, whatever
// order the system gives them in.
void TerminationSignals::readSignal() {
    std::array<bool, kSignals.size()> pending{};
    signalfd_siginfo info{};
    while (::read(m_descriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            pending[i] = pending[i] || kSignals[i] == static_cast<int>(info.ssi_signo);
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
