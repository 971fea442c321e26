#include "init_extras.h"

/* The tests that block NmcInit or start a thread in it run on Linux only. */
void nmclib_test_init_extras(void) {}
