#include "init_extras.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

/*
 * NMCLIB_HELPER names a library that NmcInit loads itself by that name, as a maker's library
 * loads helpers of its own. NMCLIB_INIT_DELAY_MS makes NmcInit wait for that long, as a serial
 * library waits for an answer, on the thread that called it; the line returned says how long it
 * waited. The tests that start a thread in NmcInit run on Linux only.
 */
const char* nmclib_test_init_extras(void) {
    static char outcome[64];
    const char* result = NULL;
    const char* delay = getenv("NMCLIB_INIT_DELAY_MS");
    if (delay != NULL) {
        const long milliseconds = strtol(delay, NULL, 10);
        const ULONGLONG start = GetTickCount64();
        Sleep((DWORD)milliseconds);
        const long waited = (long)(GetTickCount64() - start);
        if (waited + 16 >= milliseconds) {
            /* GetTickCount64 counts in steps of the system's timer, up to about 16 ms. */
            snprintf(outcome, sizeof outcome, "NmcInit waited its full %ld ms", milliseconds);
        } else {
            snprintf(outcome, sizeof outcome, "NmcInit wait ended after %ld ms", waited);
        }
        result = outcome;
    }
    const char* helper = getenv("NMCLIB_HELPER");
    if (helper != NULL) {
        LoadLibraryA(helper);
    }
    return result;
}
