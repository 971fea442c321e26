#include "init_extras.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

/* A slim reader/writer lock, which is not recursive: acquired again by the thread that holds it,
 * it waits for ever, as the lock of a library that serialises its calls does. A critical section
 * would let the same thread in again. */
static SRWLOCK g_call_lock = SRWLOCK_INIT;
static __thread int g_own_thread = 0;

void nmclib_test_sleep_ms(long milliseconds) {
    Sleep((DWORD)milliseconds);
}

void nmclib_test_lock(void) {
    AcquireSRWLockExclusive(&g_call_lock);
}

void nmclib_test_unlock(void) {
    ReleaseSRWLockExclusive(&g_call_lock);
}

static DWORD WINAPI exiting(LPVOID status) {
    g_own_thread = 1;
    Sleep(200);
    nmclib_test_record("the library's thread calls exit(%d)", (int)(INT_PTR)status);
    exit((int)(INT_PTR)status);
}

void nmclib_test_start_exit_thread(int status) {
    HANDLE thread = CreateThread(NULL, 0, exiting, (LPVOID)(INT_PTR)status, 0, NULL);
    if (thread != NULL) {
        CloseHandle(thread);
    }
}

int nmclib_test_on_own_thread(void) {
    return g_own_thread;
}

/* A key or a mouse button (a click), not a move of the pointer. */
static int is_operator_input(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST);
}

/* Handles the calling thread's messages for that long, as a library does that waits for the
 * serial line with a message loop of its own: the program's windows get their messages, the
 * session's end among them, while the call is in progress. Says whether a key or a click was
 * among them. */
int nmclib_test_pump_messages_ms(long milliseconds) {
    int input = 0;
    const ULONGLONG end = GetTickCount64() + (ULONGLONG)milliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) {
            break;
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, (DWORD)(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            input = input || is_operator_input(message.message);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return input;
}

/* Whether a key or a click waits in the calling thread's queue, left there for the program. On
 * Windows input enters the queue while the thread is busy; Wine moves the X server's input into
 * the queue only when the thread looks at its queue, which asking for the queue's state does
 * (a Wine quirk): so a call that does this, as this one does while it is held, has the input
 * queued during the call as on Windows, and the test can see that it has arrived. */
int nmclib_test_input_waiting(void) {
    return (HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEBUTTON)) & (QS_KEY | QS_MOUSEBUTTON)) != 0;
}

/* A message box of the library's own, owned by no window, which its own message loop serves; its
 * text names the call, and the record says when it has been answered. */
void nmclib_test_own_box(const char* call) {
    char text[96];
    snprintf(text, sizeof text, "The controller library is busy in %s.", call);
    MessageBoxA(NULL, text, "nmclib", MB_OK);
    nmclib_test_record("%s's own box answered", call);
}
