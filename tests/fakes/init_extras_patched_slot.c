#include "init_extras.h"

#include <windows.h>

#include <string.h>

/*
 * A library that, once loaded, points its own import slot of KERNEL32.dll!GetTickCount at code of
 * its own in allocated memory, which jumps on to the function, as packers and protectors do. It
 * works as any other: NmcInit calls GetTickCount through that slot.
 */
static void* thunk_to(void* target) {
    unsigned char* code =
        VirtualAlloc(NULL, 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    if (code == NULL) {
        return NULL;
    }
#ifdef _WIN64
    /* mov rax, target; jmp rax */
    code[0] = 0x48;
    code[1] = 0xb8;
    memcpy(code + 2, &target, 8);
    code[10] = 0xff;
    code[11] = 0xe0;
#else
    /* mov eax, target; jmp eax */
    code[0] = 0xb8;
    memcpy(code + 1, &target, 4);
    code[5] = 0xff;
    code[6] = 0xe0;
#endif
    FlushInstructionCache(GetCurrentProcess(), code, 16);
    return code;
}

static const int anchor = 0;

static void redirect_own_slot(const char* dll, const char* function) {
    HMODULE self = NULL;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCWSTR)(const void*)&anchor, &self)) {
        return;
    }
    unsigned char* base = (unsigned char*)self;
    const IMAGE_NT_HEADERS* headers =
        (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY* imports =
        &headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (const IMAGE_IMPORT_DESCRIPTOR* d =
             (const IMAGE_IMPORT_DESCRIPTOR*)(base + imports->VirtualAddress);
         d->Name != 0; ++d) {
        if (_stricmp((const char*)(base + d->Name), dll) != 0 || d->OriginalFirstThunk == 0) {
            continue;
        }
        const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        for (size_t i = 0; names[i].u1.AddressOfData != 0; ++i) {
            if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) {
                continue;
            }
            const IMAGE_IMPORT_BY_NAME* name =
                (const IMAGE_IMPORT_BY_NAME*)(base + names[i].u1.AddressOfData);
            if (strcmp((const char*)name->Name, function) != 0) {
                continue;
            }
            void* code = thunk_to((void*)slots[i].u1.Function);
            DWORD protection = 0;
            if (code != NULL &&
                VirtualProtect(&slots[i], sizeof slots[i], PAGE_READWRITE, &protection)) {
                slots[i].u1.Function = (ULONG_PTR)code;
                VirtualProtect(&slots[i], sizeof slots[i], protection, &protection);
            }
        }
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        redirect_own_slot("KERNEL32.dll", "GetTickCount");
    }
    return TRUE;
}

const char* nmclib_test_init_extras(void) {
    /* Through the redirected slot: the function answers as ever. */
    return GetTickCount() == 0 && GetTickCount() == 0 ? "GetTickCount answered 0 twice" : NULL;
}
