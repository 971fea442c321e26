/*
 * The entry points of the controller network library that the panel calls, written once.
 * NMCLIB_ENTRY_POINTS(X, TEXT) expands X(result, name, parameters, arguments) for each of them:
 * the result type, the exported name, the parameter list in parentheses and the parameters' names
 * in parentheses. TEXT is the type of the port name: char* in the C declarations, std::string_view
 * in the binding's interface, which hands the library a copy of its own.
 *
 * Everything that names the entry points is made from this list: the C declarations
 * (nmclib_api.h), the binding's interface, its calls and its table of looked-up addresses
 * (controller_library.h), the in-process recording library for tests, the tests' list of entry
 * points and the check that every library built in this project exports all of them
 * (cmake/NmclibEntryPoints.cmake reads the names from the X(...) lines below, as the
 * preprocessor does: "X (" too, and a name on the line after the result type).
 */
#ifndef KESTRAVO_NMCLIB_ENTRY_POINTS_H
#define KESTRAVO_NMCLIB_ENTRY_POINTS_H

/* clang-format off */
#define NMCLIB_ENTRY_POINTS(X, TEXT)                                                               \
    /* Opens the controller network on the named serial port ("COM1:" .. "COM4:"). The library  \
     * may read the NUL-terminated text during the call only. */                                \
    X(int32_t, NmcInit, (TEXT portName, int32_t baudRate), (portName, baudRate))                  \
    /* The module-type code of the module at the given address; 0 is a KESTRAVO servo board. */ \
    X(uint8_t, NmcGetModType, (uint8_t address), (address))                                       \
    /* Loads the nine servo gain values; their meaning is the library's. */                      \
    X(void, ServoSetGain,                                                                          \
      (uint8_t address, int16_t gain1, int16_t gain2, int16_t gain3, int16_t gain4,               \
       uint8_t gain5, uint8_t gain6, int16_t gain7, uint8_t gain8, uint8_t gain9),                \
      (address, gain1, gain2, gain3, gain4, gain5, gain6, gain7, gain8, gain9))                   \
    /* Sends a stop-control byte; 1 and then 5 enable the servo. */                              \
    X(void, ServoStopMotor, (uint8_t address, uint8_t stopControl), (address, stopControl))       \
    /* Loads the phase-advance and phase values of a brushless drive. */                         \
    X(void, ServoSetPhase, (uint8_t address, int16_t advance, int16_t phase),                     \
      (address, advance, phase))                                                                   \
    /* Starts a move to the position with the given velocity and acceleration. */                \
    X(void, ServoLoadTraj,                                                                         \
      (uint8_t address, uint8_t control, int32_t position, int32_t velocity,                      \
       int32_t acceleration, uint8_t finalByte),                                                  \
      (address, control, position, velocity, acceleration, finalByte))                            \
    /* Asks the module for its status; the selector byte says which parts. */                    \
    X(void, NmcReadStatus, (uint8_t address, uint8_t selector), (address, selector))              \
    /* The position of the module, as the library reports it. */                                 \
    X(int32_t, ServoGetPos, (uint8_t address), (address))                                         \
    /* Shuts the network down. */                                                                 \
    X(void, NmcShutdown, (void), ())
/* clang-format on */

#endif
