/*
 * The installation's Uninstall.exe, which the uninstall entry runs. An NSIS uninstaller run from
 * its folder starts a copy of itself in the temporary folder and ends at once with status 0, before
 * any of its own code runs, so that a caller never learns whether it removed anything; and while an
 * NSIS program runs it keeps its own file open, so that it could not be moved out of the folder that
 * is being removed. This program runs the uninstaller (uninstall.dat beside it) from a copy in a
 * temporary folder of its own in this folder's place (_?=, which a caller's own _?= cannot change),
 * waits for it and ends with its status: 0 when the panel was removed, 1 when the operator
 * cancelled, 2 when it refused, 32 when a program of the installation is running. The uninstaller
 * moves this program's file, which Windows does not delete while it runs, into that temporary
 * folder; both go at the next restart.
 */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

#define UNINSTALLER L"uninstall.dat"
#define MOVED L"waiting-Uninstall.exe"
#define LONGEST 32768

static wchar_t self[LONGEST];
static wchar_t arguments[LONGEST];
static wchar_t command[3 * LONGEST];

/* Whether the arguments hold /S, the uninstaller's silent switch (in any letter case). */
static int silent(const wchar_t* text) {
    for (const wchar_t* at = text; (at = wcschr(at, L'/')) != NULL; ++at) {
        if ((at[1] == L'S' || at[1] == L's') && (at[2] == L'\0' || at[2] == L' ') &&
            (at == text || at[-1] == L' ')) {
            return 1;
        }
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    (void)instance;
    (void)previous;
    (void)line;
    (void)show;
    const DWORD length = GetModuleFileNameW(NULL, self, LONGEST);
    if (length == 0 || length >= LONGEST) {
        return 2;
    }
    wchar_t* slash = wcsrchr(self, L'\\');
    if (slash == NULL) {
        return 2;
    }
    wchar_t folder[LONGEST];
    wcsncpy(folder, self, (size_t)(slash - self));
    folder[slash - self] = L'\0';

    /* The arguments after the program's name, without a _?= and what follows it. */
    const wchar_t* rest = GetCommandLineW();
    if (*rest == L'"') {
        rest = wcschr(rest + 1, L'"');
        rest = rest == NULL ? L"" : rest + 1;
    } else {
        while (*rest != L'\0' && *rest != L' ' && *rest != L'\t') {
            ++rest;
        }
    }
    while (*rest == L' ' || *rest == L'\t') {
        ++rest;
    }
    wcsncpy(arguments, rest, LONGEST - 1);
    wchar_t* given = wcsstr(arguments, L"_?=");
    if (given != NULL) {
        *given = L'\0';
    }
    for (size_t end = wcslen(arguments); end > 0 && arguments[end - 1] == L' '; --end) {
        arguments[end - 1] = L'\0';
    }

    wchar_t uninstaller[LONGEST];
    _snwprintf(uninstaller, LONGEST, L"%ls\\%ls", folder, UNINSTALLER);
    uninstaller[LONGEST - 1] = L'\0';
    if (GetFileAttributesW(uninstaller) == INVALID_FILE_ATTRIBUTES) {
        if (!silent(arguments)) {
            wchar_t text[LONGEST];
            _snwprintf(text, LONGEST,
                       L"%ls holds no installation of Kestravo Example: its uninstaller, %ls, is not "
                       L"there. Nothing was removed.",
                       folder, UNINSTALLER);
            text[LONGEST - 1] = L'\0';
            MessageBoxW(NULL, text, L"Kestravo Example Uninstall", MB_OK | MB_ICONSTOP);
        }
        return 2;
    }

    wchar_t temporary[MAX_PATH + 1];
    const DWORD temporaryLength = GetTempPathW(MAX_PATH + 1, temporary);
    if (temporaryLength == 0 || temporaryLength > MAX_PATH) {
        return 2;
    }
    wchar_t work[LONGEST];
    for (unsigned attempt = 0;; ++attempt) {
        _snwprintf(work, LONGEST, L"%lskestravo-uninstall-%lu-%u", temporary,
                   (unsigned long)GetCurrentProcessId(), attempt);
        work[LONGEST - 1] = L'\0';
        if (CreateDirectoryW(work, NULL)) {
            break;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100) {
            return 2;
        }
    }
    wchar_t copy[LONGEST];
    _snwprintf(copy, LONGEST, L"%ls\\Uninstall.exe", work);
    copy[LONGEST - 1] = L'\0';
    if (!CopyFileW(uninstaller, copy, TRUE)) {
        RemoveDirectoryW(work);
        return 2;
    }

    _snwprintf(command, 3 * LONGEST, L"\"%ls\" %ls%ls_?=%ls", copy, arguments,
               arguments[0] == L'\0' ? L"" : L" ", folder);
    command[3 * LONGEST - 1] = L'\0';
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    DWORD status = 2;
    if (CreateProcessW(copy, command, NULL, NULL, FALSE, 0, NULL, work, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        if (!GetExitCodeProcess(process.hProcess, &status)) {
            status = 2;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    /* The copy, and the folder once empty; this program's own file, if the uninstaller moved it
     * there, and then the folder, at the next restart. */
    for (int attempt = 0; attempt < 50 && !DeleteFileW(copy); ++attempt) {
        Sleep(100);
    }
    if (!RemoveDirectoryW(work)) {
        wchar_t moved[LONGEST];
        _snwprintf(moved, LONGEST, L"%ls\\%ls", work, MOVED);
        moved[LONGEST - 1] = L'\0';
        MoveFileExW(moved, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExW(work, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return (int)status;
}
