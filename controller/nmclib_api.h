/*
 * The C declarations of the entry points of the controller network library that the panel calls,
 * with the argument widths the panel uses, made from the one list in nmclib_entry_points.h. The
 * binding takes its function types from here, and every library built in this project (the
 * simulated controller, the test libraries) includes this header so that the compiler holds its
 * definitions to the same signatures; nmclib_library() in cmake/NmclibLibrary.cmake then fails the
 * build of a library that does not export every one of them.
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

#include "nmclib_entry_points.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NMCLIB_DECLARE(result, name, parameters, arguments) result NMCLIB_CALL name parameters;
NMCLIB_ENTRY_POINTS(NMCLIB_DECLARE, char*)
#undef NMCLIB_DECLARE

#ifdef __cplusplus
}
#endif

#endif /* NMCLIB_CALL_ONLY */

#endif
