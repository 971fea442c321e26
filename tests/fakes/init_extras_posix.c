#include "init_extras.h"

#include <dlfcn.h>

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void sleep_ms(long milliseconds) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

/* With NMCLIB_CHILD_RECORD set, the thread forks a child that execs "sleep 600", once, as a
 * library starts a helper of its own, and writes the child's process id into that file. */
static void start_child(void) {
    static int started = 0;
    const char* path = getenv("NMCLIB_CHILD_RECORD");
    if (path == NULL || started) {
        return;
    }
    started = 1;
    const pid_t child = fork();
    if (child == 0) {
        execlp("sleep", "sleep", "600", (char*)NULL);
        _exit(127);
    }
    FILE* file = fopen(path, "w");
    if (file != NULL) {
        fprintf(file, "%ld\n", (long)child);
        fclose(file);
    }
}

static void* reader(void* unused) {
    (void)unused;
    sleep_ms(100);
    start_child();
    for (;;) {
        sleep_ms(1);
    }
    return NULL;
}

static void start_reader(void) {
    pthread_t id;
    if (pthread_create(&id, NULL, reader, NULL) == 0) {
        pthread_detach(id);
    }
}

static long elapsed_ms(const struct timespec* start) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start->tv_sec) * 1000L + (now.tv_nsec - start->tv_nsec) / 1000000L;
}

/* Waits as a serial library waits for an answer: poll with a time-out, which a signal handler
 * that runs meanwhile interrupts with EINTR, SA_RESTART or not. */
static const char* wait_with_time_out(long milliseconds) {
    static char outcome[96];
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int result = poll(NULL, 0, (int)milliseconds);
    const int error = errno;
    const long waited = elapsed_ms(&start);
    if (result == 0 && waited >= milliseconds) {
        snprintf(outcome, sizeof outcome, "NmcInit waited its full %ld ms", milliseconds);
    } else {
        snprintf(outcome, sizeof outcome, "NmcInit wait ended after %ld ms: %s", waited,
                 result < 0 ? strerror(error) : "early");
    }
    return outcome;
}

const char* nmclib_test_init_extras(void) {
    const char* outcome = NULL;
    const char* delay = getenv("NMCLIB_INIT_DELAY_MS");
    if (delay != NULL) {
        outcome = wait_with_time_out(strtol(delay, NULL, 10));
    }
    const char* thread = getenv("NMCLIB_START_THREAD");
    if (thread != NULL && strcmp(thread, "1") == 0) {
        start_reader();
    }
    return outcome;
}

/* Each copy that the loader loads runs this once: it appends its own file to the file named by
 * NMCLIB_LOAD_RECORD, so that a test can tell how many copies were loaded, and which. */
static const char in_this_copy = 0;

/* NMCLIB_CONSTRUCTOR_THREAD=1 starts the thread when the library is loaded: loaded by
 * LD_PRELOAD, before the program's main runs. */
__attribute__((constructor)) static void start_thread_at_load(void) {
    const char* thread = getenv("NMCLIB_CONSTRUCTOR_THREAD");
    if (thread != NULL && strcmp(thread, "1") == 0) {
        start_reader();
    }
}

__attribute__((constructor)) static void record_load(void) {
    const char* path = getenv("NMCLIB_LOAD_RECORD");
    Dl_info info;
    if (path == NULL || *path == '\0' || dladdr(&in_this_copy, &info) == 0) {
        return;
    }
    FILE* file = fopen(path, "a");
    if (file != NULL) {
        fprintf(file, "%s\n", info.dli_fname);
        fclose(file);
    }
}
