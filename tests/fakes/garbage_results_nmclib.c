/*
 * A controller library whose two read results are wider than their declarations: the bits that
 * count are right, and everything above them is garbage. The binding must read the module-type
 * code as its low 8 bits and the position as its low 32 bits. It defines only these two entry
 * points, with signatures of its own, so it takes the calling convention without the declarations.
 */
#define NMCLIB_CALL_ONLY
#include "nmclib_api.h"

/* Module type 7 in the low byte. */
uint32_t NMCLIB_CALL NmcGetModType(uint8_t address) {
    return 0xA5C3E700u | (uint32_t)(address + 6u);
}

/* The most negative 32-bit position in the low half. */
int64_t NMCLIB_CALL ServoGetPos(uint8_t address) {
    return (int64_t)0x5A5A5A5A80000000ull + (int64_t)(address - 1u);
}
