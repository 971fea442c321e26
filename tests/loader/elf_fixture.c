/* elf_fixture OUT CLASS MACHINE
 * Writes a small library for another processor or width: an ELF file of class 32 or 64 for the
 * ELF machine number MACHINE (3 i386, 183 AArch64, 243 RISC-V), little-endian, whose dynamic
 * section names it by its file name, as ldconfig lists a library. It holds no code: the system's
 * loader reads its header only, to pass it over. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void put(unsigned char **at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        *(*at)++ = (unsigned char)(value >> (8 * i));
    }
}

int main(int argc, char *argv[]) {
    if (argc != 4 || (strcmp(argv[2], "32") != 0 && strcmp(argv[2], "64") != 0)) {
        fprintf(stderr, "usage: elf_fixture OUT 32|64 MACHINE\n");
        return 2;
    }
    const char *slash = strrchr(argv[1], '/');
    const char *name = slash != NULL ? slash + 1 : argv[1];
    const int wide = strcmp(argv[2], "64") == 0;
    const int word = wide ? 8 : 4;
    const uint64_t header = wide ? 64 : 52;
    const uint64_t segmentHeader = wide ? 56 : 32;
    const uint64_t dynamic = header + 2 * segmentHeader;
    const uint64_t strings = dynamic + (uint64_t)4 * 2 * (uint64_t)word;
    const uint64_t stringSize = 1 + strlen(name) + 1;
    const uint64_t size = strings + stringSize;
    unsigned char image[1024] = {0x7f, 'E', 'L', 'F', wide ? 2 : 1, 1, 1};
    if (size > sizeof image) {
        fprintf(stderr, "elf_fixture: name too long\n");
        return 2;
    }
    unsigned char *at = image + 16;
    put(&at, 3, 2); /* ET_DYN */
    put(&at, (uint64_t)strtoul(argv[3], NULL, 10), 2);
    put(&at, 1, 4);    /* EV_CURRENT */
    put(&at, 0, word); /* entry */
    put(&at, header, word);
    put(&at, 0, word); /* no section headers */
    put(&at, 0, 4);    /* flags */
    put(&at, header, 2);
    put(&at, segmentHeader, 2);
    put(&at, 2, 2);
    put(&at, wide ? 64 : 40, 2);
    put(&at, 0, 2);
    put(&at, 0, 2);
    /* PT_LOAD of the whole file at address 0, then PT_DYNAMIC. */
    const uint64_t segments[2][4] = {{1, 0, size, 4}, {2, dynamic, strings - dynamic, 6}};
    for (int i = 0; i < 2; ++i) {
        put(&at, segments[i][0], 4);
        if (wide) {
            put(&at, segments[i][3], 4);
        }
        put(&at, segments[i][1], word);
        put(&at, segments[i][1], word);
        put(&at, segments[i][1], word);
        put(&at, segments[i][2], word);
        put(&at, segments[i][2], word);
        if (!wide) {
            put(&at, segments[i][3], 4);
        }
        put(&at, i == 0 ? 4096 : (uint64_t)word, word);
    }
    /* DT_STRTAB, DT_STRSZ, DT_SONAME, DT_NULL. */
    const uint64_t entries[4][2] = {{5, strings}, {10, stringSize}, {14, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        put(&at, entries[i][0], word);
        put(&at, entries[i][1], word);
    }
    *at++ = 0;
    memcpy(at, name, strlen(name) + 1);
    at += strlen(name) + 1;
    FILE *out = fopen(argv[1], "wb");
    if (out == NULL || fwrite(image, 1, (size_t)(at - image), out) != (size_t)(at - image) ||
        fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
