#include "init_extras.h"

#include <windows.h>

#include <stdlib.h>

/*
 * NMCLIB_HELPER names a library that NmcInit loads itself by that name, as a maker's library
 * loads helpers of its own; the tests that block NmcInit or start a thread in it run on Linux
 * only.
 */
const char* nmclib_test_init_extras(void) {
    const char* helper = getenv("NMCLIB_HELPER");
    if (helper != NULL) {
        LoadLibraryA(helper);
    }
    return NULL;
}
