/*
 * What the recording test library does at NmcInit beyond recording, for the tests of how the
 * program ends: NMCLIB_INIT_DELAY_MS makes the call wait for that long with a time-out, as a
 * serial library waits for an answer, and gives a line for the record that says whether the wait
 * ran its full time; NMCLIB_START_THREAD=1 starts a thread of the library's own that runs in its
 * code until the process ends, as the reader thread of a serial-port library does (POSIX);
 * NMCLIB_CONSTRUCTOR_THREAD=1 starts the same thread when the library is loaded, and
 * NMCLIB_CHILD_RECORD=FILE makes that thread start a child process (init_extras_posix.c). For
 * the loader's tests (Windows): NMCLIB_HELPER names a library that the call loads itself. Returns
 * the line to record, or NULL. One source file per platform implements it; another makes the
 * library import one of its own.
 */
#ifndef KESTRAVO_INIT_EXTRAS_H
#define KESTRAVO_INIT_EXTRAS_H

#ifdef __cplusplus
extern "C" {
#endif

const char* nmclib_test_init_extras(void);

/* Around every call, after its line is recorded, for the tests of calls that do not return at
 * once (POSIX and Windows alike). Each setting names one call, as NAME:VALUE:
 *   NMCLIB_HOLD_CALL=ServoStopMotor:PATH  the call waits until the file PATH exists (the test
 *                                         creates it once its input has arrived), then records
 *                                         "ServoStopMotor released"; where the thread has a
 *                                         message queue (Windows), a key or a click that enters
 *                                         it meanwhile is recorded once, as "ServoStopMotor:
 *                                         input arrived during the call"; after
 *                                         NMCLIB_HOLD_LIMIT_S seconds (default 300) the call
 *                                         records "ServoStopMotor was not released within 300 s"
 *                                         and returns;
 *   NMCLIB_EXIT_IN=NmcGetModType:7        the call calls exit(7);
 *   NMCLIB_EXIT_FROM_THREAD=ServoSetGain:7  the call starts a thread of the library's own that
 *                                            calls exit(7), and waits 3 s meanwhile;
 * and NMCLIB_LOCK=1 makes every call hold one plain (not recursive) lock, as a library does that
 * serialises its calls: a call that comes while another holds it is recorded as "NAME entered
 * during OTHER" and then waits for the lock, for ever if it came from inside that call. A call
 * made by the library's own thread is recorded as "NAME called from the library's own thread".
 * Windows only: NMCLIB_PUMP_MS=NmcInit:1500 makes the call handle the thread's messages itself
 * for that long, then record "NmcInit handled messages for 1500 ms"; NMCLIB_PUMP_UNTIL=NmcInit:PATH
 * handles them while it holds the call as NMCLIB_HOLD_CALL does, and records the first key or
 * click that it handles; NMCLIB_OWN_BOX=NmcInit shows
 * a message box of the library's own, captioned "nmclib", and records "NmcInit's own box
 * answered" once it is closed. */
void nmclib_test_call_begins(const char* name);
void nmclib_test_call_ends(void);

/* Appends one line to the record (recording_nmclib.c). */
void nmclib_test_record(const char* format, ...);

/* What those calls ask of the platform, one source file per platform (call_extras_*.c). */
void nmclib_test_sleep_ms(long milliseconds);
void nmclib_test_lock(void);
void nmclib_test_unlock(void);
/* Starts a thread of the library's own that records "the library's thread calls exit(S)" and
 * calls exit(status). */
void nmclib_test_start_exit_thread(int status);
int nmclib_test_on_own_thread(void);
/* Handles the thread's messages for that long; says whether a key or a click was among them. */
int nmclib_test_pump_messages_ms(long milliseconds);
/* Whether a key or a click waits in the thread's message queue (always 0 without one). */
int nmclib_test_input_waiting(void);
void nmclib_test_own_box(const char* call);

/* Built with NMCLIB_STATE_AT_LATER_CALL: the C++ static state's library builds its state here, at
 * the first ServoSetGain, a call later than the library's first. */
void nmclib_test_build_later_state(void);

#ifdef __cplusplus
}
#endif

#endif
