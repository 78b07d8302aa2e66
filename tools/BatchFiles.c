/* The batch driver's files: the input and the options file read once, and the folder the output
   goes into. */
#define _POSIX_C_SOURCE 200809L
#include "BatchFiles.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

/* Whether the name ends in the extension, in any letter case. */
static int BatchHasExtension(const char* path, const char* extension)
{
    const size_t length = strlen(path), wanted = strlen(extension);
    return length >= wanted && strcasecmp(path + length - wanted, extension) == 0;
}

/* Whether the name is that of a profile: ".icc" or ".icm" at its end, in any letter case. */
int BatchHasProfileName(const char* path)
{
    return BatchHasExtension(path, ".icc") || BatchHasExtension(path, ".icm");
}

/* An ICC profile carries its file signature 'acsp' at byte 36 of its header. */
int BatchIsProfileHeader(const unsigned char* header, long size)
{
    return size >= 40 && memcmp(header + 36, "acsp", 4) == 0;
}

/* The signature at the offset of the header as text, trailing blanks dropped. */
void BatchSignatureText(const unsigned char* header, size_t offset, char text[5])
{
    memcpy(text, header + offset, 4);
    text[4] = '\0';
    for (int i = 3; i >= 0 && text[i] == ' '; --i)
        text[i] = '\0';
    for (int i = 0; text[i]; ++i)
        if (!isprint((unsigned char)text[i]))
            text[i] = '?';
}

/* Only a CMYK profile describes a CMYK printing condition. Otherwise the text names the profile's
   class and colour space, and the answer is 0. */
int BatchIsCMYKReference(const unsigned char* header, char* reason, size_t size)
{
    static const char* const kClasses[][2] = {
        {"scnr", "an input profile"},         {"mntr", "a display profile"}, {"prtr", "a printer profile"},
        {"link", "a device link"},            {"abst", "an abstract profile"},
        {"spac", "a colour-space profile"},   {"nmcl", "a named-colour profile"},
    };
    char space[5], kind[5];
    BatchSignatureText(header, 16, space);
    if (strcmp(space, "CMYK") == 0)
        return 1;
    BatchSignatureText(header, 12, kind);
    const char* words = NULL;
    for (size_t i = 0; i < sizeof kClasses / sizeof kClasses[0]; ++i)
        if (strcmp(kind, kClasses[i][0]) == 0)
            words = kClasses[i][1];
    char unknown[40];
    if (!words) {
        snprintf(unknown, sizeof unknown, "a profile of class '%s'", kind);
        words = unknown;
    }
    snprintf(reason, size, "it is %s of colour space %s, not a CMYK printer profile",
             words, strcmp(space, "GRAY") == 0 ? "Gray" : space);
    return 0;
}

/* Whether both paths name one existing file, through links and other spellings of the path. */
int BatchSameFile(const char* first, const char* second)
{
    struct stat a, b;
    return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/* The most the driver reads of a measurement or reference input and of an options file: far
   more than any chart or options file holds, so that a device or a damaged file that never ends
   cannot fill the memory. */
const size_t kBatchInputLimit = (size_t)256 << 20;
const size_t kBatchOptionsLimit = (size_t)1 << 20;

/* The engine opens a reference by its path when that is a regular file whose name says profile
   or says nothing: any other extension names another file type to it (".txt" measurements). */
int BatchEngineOpensAsProfile(const char* path, int regular)
{
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return regular && name[0] && (BatchHasProfileName(name) || strchr(name + 1, '.') == NULL);
}

/* Reads on until the file ends, the size reaches wanted or, with stopAtNul, a NUL byte came in;
   0 with errno set when the file cannot be read or memory is short. */
static int BatchReadUpTo(FILE* stream, BatchFile* file, size_t* capacity, size_t wanted, int stopAtNul)
{
    while (file->size < wanted) {
        if (file->size == *capacity) {
            size_t larger = *capacity < 32768 ? 65536 : 2 * *capacity;
            if (larger > wanted)
                larger = wanted;
            char* grown = realloc(file->bytes, larger + 1);
            if (!grown) {
                errno = ENOMEM;
                return 0;
            }
            file->bytes = grown;
            *capacity = larger;
        }
        const size_t asked = *capacity - file->size;
        const size_t got = fread(file->bytes + file->size, 1, asked, stream);
        const int nul = stopAtNul && memchr(file->bytes + file->size, '\0', got) != NULL;
        file->size += got;
        if (got < asked || nul)
            break;
    }
    if (ferror(stream))
        return 0;
    if (!file->bytes && !(file->bytes = malloc(1))) {
        errno = ENOMEM;
        return 0;
    }
    file->bytes[file->size] = '\0';
    return 1;
}

static int BatchHasUTF16Mark(const BatchFile* file)
{
    const unsigned char* bytes = (const unsigned char*)file->bytes;
    return file->size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

/* The UTF-16 unit at the offset, in the byte order the mark gave. */
static unsigned long BatchUTF16Unit(const unsigned char* bytes, size_t at, int bigEndian)
{
    return bigEndian ? (unsigned long)bytes[at] << 8 | bytes[at + 1] : (unsigned long)bytes[at + 1] << 8 | bytes[at];
}

/* UTF-16 text after its byte-order mark as UTF-8, NULL when memory is short; broken is the
   offset of a unit that makes no character (a lone surrogate, a byte left over), else -1. */
static char* BatchFromUTF16(const unsigned char* bytes, size_t size, size_t* length, long* broken)
{
    const int big = bytes[0] == 0xFE;
    /* A unit of two bytes gives at most three bytes of UTF-8, a pair of four bytes four. */
    char* text = malloc(size / 2 * 3 + 1);
    size_t used = 0;
    *broken = -1;
    if (!text)
        return NULL;
    for (size_t at = 2; at < size;) {
        unsigned long code = size - at >= 2 ? BatchUTF16Unit(bytes, at, big) : 0xDC00;
        size_t step = 2;
        if (code >= 0xD800 && code <= 0xDBFF && size - at >= 4) {
            const unsigned long low = BatchUTF16Unit(bytes, at + 2, big);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                step = 4;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF) {
            *broken = (long)at;
            break;
        }
        if (code < 0x80) {
            text[used++] = (char)code;
        } else if (code < 0x800) {
            text[used++] = (char)(0xC0 | code >> 6);
            text[used++] = (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text[used++] = (char)(0xE0 | code >> 12);
            text[used++] = (char)(0x80 | (code >> 6 & 0x3F));
            text[used++] = (char)(0x80 | (code & 0x3F));
        } else {
            text[used++] = (char)(0xF0 | code >> 18);
            text[used++] = (char)(0x80 | (code >> 12 & 0x3F));
            text[used++] = (char)(0x80 | (code >> 6 & 0x3F));
            text[used++] = (char)(0x80 | (code & 0x3F));
        }
        at += step;
    }
    text[used] = '\0';
    *length = used;
    return text;
}

/* The line of the byte at the offset, counting "\n", "\r\n" and a lone "\r" as line ends. */
static size_t BatchLineOf(const char* text, size_t offset)
{
    size_t line = 1;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= offset || text[i + 1] != '\n')))
            ++line;
    return line;
}

/* The bytes become text the engine and the options reader take as a C string: UTF-16 with its
   byte-order mark is turned into UTF-8, and a NUL byte, which no text holds, is refused. */
static int BatchMakeText(BatchFile* file, char* reason, size_t size)
{
    if (BatchHasUTF16Mark(file)) {
        size_t length = 0;
        long broken = -1;
        char* text = BatchFromUTF16((const unsigned char*)file->bytes, file->size, &length, &broken);
        if (!text) {
            snprintf(reason, size, "%s", strerror(ENOMEM));
            return 0;
        }
        free(file->bytes);
        file->bytes = text;
        file->size = length;
        if (broken >= 0) {
            snprintf(reason, size, "it is UTF-16 text with a broken character at byte %ld", broken);
            return 0;
        }
    }
    const char* nul = memchr(file->bytes, '\0', file->size);
    if (nul) {
        snprintf(reason, size, "it holds a NUL byte at line %zu, which no text file holds",
                 BatchLineOf(file->bytes, (size_t)(nul - file->bytes)));
        return 0;
    }
    return 1;
}

/* Reads the file once. With profiles, an ICC profile is known by its signature or its name;
   anything else is text of at most limit bytes, read up to its first NUL byte. 0 with the
   reason when the file cannot be read or is no text; kind names what the file should be. */
int BatchReadFile(const char* path, size_t limit, int profiles, const char* kind, BatchFile* file,
                         char* reason, size_t size)
{
    memset(file, 0, sizeof *file);
    FILE* stream = fopen(path, "rb");
    if (!stream) {
        snprintf(reason, size, "%s", strerror(errno));
        return 0;
    }
    struct stat status;
    const int regular = fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
    size_t capacity = 0;
    int read = BatchReadUpTo(stream, file, &capacity, kBatchHeaderSize, 0);
    int plain = 0;
    if (read) {
        file->profile = profiles && (BatchIsProfileHeader((const unsigned char*)file->bytes, (long)file->size) ||
                                     BatchHasProfileName(path));
        file->byPath = file->profile && BatchEngineOpensAsProfile(path, regular);
        plain = !file->profile && !BatchHasUTF16Mark(file);
        const int whole = !file->byPath && !(plain && memchr(file->bytes, '\0', file->size));
        if (whole)
            read = BatchReadUpTo(stream, file, &capacity, limit + 1, plain);
    }
    const int saved = errno;
    fclose(stream);
    if (!read) {
        snprintf(reason, size, "%s", strerror(saved));
        return 0;
    }
    if (file->size > limit && !(plain && memchr(file->bytes, '\0', file->size))) {
        snprintf(reason, size, "it holds more than %zu MiB, more than any %s", limit >> 20, kind);
        return 0;
    }
    return file->profile || BatchMakeText(file, reason, size);
}

/* Whether the folder that will hold the output exists and takes new files; errno set when not. */
int BatchCanWriteInto(const char* folder)
{
    struct stat status;
    if (stat(folder, &status) != 0)
        return 0;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return 0;
    }
    return access(folder, W_OK | X_OK) == 0;
}

/* The folder part of a path: "." without a separator, "/" for a file at the root; NULL when
   memory is short. */
char* BatchFolderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (!slash)
        return strdup(".");
    const size_t length = slash == path ? 1 : (size_t)(slash - path);
    char* folder = malloc(length + 1);
    if (folder) {
        memcpy(folder, path, length);
        folder[length] = '\0';
    }
    return folder;
}
