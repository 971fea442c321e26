#include "init_extras.h"

#include <stddef.h>

/*
 * A call of a function that the import library of dep.dll offers (dependency_library.c built with
 * WITH_LATER_FUNCTION), so that this recording library cannot be loaded beside a dep.dll without
 * it.
 */
__declspec(dllimport) int nmclib_test_later_function(void);

const char* nmclib_test_init_extras(void) {
    (void)nmclib_test_later_function();
    return NULL;
}
