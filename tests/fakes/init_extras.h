/*
 * What the recording test library does at NmcInit beyond recording, for the tests of how the
 * program ends: NMCLIB_INIT_DELAY_MS makes the call wait for that long with a time-out, as a
 * serial library waits for an answer, and gives a line for the record that says whether the wait
 * ran its full time; NMCLIB_START_THREAD=1 starts a thread of the library's own that runs in its
 * code until the process ends, as the reader thread of a serial-port library does (POSIX). For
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

/* Built with NMCLIB_STATE_AT_LATER_CALL: the C++ static state's library builds its state here, at
 * the first ServoSetGain, a call later than the library's first. */
void nmclib_test_build_later_state(void);

#ifdef __cplusplus
}
#endif

#endif
