#include "termination_signals.h"

#include <cstdlib>

// Windows has no termination signals of this kind. Logging off and shutting down reach the panel
// through the toolkit, which closes its window, and so through the window's own unload.

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readSignal() {}

void TerminationSignals::endAsSignalled(int signal) {
    std::_Exit(128 + signal);
}
