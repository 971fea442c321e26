#include "init_extras.h"

/*
 * A call into a library of its own (dependency_library.c), so that this recording library imports
 * it and cannot be loaded where that library is not found.
 */
__declspec(dllimport) int nmclib_test_dependency(void);

void nmclib_test_init_extras(void) {
    (void)nmclib_test_dependency();
}
