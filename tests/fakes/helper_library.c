/*
 * A library that the recording library loads itself by its bare name (NMCLIB_HELPER): being
 * loaded appends "helper loaded" to the file named by NMCLIB_RECORD, so a test can tell whether,
 * and from which of the folders that hold a copy, it was found.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    const char* path = getenv("NMCLIB_RECORD");
    if (reason == DLL_PROCESS_ATTACH && path != NULL && *path != '\0') {
        FILE* file = fopen(path, "a");
        if (file != NULL) {
            fputs("helper loaded\n", file);
            fclose(file);
        }
    }
    return TRUE;
}
