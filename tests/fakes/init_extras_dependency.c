#include "init_extras.h"

#include <stddef.h>

/*
 * A call into a library of its own (dependency_library.c), so that this recording library imports
 * it and cannot be loaded where that library is not found.
 */
__declspec(dllimport) int nmclib_test_dependency(void);

const char* nmclib_test_init_extras(void) {
    (void)nmclib_test_dependency();
    return NULL;
}
