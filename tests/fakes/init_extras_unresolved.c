#include "init_extras.h"

#include <stddef.h>

/*
 * A call of a function that no library provides: the library links, since a shared library may
 * leave functions to be found at load time, and a loader that binds every function at once refuses
 * it. Without that it would load, and the call would end the process.
 */
int nmclib_test_provided_by_nobody(void);

const char* nmclib_test_init_extras(void) {
    (void)nmclib_test_provided_by_nobody();
    return NULL;
}
