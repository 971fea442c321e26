#include "init_extras.h"

#include <pthread.h>
#include <stdlib.h>
#include <time.h>

/* A plain mutex: locked again by the thread that holds it, it waits for ever, as the lock of a
 * library that serialises its calls does. */
static pthread_mutex_t g_call_lock = PTHREAD_MUTEX_INITIALIZER;
static _Thread_local int g_own_thread = 0;

void nmclib_test_sleep_ms(long milliseconds) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

void nmclib_test_lock(void) {
    pthread_mutex_lock(&g_call_lock);
}

void nmclib_test_unlock(void) {
    pthread_mutex_unlock(&g_call_lock);
}

static void* exiting(void* status) {
    g_own_thread = 1;
    nmclib_test_sleep_ms(200);
    nmclib_test_record("the library's thread calls exit(%d)", (int)(size_t)status);
    exit((int)(size_t)status);
}

void nmclib_test_start_exit_thread(int status) {
    pthread_t id;
    if (pthread_create(&id, NULL, exiting, (void*)(size_t)status) == 0) {
        pthread_detach(id);
    }
}

int nmclib_test_on_own_thread(void) {
    return g_own_thread;
}

/* No message queue on this platform: the call just waits. */
void nmclib_test_pump_messages_ms(long milliseconds) {
    nmclib_test_sleep_ms(milliseconds);
}

void nmclib_test_own_box(const char* call) {
    (void)call;
}
