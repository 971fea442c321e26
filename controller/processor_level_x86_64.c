/* The x86-64 level of this processor as the C library's loader sees it, in C: the C library's
 * header for its processor features declares them for C compilers only. */
#include <sys/platform/x86.h>

int nmc_usable_x86_64_level(void);

/* The highest level of the x86-64 processor supplement (2, 3 or 4) whose features are all usable,
 * as glibc tests them for its glibc-hwcaps folders, after GLIBC_TUNABLES took features away; 1
 * below x86-64-v2. */
int nmc_usable_x86_64_level(void) {
    if (!(CPU_FEATURE_ACTIVE(CMPXCHG16B) && CPU_FEATURE_ACTIVE(LAHF64_SAHF64) &&
          CPU_FEATURE_ACTIVE(POPCNT) && CPU_FEATURE_ACTIVE(SSE3) && CPU_FEATURE_ACTIVE(SSE4_1) &&
          CPU_FEATURE_ACTIVE(SSE4_2) && CPU_FEATURE_ACTIVE(SSSE3))) {
        return 1;
    }
    if (!(CPU_FEATURE_ACTIVE(AVX) && CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) &&
          CPU_FEATURE_ACTIVE(BMI2) && CPU_FEATURE_ACTIVE(F16C) && CPU_FEATURE_ACTIVE(FMA) &&
          CPU_FEATURE_ACTIVE(LZCNT) && CPU_FEATURE_ACTIVE(MOVBE) && CPU_FEATURE_ACTIVE(OSXSAVE))) {
        return 2;
    }
    if (!(CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) &&
          CPU_FEATURE_ACTIVE(AVX512CD) && CPU_FEATURE_ACTIVE(AVX512DQ) &&
          CPU_FEATURE_ACTIVE(AVX512VL))) {
        return 3;
    }
    return 4;
}
