/*
 * A controller library for tests. Every call appends one line with its name and arguments to the
 * file named by NMCLIB_RECORD, e.g. "ServoStopMotor 1 5". NMCLIB_MODULE_TYPE and NMCLIB_POSITION
 * set the two results the panel reads (default 0). It overwrites the port name it is given, to
 * show that the caller's text does not depend on what the library does with its copy. NmcInit can
 * also wait for a while, recording how the wait ended, start a thread of its own or load a helper
 * library (init_extras.h).
 *
 * Built once whole, and once per entry point with OMIT_<name> defined to leave that one out.
 */
#include "init_extras.h"
#include "nmclib_api.h"

#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void record(const char* format, ...) {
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

#ifndef OMIT_NmcInit
int32_t NMCLIB_CALL NmcInit(char* portName, int32_t baudRate) {
    record("NmcInit %s %" PRId32, portName, baudRate);
    memset(portName, 'X', strlen(portName));
    const char* outcome = nmclib_test_init_extras();
    if (outcome != NULL) {
        record("%s", outcome);
    }
    return 0;
}
#endif

#ifndef OMIT_NmcGetModType
uint8_t NMCLIB_CALL NmcGetModType(uint8_t address) {
    record("NmcGetModType %u", (unsigned)address);
    return (uint8_t)setting("NMCLIB_MODULE_TYPE");
}
#endif

#ifndef OMIT_ServoSetGain
void NMCLIB_CALL ServoSetGain(uint8_t address, int16_t gain1, int16_t gain2, int16_t gain3,
                              int16_t gain4, uint8_t gain5, uint8_t gain6, int16_t gain7,
                              uint8_t gain8, uint8_t gain9) {
    record("ServoSetGain %u %d %d %d %d %u %u %d %u %u", (unsigned)address, gain1, gain2, gain3,
           gain4, (unsigned)gain5, (unsigned)gain6, gain7, (unsigned)gain8, (unsigned)gain9);
#ifdef NMCLIB_STATE_AT_LATER_CALL
    nmclib_test_build_later_state();
#endif
}
#endif

#ifndef OMIT_ServoStopMotor
void NMCLIB_CALL ServoStopMotor(uint8_t address, uint8_t stopControl) {
    record("ServoStopMotor %u %u", (unsigned)address, (unsigned)stopControl);
}
#endif

#ifndef OMIT_ServoSetPhase
void NMCLIB_CALL ServoSetPhase(uint8_t address, int16_t advance, int16_t phase) {
    record("ServoSetPhase %u %d %d", (unsigned)address, advance, phase);
}
#endif

#ifndef OMIT_ServoLoadTraj
void NMCLIB_CALL ServoLoadTraj(uint8_t address, uint8_t control, int32_t position, int32_t velocity,
                               int32_t acceleration, uint8_t finalByte) {
    record("ServoLoadTraj %u %u %" PRId32 " %" PRId32 " %" PRId32 " %u", (unsigned)address,
           (unsigned)control, position, velocity, acceleration, (unsigned)finalByte);
}
#endif

#ifndef OMIT_NmcReadStatus
void NMCLIB_CALL NmcReadStatus(uint8_t address, uint8_t selector) {
    record("NmcReadStatus %u %u", (unsigned)address, (unsigned)selector);
}
#endif

#ifndef OMIT_ServoGetPos
int32_t NMCLIB_CALL ServoGetPos(uint8_t address) {
    record("ServoGetPos %u", (unsigned)address);
    return (int32_t)setting("NMCLIB_POSITION");
}
#endif

#ifndef OMIT_NmcShutdown
void NMCLIB_CALL NmcShutdown(void) {
    record("NmcShutdown");
}
#endif
