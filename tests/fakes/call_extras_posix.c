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

/* The status for the thread's exit(), set before the thread starts. */
static int g_exit_status = 0;

static void* exiting(void* unused) {
    (void)unused;
    g_own_thread = 1;
    nmclib_test_sleep_ms(200);
    nmclib_test_record("the library's thread calls exit(%d)", g_exit_status);
    exit(g_exit_status);
}

void nmclib_test_start_exit_thread(int status) {
    g_exit_status = status;
    pthread_t id;
    if (pthread_create(&id, NULL, exiting, NULL) == 0) {
        pthread_detach(id);
    }
}

int nmclib_test_on_own_thread(void) {
    return g_own_thread;
}

/* No message queue on this platform: the call just waits, and no input is ever seen. */
int nmclib_test_pump_messages_ms(long milliseconds) {
    nmclib_test_sleep_ms(milliseconds);
    return 0;
}

int nmclib_test_input_waiting(void) {
    return 0;
}

void nmclib_test_own_box(const char* call) {
    (void)call;
}
