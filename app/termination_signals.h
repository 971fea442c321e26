#pragma once

#include <QObject>

class QSocketNotifier;

// The requests to end the program that arrive from outside as signals: SIGTERM (a logout, a
// service manager, kill), SIGINT (Ctrl-C in the terminal that started the panel) and SIGHUP (that
// terminal closed). Each is delivered by the event loop as received(); the handler itself only
// writes the signal's number to a socket pair. On a platform without such signals nothing is
// received. One source file per platform implements this; CMake picks it.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Ends the process as the signal would have, had nothing caught it: with the signal's default
    // action, so that whoever started the program sees which signal ended it.
    [[noreturn]] static void endAsSignalled(int signal);

signals:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
