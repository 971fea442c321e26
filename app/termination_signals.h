#pragma once

#include <QObject>

class QSocketNotifier;

// The requests to end the program that arrive from outside as signals: SIGTERM (a logout, a
// service manager, kill), SIGINT (Ctrl-C in the terminal that started the panel) and SIGHUP (that
// terminal closed). A handler, installed for the whole process, takes each of them on whichever
// thread the system delivers it to (one that a preloaded library started before main among them)
// and only notes it on a socket pair, which the event loop reads: each is delivered as received().
// The window's thread holds the signals only while it is inside a library call (holdDuringCall,
// releaseAfterCall), so that none interrupts that call (a wait with a time-out in the controller
// library would end early); one that comes meanwhile is taken by another thread, or by the
// window's thread once the call has returned, and read when the event loop runs again. A signal
// that was ignored when the program started stays ignored. SIGPIPE gets a handler that does
// nothing, so that a write to a dead display connection or pipe fails with EPIPE instead of ending
// the program; an exec'd child starts with its default action again, as a handler is not
// inherited across execve. A child forked by any thread starts with the signal mask that the
// program started with. On a platform without such signals nothing is received. One source file
// per platform implements this; CMake picks it.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Installs the handlers and notes the signal mask that the program started with: called first
    // thing in main, before the toolkit or any library starts a thread of the program's. The
    // constructor does it too if it has not been done.
    static void setUp();

    // Around each library call, on the calling thread; the controller binding's call hooks.
    static void holdDuringCall() noexcept;
    static void releaseAfterCall() noexcept;

    // Registers a handler that exit() runs with its status (where the platform tells the status;
    // elsewhere the handler gets -1).
    static void atExit(void (*handler)(int status));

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
