#include "init_extras.h"

#include <stddef.h>

/* The tests that make NmcInit wait or start a thread in it run on Linux only. */
const char* nmclib_test_init_extras(void) {
    return NULL;
}
