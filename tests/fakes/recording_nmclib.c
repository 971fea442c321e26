/*
 * A controller library for tests. Every call appends one line with its name and arguments to the
 * file named by NMCLIB_RECORD, e.g. "ServoStopMotor 1 5". NMCLIB_MODULE_TYPE and NMCLIB_POSITION
 * set the two results the panel reads (default 0). It overwrites the port name it is given, to
 * show that the caller's text does not depend on what the library does with its copy. NmcInit can
 * also wait for a while, recording how the wait ended, start a thread of its own or load a helper
 * library (init_extras.h). Every call can also be held until a test releases it, call exit(), start a thread that
 * calls exit(), or hold a lock of its own (nmclib_test_call_begins below), when built with
 * NMCLIB_CALL_EXTRAS and the platform's call_extras source.
 *
 * Built once whole, and once per entry point with OMIT_<name> defined to leave that one out
 * (nmclib_library's LACKING in tests/CMakeLists.txt, which also checks that the library built lacks
 * only that one). Every entry point of nmclib_entry_points.h is defined here, inside its own
 * #ifndef OMIT_<name>.
 */
#include "init_extras.h"
#include "nmclib_api.h"

#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

void nmclib_test_record(const char* format, ...) {
    const char* path = getenv("NMCLIB_RECORD");
    if (path == NULL || *path == '\0') {
        return;
    }
    FILE* file = fopen(path, "a");
    if (file == NULL) {
        return;
    }
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fputc('\n', file);
    fclose(file);
}

static long long setting(const char* name) {
    const char* value = getenv(name);
    return value != NULL ? strtoll(value, NULL, 10) : 0;
}

#ifdef NMCLIB_CALL_EXTRAS

/* The text after "NAME:" in a NAME:TEXT setting when NAME is the call's ("" after a bare NAME);
 * NULL if it is not set for the call. */
static const char* setting_text_for(const char* variable, const char* call) {
    const char* text = getenv(variable);
    const size_t length = strlen(call);
    if (text == NULL || strncmp(text, call, length) != 0 ||
        (text[length] != ':' && text[length] != '\0')) {
        return NULL;
    }
    return text[length] == ':' ? text + length + 1 : text + length;
}

/* The value of a NAME:VALUE setting when NAME is the call's; 0 if it is not set for the call. */
static int setting_for(const char* variable, const char* call, long* value) {
    const char* text = setting_text_for(variable, call);
    if (text == NULL) {
        return 0;
    }
    *value = strtol(text, NULL, 10);
    return 1;
}

/* Holds the call until the file at release exists, so that a test ends the call when the input
 * that it makes during the call has arrived, however long that takes on a loaded machine. Looks
 * every 10 ms, sleeping or handling the thread's messages meanwhile, and records the first input
 * that reaches the thread's message queue during the hold, where the platform has one. Gives up
 * after NMCLIB_HOLD_LIMIT_S seconds (default 300, the longest time limit of the tests that hold
 * a call) and records that, so that the test fails by that line instead of hanging. */
static void hold_until_released(const char* name, const char* release, int handle_messages) {
    const long limit = setting("NMCLIB_HOLD_LIMIT_S") > 0 ? (long)setting("NMCLIB_HOLD_LIMIT_S") : 300;
    const time_t give_up = time(NULL) + limit;
    int input_recorded = 0;
    for (;;) {
        FILE* file = fopen(release, "r");
        if (file != NULL) {
            fclose(file);
            nmclib_test_record("%s released", name);
            return;
        }
        if (time(NULL) >= give_up) {
            nmclib_test_record("%s was not released within %ld s", name, limit);
            return;
        }
        int input = 0;
        if (handle_messages) {
            input = nmclib_test_pump_messages_ms(10);
        } else {
            nmclib_test_sleep_ms(10);
            input = nmclib_test_input_waiting();
        }
        if (input && !input_recorded) {
            nmclib_test_record("%s: input arrived during the call", name);
            input_recorded = 1;
        }
    }
}

/* The call in progress, for the record of a call that comes during it. */
static const char* volatile g_current_call = NULL;

void nmclib_test_call_begins(const char* name) {
    if (nmclib_test_on_own_thread()) {
        nmclib_test_record("%s called from the library's own thread", name);
    }
    const char* current = g_current_call;
    if (current != NULL) {
        nmclib_test_record("%s entered during %s", name, current);
    }
    const char* lock = getenv("NMCLIB_LOCK");
    if (lock != NULL && strcmp(lock, "1") == 0) {
        nmclib_test_lock();
    }
    g_current_call = name;
    long value = 0;
    const char* release = setting_text_for("NMCLIB_HOLD_CALL", name);
    if (release != NULL) {
        hold_until_released(name, release, 0);
    }
    release = setting_text_for("NMCLIB_PUMP_UNTIL", name);
    if (release != NULL) {
        hold_until_released(name, release, 1);
    }
    if (setting_for("NMCLIB_PUMP_MS", name, &value)) {
        nmclib_test_pump_messages_ms(value);
        nmclib_test_record("%s handled messages for %ld ms", name, value);
    }
    if (setting_for("NMCLIB_OWN_BOX", name, &value)) {
        nmclib_test_own_box(name);
    }
    if (setting_for("NMCLIB_EXIT_IN", name, &value)) {
        nmclib_test_record("%s calls exit(%ld)", name, value);
        exit((int)value);
    }
    if (setting_for("NMCLIB_EXIT_FROM_THREAD", name, &value)) {
        nmclib_test_start_exit_thread((int)value);
        nmclib_test_sleep_ms(3000);
    }
}

void nmclib_test_call_ends(void) {
    g_current_call = NULL;
    const char* lock = getenv("NMCLIB_LOCK");
    if (lock != NULL && strcmp(lock, "1") == 0) {
        nmclib_test_unlock();
    }
}

#else

/* Built without the platform's part (call_extras_*.c), as the loader's test libraries are: every
 * call just returns. */
void nmclib_test_call_begins(const char* name) {
    (void)name;
}

void nmclib_test_call_ends(void) {}

#endif

#ifndef OMIT_NmcInit
int32_t NMCLIB_CALL NmcInit(char* portName, int32_t baudRate) {
    nmclib_test_record("NmcInit %s %" PRId32, portName, baudRate);
    nmclib_test_call_begins("NmcInit");
    memset(portName, 'X', strlen(portName));
    const char* outcome = nmclib_test_init_extras();
    if (outcome != NULL) {
        nmclib_test_record("%s", outcome);
    }
    nmclib_test_call_ends();
    return 0;
}
#endif

#ifndef OMIT_NmcGetModType
uint8_t NMCLIB_CALL NmcGetModType(uint8_t address) {
    nmclib_test_record("NmcGetModType %u", (unsigned)address);
    nmclib_test_call_begins("NmcGetModType");
    nmclib_test_call_ends();
    return (uint8_t)setting("NMCLIB_MODULE_TYPE");
}
#endif

#ifndef OMIT_ServoSetGain
void NMCLIB_CALL ServoSetGain(uint8_t address, int16_t gain1, int16_t gain2, int16_t gain3,
                              int16_t gain4, uint8_t gain5, uint8_t gain6, int16_t gain7,
                              uint8_t gain8, uint8_t gain9) {
    nmclib_test_record("ServoSetGain %u %d %d %d %d %u %u %d %u %u", (unsigned)address, gain1, gain2, gain3,
           gain4, (unsigned)gain5, (unsigned)gain6, gain7, (unsigned)gain8, (unsigned)gain9);
    nmclib_test_call_begins("ServoSetGain");
#ifdef NMCLIB_STATE_AT_LATER_CALL
    nmclib_test_build_later_state();
#endif
    nmclib_test_call_ends();
}
#endif

#ifndef OMIT_ServoStopMotor
void NMCLIB_CALL ServoStopMotor(uint8_t address, uint8_t stopControl) {
    nmclib_test_record("ServoStopMotor %u %u", (unsigned)address, (unsigned)stopControl);
    nmclib_test_call_begins("ServoStopMotor");
    nmclib_test_call_ends();
}
#endif

#ifndef OMIT_ServoSetPhase
void NMCLIB_CALL ServoSetPhase(uint8_t address, int16_t advance, int16_t phase) {
    nmclib_test_record("ServoSetPhase %u %d %d", (unsigned)address, advance, phase);
    nmclib_test_call_begins("ServoSetPhase");
    nmclib_test_call_ends();
}
#endif

#ifndef OMIT_ServoLoadTraj
void NMCLIB_CALL ServoLoadTraj(uint8_t address, uint8_t control, int32_t position, int32_t velocity,
                               int32_t acceleration, uint8_t finalByte) {
    nmclib_test_record("ServoLoadTraj %u %u %" PRId32 " %" PRId32 " %" PRId32 " %u", (unsigned)address,
           (unsigned)control, position, velocity, acceleration, (unsigned)finalByte);
    nmclib_test_call_begins("ServoLoadTraj");
    nmclib_test_call_ends();
}
#endif

#ifndef OMIT_NmcReadStatus
void NMCLIB_CALL NmcReadStatus(uint8_t address, uint8_t selector) {
    nmclib_test_record("NmcReadStatus %u %u", (unsigned)address, (unsigned)selector);
    nmclib_test_call_begins("NmcReadStatus");
    nmclib_test_call_ends();
}
#endif

#ifndef OMIT_ServoGetPos
int32_t NMCLIB_CALL ServoGetPos(uint8_t address) {
    nmclib_test_record("ServoGetPos %u", (unsigned)address);
    nmclib_test_call_begins("ServoGetPos");
    nmclib_test_call_ends();
    return (int32_t)setting("NMCLIB_POSITION");
}
#endif

#ifndef OMIT_NmcShutdown
void NMCLIB_CALL NmcShutdown(void) {
    nmclib_test_record("NmcShutdown");
    nmclib_test_call_begins("NmcShutdown");
    nmclib_test_call_ends();
}
#endif
