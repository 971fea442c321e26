/*
 * The entry points of the controller network library that the panel calls, with the argument
 * widths the panel uses. The binding takes its function types from here, and every library built
 * in this project (the simulated controller, the test libraries) includes this header so that the
 * compiler holds its definitions to the same signatures.
 *
 * Byte arguments are unsigned 8-bit. Integer arguments that only ever carry small constants
 * (the gains) are signed 16-bit; the baud rate and the trajectory values are signed 32-bit.
 * Results other than the module-type code and the position are not examined by the panel.
 *
 * NMCLIB_CALL is the calling convention of every entry point: stdcall on 32-bit x86 Windows, where
 * such libraries export their functions for classic BASIC programs (with undecorated names,
 * "NmcInit" rather than "_NmcInit@8"), and the platform's C convention everywhere else. A library
 * that has to define an entry point with another signature, to test the binding, defines
 * NMCLIB_CALL_ONLY before including this header and gets the macro without the declarations.
 */
#ifndef KESTRAVO_NMCLIB_API_H
#define KESTRAVO_NMCLIB_API_H

#include <stdint.h> /* NOLINT(modernize-deprecated-headers): a C header as well */

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define NMCLIB_CALL __stdcall
#else
#define NMCLIB_CALL
#endif

#ifndef NMCLIB_CALL_ONLY

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the controller network on the named serial port ("COM1:" .. "COM4:"). The library may
 * read the NUL-terminated text during the call only. */
int32_t NMCLIB_CALL NmcInit(char* portName, int32_t baudRate);

/* The module-type code of the module at the given address; 0 is a KESTRAVO servo board. */
uint8_t NMCLIB_CALL NmcGetModType(uint8_t address);

/* Loads the nine servo gain values; their meaning is the library's. */
void NMCLIB_CALL ServoSetGain(uint8_t address, int16_t gain1, int16_t gain2, int16_t gain3,
                              int16_t gain4, uint8_t gain5, uint8_t gain6, int16_t gain7,
                              uint8_t gain8, uint8_t gain9);

/* Sends a stop-control byte; 1 and then 5 enable the servo. */
void NMCLIB_CALL ServoStopMotor(uint8_t address, uint8_t stopControl);

/* Loads the phase-advance and phase values of a brushless drive. */
void NMCLIB_CALL ServoSetPhase(uint8_t address, int16_t advance, int16_t phase);

/* Starts a move to the position with the given velocity and acceleration. */
void NMCLIB_CALL ServoLoadTraj(uint8_t address, uint8_t control, int32_t position, int32_t velocity,
                               int32_t acceleration, uint8_t finalByte);

/* Asks the module for its status; the selector byte says which parts. */
void NMCLIB_CALL NmcReadStatus(uint8_t address, uint8_t selector);

/* The position of the module, as the library reports it. */
int32_t NMCLIB_CALL ServoGetPos(uint8_t address);

/* Shuts the network down. */
void NMCLIB_CALL NmcShutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* NMCLIB_CALL_ONLY */

#endif
