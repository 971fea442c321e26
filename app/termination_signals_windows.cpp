#include "termination_signals.h"

#include <cstdlib>

// Windows has no termination signals of this kind, so nothing is received; the window's close
// (Exit, the title bar) and the session's end are the orderly ends there. Its C runtime does not
// tell an exit handler the status of exit().

namespace {

void (*g_exitHandler)(int) = nullptr;

} // namespace

void TerminationSignals::setUp() {}

void TerminationSignals::holdDuringCall() noexcept {}

void TerminationSignals::releaseAfterCall() noexcept {}

void TerminationSignals::atExit(void (*handler)(int status)) {
    g_exitHandler = handler;
    std::atexit([] { g_exitHandler(-1); });
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readSignal() {}

void TerminationSignals::endAsSignalled(int signal) {
    std::_Exit(128 + signal);
}
