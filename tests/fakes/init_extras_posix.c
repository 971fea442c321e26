#include "init_extras.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void sleep_ms(long milliseconds) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

static void* reader(void* unused) {
    (void)unused;
    for (;;) {
        sleep_ms(1);
    }
    return NULL;
}

void nmclib_test_init_extras(void) {
    const char* delay = getenv("NMCLIB_INIT_DELAY_MS");
    if (delay != NULL) {
        sleep_ms(strtol(delay, NULL, 10));
    }
    const char* thread = getenv("NMCLIB_START_THREAD");
    if (thread != NULL && strcmp(thread, "1") == 0) {
        pthread_t id;
        if (pthread_create(&id, NULL, reader, NULL) == 0) {
            pthread_detach(id);
        }
    }
}
