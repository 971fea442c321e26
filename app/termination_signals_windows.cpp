#include "termination_signals.h"

#include <cstdlib>

// Windows has no termination signals of this kind, so nothing is received; the window's close
// (Exit, the title bar) is the orderly end there.

void TerminationSignals::blockInAllThreads() {}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readSignal() {}

void TerminationSignals::endAsSignalled(int signal) {
    std::_Exit(128 + signal);
}
