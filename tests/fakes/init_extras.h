/*
 * What the recording test library does at NmcInit beyond recording. For the tests of how the
 * program ends (POSIX): NMCLIB_INIT_DELAY_MS makes the call block for that long, and
 * NMCLIB_START_THREAD=1 starts a thread of the library's own that runs in its code until the
 * process ends, as the reader thread of a serial-port library does. For the loader's tests
 * (Windows): NMCLIB_HELPER names a library that the call loads itself. One source file per
 * platform implements it; another makes the library import one of its own.
 */
#ifndef KESTRAVO_INIT_EXTRAS_H
#define KESTRAVO_INIT_EXTRAS_H

void nmclib_test_init_extras(void);

#endif
