#pragma once

#include <QObject>

class QSocketNotifier;

// The requests to end the program that arrive from outside as signals: SIGTERM (a logout, a
// service manager, kill), SIGINT (Ctrl-C in the terminal that started the panel) and SIGHUP (that
// terminal closed). They are blocked in every thread, so that none interrupts a call in progress
// (a wait with a time-out in the controller library would end early), and each is delivered by
// the event loop as received(). A signal that was ignored when the program started stays ignored.
// On a platform without such signals nothing is received. One source file per platform implements
// this; CMake picks it.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Blocks the signals in the calling thread and in every thread started from it afterwards,
    // which inherit its mask: called first thing in main, before the toolkit or any library
    // starts a thread. The constructor does it too if it has not been done.
    static void blockInAllThreads();

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Ends the process as the signal would have, had nothing caught it: with the signal's default
    // action, so that whoever started the program sees which signal ended it.
    [[noreturn]] static void endAsSignalled(int signal);

signals:
    void received(int signal);

private:
    void readSignal();

    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
};
