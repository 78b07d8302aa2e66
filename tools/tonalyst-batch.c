/* The unattended profile job: one measurement file (or a CMYK reference profile) in, one ICC
   printer profile out, with the options the program's worker sets and any the user adds.

   tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize] [--options FILE] [--set KEY=VALUE]...

   Exit codes: 0 profile written; 1 an input, the output or its folder or the options file cannot
   be used, or the engine failed (its code and text on stderr); 2 usage, an output name that does
   not end in ".icc" or ".icm", an option value the option does not take, or an option the engine
   refuses. SIGINT or SIGTERM stops the job: nothing it wrote remains, and the program ends by
   that signal. */
#define _POSIX_C_SOURCE 200809L
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Strandmere/HLStrandmere.h"

/* The program's built-in style values, which make the copyright text. */
static const char kBatchStyleCopyright[] = "Copyright (c) Velmora";
static const char kBatchStyleVendor[] = "Velmora";
static const char kBatchStyleProduct[] = "Tonalyst";
/* The project's version and build number, which the program's style file carries too. */
static const char kBatchStyleVersion[] = TONALYST_BATCH_VERSION;
static const char kBatchStyleBuild[] = TONALYST_BATCH_BUILD;

static int batchLastPercent = -1;

/* The answer of the progress callback that stops the engine, as Esc does in the program. */
enum { kBatchAbort = 18273645 };

/* The signal that asked the job to stop, 0 while none did. */
static volatile sig_atomic_t batchStopSignal = 0;

static void BatchStopHandler(int signal)
{
    batchStopSignal = signal;
}

/* One option the user adds: a line of the options file or a --set argument. */
typedef struct {
    const char* key;
    const char* value;
} BatchOption;

static int32_t BatchProgress(int32_t done, int32_t total, int32_t user)
{
    (void)user;
    int percent = total > 0 ? (int)(100.0 * done / total) : 0;
    if (percent != batchLastPercent) {
        batchLastPercent = percent;
        fprintf(stderr, "\r%3d%%", percent);
        fflush(stderr);
    }
    return batchStopSignal ? kBatchAbort : 0;
}

/* From here on a stop signal only sets the flag; a signal the caller ignores stays ignored. */
static void BatchCatchStopSignals(void)
{
    const int signals[] = {SIGINT, SIGTERM};
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) {
        struct sigaction stop, old;
        memset(&stop, 0, sizeof stop);
        stop.sa_handler = BatchStopHandler;
        stop.sa_flags = SA_RESTART;
        sigemptyset(&stop.sa_mask);
        if (sigaction(signals[i], NULL, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signals[i], &stop, NULL);
    }
}

static void BatchUsage(FILE* stream)
{
    fprintf(stream,
            "usage: tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize] [--options FILE]\n"
            "                      [--set KEY=VALUE]...\n"
            "  INPUT            CGATS measurement file of a CMYK chart, or a CMYK printer profile\n"
            "  OUTPUT           the ICC profile to write, a name ending in .icc or .icm\n"
            "  --v4             write ICC version 4.2 (default 2.4)\n"
            "  --intent N       the profile's rendering intent, 0 to 3 (default 0)\n"
            "  --optimize       correct the measurements before the model is built\n"
            "  --options FILE   engine options, one KEY=VALUE a line (the key before the first '=',\n"
            "                   the value after it, blanks kept; other lines are skipped)\n"
            "  --set KEY=VALUE  one engine option, after those of --options; may be repeated\n"
            "  --help           print this text\n"
            "The options replace the defaults, which leave the ink limit and black generation\n"
            "automatic: --set InkTotal=240 limits the total ink to 240 %%, --set BlackGeneration=GCR\n"
            "chooses the black. An option the engine refuses ends the job before it starts.\n");
}

/* Whether the name ends in the extension, in any letter case. */
static int BatchHasExtension(const char* path, const char* extension)
{
    const size_t length = strlen(path), wanted = strlen(extension);
    return length >= wanted && strcasecmp(path + length - wanted, extension) == 0;
}

/* Whether the name is that of a profile: ".icc" or ".icm" at its end, in any letter case. */
static int BatchHasProfileName(const char* path)
{
    return BatchHasExtension(path, ".icc") || BatchHasExtension(path, ".icm");
}

/* An ICC profile carries its file signature 'acsp' at byte 36 of its header. */
static int BatchIsProfileHeader(const unsigned char* header, long size)
{
    return size >= 40 && memcmp(header + 36, "acsp", 4) == 0;
}

/* The signature at the offset of the header as text, trailing blanks dropped. */
static void BatchSignatureText(const unsigned char* header, size_t offset, char text[5])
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
static int BatchIsCMYKReference(const unsigned char* header, char* reason, size_t size)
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
static int BatchSameFile(const char* first, const char* second)
{
    struct stat a, b;
    return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/* The most the driver reads of a measurement or reference input and of an options file: far
   more than any chart or options file holds, so that a device or a damaged file that never ends
   cannot fill the memory. */
static const size_t kBatchInputLimit = (size_t)256 << 20;
static const size_t kBatchOptionsLimit = (size_t)1 << 20;

/* An ICC header is 128 bytes: enough to tell a profile from text. */
enum { kBatchHeaderSize = 128 };

/* A file as the driver read it, once: its bytes (zero-terminated) and what they are. A profile
   the engine can open by its path is read only as far as its header. */
typedef struct {
    char* bytes;
    size_t size;
    int profile;
    int byPath;
} BatchFile;

/* The engine opens a reference by its path when that is a regular file whose name says profile
   or says nothing: any other extension names another file type to it (".txt" measurements). */
static int BatchEngineOpensAsProfile(const char* path, int regular)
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
static int BatchReadFile(const char* path, size_t limit, int profiles, const char* kind, BatchFile* file,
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
static int BatchCanWriteInto(const char* folder)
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
static char* BatchFolderOf(const char* path)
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

/* Removes the private folder and whatever the job left in it. */
static void BatchRemoveFolder(const char* folder)
{
    if (!folder)
        return;
    DIR* listing = opendir(folder);
    if (listing) {
        const int descriptor = dirfd(listing);
        for (struct dirent* entry; (entry = readdir(listing)) != NULL;)
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                unlinkat(descriptor, entry->d_name, 0);
        closedir(listing);
    }
    rmdir(folder);
}

/* The engine writes the profile into a private folder beside the output, under the output's own
   name, so that the profile says the same whatever happens after; the job puts it in place
   itself. */
typedef struct {
    char* folder;
    char* file;
} BatchPrivateFile;

static int BatchMakePrivateFile(const char* outputFolder, const char* output, BatchPrivateFile* made)
{
    const char* slash = strrchr(output, '/');
    const char* name = slash ? slash + 1 : output;
    const size_t folderLength = strlen(outputFolder) + sizeof "/.tonalyst-batch-XXXXXX";
    made->folder = malloc(folderLength);
    made->file = malloc(folderLength + 1 + strlen(name));
    if (!made->folder || !made->file) {
        free(made->folder);
        free(made->file);
        made->folder = made->file = NULL;
        errno = ENOMEM;
        return 0;
    }
    snprintf(made->folder, folderLength, "%s/.tonalyst-batch-XXXXXX", outputFolder);
    if (!mkdtemp(made->folder)) {
        free(made->folder);
        free(made->file);
        made->folder = made->file = NULL;
        return 0;
    }
    sprintf(made->file, "%s/%s", made->folder, name);
    return 1;
}

/* Puts the written profile in place of the output, keeping an older output's permissions; the
   stop signals wait meanwhile, so that a signal either comes before and nothing changes or
   after the output is complete. Answers 0 when stopped, -1 with errno set when it failed. */
static int BatchCommit(const BatchPrivateFile* made, const char* output)
{
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &before);
    int result = 0;
    if (!batchStopSignal) {
        struct stat old;
        if (stat(output, &old) == 0 && S_ISREG(old.st_mode))
            chmod(made->file, old.st_mode & 07777);
        result = rename(made->file, output) == 0 ? 1 : -1;
    }
    const int saved = errno;
    sigprocmask(SIG_SETMASK, &before, NULL);
    errno = saved;
    return result;
}

/* Splits "KEY=VALUE" in place at its first "="; 0 when there is none or the key is empty. */
static int BatchSplitOption(char* line, BatchOption* option)
{
    char* equals = strchr(line, '=');
    if (!equals || equals == line)
        return 0;
    *equals = '\0';
    option->key = line;
    option->value = equals + 1;
    return 1;
}

/* The options file's lines in place, in their order: each line without its line end ("\n",
   "\r\n" or a lone "\r", as editors save them), a UTF-8 byte-order mark before the first
   skipped, lines without a key before an "=" skipped. Returns how many were stored. */
static size_t BatchParseOptionsFile(char* text, size_t size, BatchOption* options)
{
    size_t count = 0;
    char* line = text;
    char* end = text + size;
    if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        line += 3;
    while (line < end) {
        char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        char* next = lineEnd;
        if (next < end)
            next += next[0] == '\r' && next + 1 < end && next[1] == '\n' ? 2 : 1;
        *lineEnd = '\0';
        if (BatchSplitOption(line, &options[count]))
            ++count;
        line = next;
    }
    return count;
}

/* The lines a file of size bytes can hold at most: one more than its line-end characters. */
static size_t BatchLineCount(const char* text, size_t size)
{
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += text[i] == '\n' || text[i] == '\r';
    return lines;
}

/* The value's words, split at blanks and tabs; returns their count, or most + 1 when there are
   more than most. */
static size_t BatchWords(const char* value, const char* words[], size_t lengths[], size_t most)
{
    size_t count = 0;
    for (const char* at = value;;) {
        at += strspn(at, " \t");
        if (!*at)
            return count;
        if (count == most)
            return most + 1;
        words[count] = at;
        lengths[count] = strcspn(at, " \t");
        at += lengths[count++];
    }
}

static int BatchIsWord(const char* word, size_t length, const char* wanted)
{
    return length == strlen(wanted) && memcmp(word, wanted, length) == 0;
}

/* Whether the word is one of the count words, in their spelling. */
static int BatchIsOneOf(const char* word, size_t length, const char* const wanted[], size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (BatchIsWord(word, length, wanted[i]))
            return 1;
    return 0;
}

/* How a number may be written besides digits and a decimal point: only above the low end, and
   with a decimal comma in place of the point, which the engine reads as a point where it reads
   the option as one number (a user of a German system types "240,5"). */
enum { kBatchOpenLow = 1, kBatchDecimalComma = 2 };

/* A decimal number written as people type one ("240", "237.5"), within low to high. */
static int BatchIsNumber(const char* word, size_t length, double low, double high, int form)
{
    char digits[32];
    size_t count = 0, separators = 0;
    if (length >= sizeof digits)
        return 0;
    for (size_t i = 0; i < length; ++i) {
        digits[i] = word[i] == ',' ? '.' : word[i];
        if (word[i] == '.' || (word[i] == ',' && (form & kBatchDecimalComma)))
            ++separators;
        else if (isdigit((unsigned char)word[i]))
            ++count;
        else
            return 0;
    }
    if (count == 0 || separators > 1)
        return 0;
    digits[length] = '\0';
    const double value = strtod(digits, NULL);
    return ((form & kBatchOpenLow) ? value > low : value >= low) && value <= high;
}

static int BatchIsWholeNumber(const char* word, size_t length, long low, long high)
{
    return memchr(word, '.', length) == NULL && BatchIsNumber(word, length, (double)low, (double)high, 0);
}

/* The total ink in percent, fixed against the automatic black point by "Lock". */
static int BatchIsInkTotal(const char* value)
{
    const char* words[3];
    size_t lengths[3];
    const size_t count = BatchWords(value, words, lengths, 2);
    return strcmp(value, "Auto") == 0 ||
           ((count == 1 || (count == 2 && BatchIsWord(words[1], lengths[1], "Lock"))) &&
            BatchIsNumber(words[0], lengths[0], 0, 400, kBatchOpenLow | kBatchDecimalComma));
}

/* The words of the ink-maximum modes, which the engine looks for in the text in this spelling. */
static const char* const kBatchInkMaxModes[] = {"Auto",     "Lock",    "BalanceCMY", "AutoCMY",
                                                "EqualCMY", "Profile", "AdobeBPC",   "AutoProfile"};

/* Four ink maxima of C, M, Y and K in percent, optionally one mode word; the engine reads these
   numbers with a decimal point only. A black point of no ink at all would make a profile that
   prints nothing. */
static int BatchIsInkMax(const char* value)
{
    const char* words[6];
    size_t lengths[6];
    const size_t count = BatchWords(value, words, lengths, 5);
    if (strcmp(value, "Auto") == 0)
        return 1;
    if (count != 4 &&
        !(count == 5 && BatchIsOneOf(words[4], lengths[4], kBatchInkMaxModes,
                                     sizeof kBatchInkMaxModes / sizeof kBatchInkMaxModes[0])))
        return 0;
    int inked = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!BatchIsNumber(words[i], lengths[i], 0, 100, 0))
            return 0;
        inked |= BatchIsNumber(words[i], lengths[i], 0, 100, kBatchOpenLow);
    }
    return inked;
}

/* The black-generation names, which the engine reads in any letter case. */
static const char* const kBatchBlackGenerations[] = {
    "Auto", "UCR", "GCR", "GCR2", "GCRMax", "UCRSmooth", "GCRSmooth",
    "GCR2Smooth", "GCRMaxSmooth", "MinK", "MaxK", "MuchK", "LinK"};

/* The roles whose profile a black generation is taken from; "Profile" alone is DstProfile's. */
static const char* const kBatchProfileRoles[] = {"Profile",        "SrcProfile",     "DstProfile",
                                                 "RefProfile",     "AbstProfile",    "Src2DstProfile",
                                                 "Dst2DstProfile", "DLMergeProfile", "RefGamutProfile"};

/* A value that names a file rather than a word: it holds a folder or a profile's name. */
static int BatchNamesFile(const char* value)
{
    return strchr(value, '/') != NULL || BatchHasProfileName(value);
}

/* A name of the table in any letter case, a role, a file (checked on its own), or an exponent of
   the black curve other than 0, negative for the smooth curve. */
static int BatchIsBlackGeneration(const char* value)
{
    for (size_t i = 0; i < sizeof kBatchBlackGenerations / sizeof kBatchBlackGenerations[0]; ++i)
        if (strcasecmp(value, kBatchBlackGenerations[i]) == 0)
            return 1;
    const char* words[2];
    size_t lengths[2];
    if (BatchWords(value, words, lengths, 1) == 1) {
        const int negative = words[0][0] == '-';
        if (BatchIsNumber(words[0] + negative, lengths[0] - (size_t)negative, 0, HUGE_VAL,
                          kBatchOpenLow | kBatchDecimalComma))
            return 1;
    }
    const size_t roles = sizeof kBatchProfileRoles / sizeof kBatchProfileRoles[0];
    return BatchIsOneOf(value, strlen(value), kBatchProfileRoles, roles) || BatchNamesFile(value);
}

/* The colour spaces of at most three channels, as their signatures read without blanks. */
static const char* const kBatchThreeChannelSpaces[] = {"GRAY", "RGB", "CMY", "Lab", "XYZ",  "Luv",
                                                       "YCbr", "Yxy", "HSV", "HLS", "2CLR", "3CLR"};

/* A black generation from a file is the transform of a profile from at most three channels to
   CMYK (a device link from CMY or RGB, say): the engine passes over any other file, and the
   black generation would then be the curve of exponent 0, without a word. */
static int BatchIsSeparationFile(const char* value, char* reason, size_t size)
{
    if (!BatchNamesFile(value))
        return 1;
    struct stat status;
    FILE* file = NULL;
    if (stat(value, &status) == 0 && !S_ISREG(status.st_mode))
        errno = S_ISDIR(status.st_mode) ? EISDIR : 0;
    else
        file = fopen(value, "rb");
    if (!file) {
        snprintf(reason, size, "cannot read '%s': %s", value, errno ? strerror(errno) : "it is not a regular file");
        return 0;
    }
    unsigned char header[kBatchHeaderSize];
    const size_t got = fread(header, 1, sizeof header, file);
    fclose(file);
    char space[5] = "", pcs[5] = "";
    if (BatchIsProfileHeader(header, (long)got)) {
        BatchSignatureText(header, 16, space);
        BatchSignatureText(header, 20, pcs);
    }
    if (!BatchEngineOpensAsProfile(value, 1))
        snprintf(reason, size, "'%s' is not named as a profile (*.icc, *.icm or no extension)", value);
    else if (!BatchIsProfileHeader(header, (long)got))
        snprintf(reason, size, "'%s' is not an ICC profile", value);
    else if (strcmp(pcs, "CMYK") != 0 ||
             !BatchIsOneOf(space, strlen(space), kBatchThreeChannelSpaces,
                           sizeof kBatchThreeChannelSpaces / sizeof kBatchThreeChannelSpaces[0]))
        snprintf(reason, size,
                 "the profile '%s' turns %s into %s: a black generation is taken from a profile that turns at "
                 "most three channels (CMY, RGB) into CMYK",
                 value, space, pcs);
    else
        return 1;
    return 0;
}

/* One number of the range, blanks around it allowed; the engine reads a whole number up to a
   decimal sign, and any other with a decimal comma as well. */
static int BatchIsOneNumber(const char* value, double low, double high, int whole)
{
    const char* words[2];
    size_t lengths[2];
    return BatchWords(value, words, lengths, 1) == 1 &&
           (whole ? BatchIsWholeNumber(words[0], lengths[0], (long)low, (long)high)
                  : BatchIsNumber(words[0], lengths[0], low, high, kBatchDecimalComma));
}

static int BatchIsPercent(const char* value)
{
    return BatchIsOneNumber(value, 0, 100, 0);
}

static int BatchIsIntent(const char* value)
{
    return BatchIsOneNumber(value, 0, 3, 1);
}

/* 0 leaves the table its size from the profile size; one grid point makes no table, and the
   ICC format stores at most 255 a dimension. */
static int BatchIsGridSize(const char* value)
{
    return BatchIsOneNumber(value, 2, 255, 1) || BatchIsOneNumber(value, 0, 0, 1);
}

static int BatchIsProfileFormat(const char* value)
{
    return BatchIsOneNumber(value, 0, 0, 1) || BatchIsOneNumber(value, 2, 2, 1) || BatchIsOneNumber(value, 4, 4, 1);
}

/* One number a correction pass, each of the five correction bits. */
static int BatchIsMeasurementCorrection(const char* value)
{
    const char* words[17];
    size_t lengths[17];
    const size_t count = BatchWords(value, words, lengths, 16);
    if (count == 0 || count > 16)
        return 0;
    for (size_t i = 0; i < count; ++i)
        if (!BatchIsWholeNumber(words[i], lengths[i], 0, 31))
            return 0;
    return 1;
}

static const char kBatchPercentTakes[] = "it takes a number of 0 to 100 (percent)";
static const char kBatchIntentTakes[] =
    "it takes a rendering intent of 0 to 3 (0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute colorimetric)";
static const char kBatchGridTakes[] = "it takes 0 (the size of the profile size) or a grid of 2 to 255 points";

/* The options the README describes, with what each takes and, for a value that names a file,
   whether the file serves; the engine's other options reach it as they stand, and it answers for
   them. */
static const struct {
    const char* key;
    int (*takes)(const char* value);
    const char* accepted;
    int (*takesFile)(const char* value, char* reason, size_t size);
} kBatchCheckedOptions[] = {
    {"InkTotal", BatchIsInkTotal,
     "it takes Auto or a total ink above 0 and at most 400 (percent), optionally followed by Lock", NULL},
    {"InkMax", BatchIsInkMax,
     "it takes Auto or four ink maxima for C M Y K of 0 to 100 (percent, with a decimal point), not all 0, optionally "
     "followed by one mode: Auto, Lock, BalanceCMY, AutoCMY, EqualCMY, Profile, AdobeBPC or AutoProfile", NULL},
    {"BlackGeneration", BatchIsBlackGeneration,
     "it takes Auto, UCR, GCR, GCR2, GCRMax, UCRSmooth, GCRSmooth, GCR2Smooth, GCRMaxSmooth, MinK, MaxK, MuchK or LinK "
     "(in any letter case), an exponent of the black curve other than 0 (negative for the smooth curve), the role "
     "of a profile to take it from (Profile for DstProfile, RefProfile, SrcProfile, DstProfile, AbstProfile, "
     "Src2DstProfile, Dst2DstProfile, DLMergeProfile, RefGamutProfile) or the path of a profile from CMY or RGB "
     "to CMYK",
     BatchIsSeparationFile},
    {"BlackStart", BatchIsPercent, kBatchPercentTakes, NULL},
    {"BlackWidth", BatchIsPercent, kBatchPercentTakes, NULL},
    {"Rendering", BatchIsIntent, kBatchIntentTakes, NULL},
    {"--intent", BatchIsIntent, kBatchIntentTakes, NULL},
    {"GridA2B0", BatchIsGridSize, kBatchGridTakes, NULL},
    {"GridA2B1", BatchIsGridSize, kBatchGridTakes, NULL},
    {"GridA2B2", BatchIsGridSize, kBatchGridTakes, NULL},
    {"GridB2A0", BatchIsGridSize, kBatchGridTakes, NULL},
    {"GridB2A1", BatchIsGridSize, kBatchGridTakes, NULL},
    {"GridB2A2", BatchIsGridSize, kBatchGridTakes, NULL},
    {"GridGamut", BatchIsGridSize, kBatchGridTakes, NULL},
    {"ProfileFormat", BatchIsProfileFormat, "it takes 0 or 2 (ICC version 2.4) or 4 (ICC version 4.2)", NULL},
    {"MeasurementCorrection", BatchIsMeasurementCorrection,
     "it takes 0 to 31, the corrections of one pass as bits (--optimize sets 7), or one such number a pass", NULL},
};

/* Whether the driver checks the option's values itself. */
static int BatchIsCheckedOption(const char* key)
{
    for (size_t i = 0; i < sizeof kBatchCheckedOptions / sizeof kBatchCheckedOptions[0]; ++i)
        if (strcmp(key, kBatchCheckedOptions[i].key) == 0)
            return 1;
    return 0;
}

/* Whether the option's value is one it takes; when not, says so on stderr, with what it takes or
   why its file does not serve. */
static int BatchCheckOption(const BatchOption* option)
{
    for (size_t i = 0; i < sizeof kBatchCheckedOptions / sizeof kBatchCheckedOptions[0]; ++i) {
        if (strcmp(option->key, kBatchCheckedOptions[i].key) != 0)
            continue;
        char reason[5000] = "";
        if (!kBatchCheckedOptions[i].takes(option->value) ||
            (kBatchCheckedOptions[i].takesFile &&
             !kBatchCheckedOptions[i].takesFile(option->value, reason, sizeof reason))) {
            fprintf(stderr, "tonalyst-batch: option '%s' = '%s' refused: %s\n", option->key, option->value,
                    reason[0] ? reason : kBatchCheckedOptions[i].accepted);
            return 0;
        }
    }
    return 1;
}

static int BatchCheckOptions(const BatchOption* options, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!BatchCheckOption(&options[i]))
            return 0;
    return 1;
}

/* Runs of white space become one blank, none at either end. */
static void BatchSimplify(char* text)
{
    char* out = text;
    int blank = 0;
    for (const char* in = text; *in; ++in) {
        if (isspace((unsigned char)*in)) {
            blank = out != text;
        } else {
            if (blank)
                *out++ = ' ';
            blank = 0;
            *out++ = *in;
        }
    }
    *out = '\0';
}

/* The engine's stored numbers ("86.50 63.50 52.00 98.00 ") one decimal each, joined by "/". */
static void BatchFormatNumbers(const char* text, char* out, size_t size, int* count)
{
    size_t used = 0;
    *count = 0;
    out[0] = '\0';
    for (;;) {
        char* end = NULL;
        const double value = strtod(text, &end);
        if (end == text)
            break;
        const int written = snprintf(out + used, size - used, "%s%.1f", *count ? "/" : "", value);
        if (written < 0 || (size_t)written >= size - used)
            break;
        used += (size_t)written;
        ++*count;
        text = end;
    }
}

/* What the automatic ink total and black point resolved to, as the engine stored them. */
static void BatchReportChoices(HLProfilerRef profiler)
{
    char inkTotal[1100] = "", blackPoint[1100] = "";
    HLGetProfilerOptionEx(profiler, ".LastInkTotal", inkTotal, (int32_t)sizeof inkTotal);
    HLGetProfilerOptionEx(profiler, ".LastBlackPoint", blackPoint, (int32_t)sizeof blackPoint);
    char total[64], point[256];
    int totals = 0, channels = 0;
    BatchFormatNumbers(inkTotal, total, sizeof total, &totals);
    BatchFormatNumbers(blackPoint, point, sizeof point, &channels);
    if (totals == 0 && channels == 0)
        return;
    if (totals > 0)
        fprintf(stderr, "ink total %s %%%s", total, channels > 0 ? ", " : "\n");
    if (channels > 0)
        fprintf(stderr, "black point %s%s\n", channels == 4 ? "C/M/Y/K " : "", point);
}

/* The engine's error text as a user reads it: "Error=19 (BEGIN_DATA missing, 2210)" becomes
   " (BEGIN_DATA missing)"; the code is printed already and the source line means nothing here. */
static void BatchUserErrorText(const char* message, char* out, size_t size)
{
    const char* rest = message;
    if (strncmp(rest, "Error=", 6) == 0 && isdigit((unsigned char)rest[6])) {
        rest += 6;
        while (isdigit((unsigned char)*rest))
            ++rest;
    } else if (*rest) {
        snprintf(out, size, " (%s)", message);
        return;
    }
    snprintf(out, size, "%s", rest);
    size_t length = strlen(out);
    if (length < 2 || out[length - 1] != ')')
        return;
    size_t digits = length - 1;
    while (digits > 0 && isdigit((unsigned char)out[digits - 1]))
        --digits;
    if (digits < length - 1 && digits >= 2 && out[digits - 1] == ' ' && out[digits - 2] == ',') {
        out[digits - 2] = ')';
        out[digits - 1] = '\0';
    }
}

/* The length of the engine's temporary name after a file's own, ".<pid>.<n>.tmp"; 0 when the
   text does not go on with one. */
static size_t BatchTemporarySuffix(const char* text)
{
    const char* at = text;
    for (int part = 0; part < 2; ++part) {
        if (at[0] != '.' || !isdigit((unsigned char)at[1]))
            return 0;
        for (++at; isdigit((unsigned char)*at);)
            ++at;
    }
    return strncmp(at, ".tmp", 4) == 0 ? (size_t)(at + 4 - text) : 0;
}

/* The engine's text names a file of the private folder, or the temporary file it wrote that one
   through: the user knows it by the name given. */
static void BatchNameAs(char* text, size_t size, const char* inside, const char* given)
{
    const size_t givenLength = strlen(given);
    for (char* at = inside[0] ? strstr(text, inside) : NULL; at; at = strstr(at + givenLength, inside)) {
        size_t length = strlen(inside);
        length += BatchTemporarySuffix(at + length);
        if (strlen(text) - length + givenLength >= size)
            return;
        memmove(at + givenLength, at + length, strlen(at + length) + 1);
        memcpy(at, given, givenLength);
    }
}

/* What the arguments ask for. */
typedef struct {
    const char* input;
    const char* output;
    const char* optionsPath;
    const char* intent;
    int v4, optimize;
    /* The --set options, in their order; at most one per argument. */
    BatchOption* settings;
    size_t settingCount;
} BatchArguments;

/* What the job holds from its checks to its end. */
typedef struct {
    BatchFile input;
    BatchFile options;
    BatchOption* fileOptions;
    size_t fileOptionCount;
    char* folder;
    BatchPrivateFile written;
    /* The file the engine reads the reference from: the input, or its copy when it came
       through a pipe. */
    const char* reference;
    char* referenceCopy;
    HLProfilerRef profiler;
    HLFileSpecRef spec;
    int stopped;
} BatchJob;

/* Goes on to the next stage; any other answer is the exit code. */
enum { kBatchGoOn = -1 };

static int BatchCannot(const char* verb, const char* path, const char* reason)
{
    fprintf(stderr, "tonalyst-batch: cannot %s '%s': %s\n", verb, path, reason);
    return 1;
}

/* The arguments, and the values of --intent and --set. */
static int BatchReadArguments(int argc, char** argv, BatchArguments* arguments)
{
    memset(arguments, 0, sizeof *arguments);
    arguments->intent = "0";
    arguments->settings = malloc((size_t)argc * sizeof *arguments->settings);
    if (!arguments->settings) {
        fprintf(stderr, "tonalyst-batch: %s\n", strerror(ENOMEM));
        return 1;
    }
    int usable = 1;
    for (int i = 1; i < argc && usable; ++i) {
        const int hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--help") == 0) {
            BatchUsage(stdout);
            return 0;
        } else if (strcmp(argv[i], "--v4") == 0) {
            arguments->v4 = 1;
        } else if (strcmp(argv[i], "--optimize") == 0) {
            arguments->optimize = 1;
        } else if (strcmp(argv[i], "--intent") == 0 && hasValue) {
            arguments->intent = argv[++i];
        } else if (strcmp(argv[i], "--options") == 0 && hasValue && arguments->optionsPath) {
            fprintf(stderr, "tonalyst-batch: --options given twice ('%s' and '%s'): a job reads one options file\n",
                    arguments->optionsPath, argv[i + 1]);
            return 2;
        } else if (strcmp(argv[i], "--options") == 0 && hasValue) {
            arguments->optionsPath = argv[++i];
        } else if (strcmp(argv[i], "--set") == 0 && hasValue &&
                   BatchSplitOption(argv[i + 1], &arguments->settings[arguments->settingCount])) {
            ++arguments->settingCount;
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            usable = 0;
        } else if (!arguments->input) {
            arguments->input = argv[i];
        } else if (!arguments->output) {
            arguments->output = argv[i];
        } else {
            usable = 0;
        }
    }
    if (!usable || !arguments->input || !arguments->output) {
        BatchUsage(stderr);
        return 2;
    }
    const BatchOption intent = {"--intent", arguments->intent};
    if (!BatchCheckOption(&intent) || !BatchCheckOptions(arguments->settings, arguments->settingCount))
        return 2;
    /* The job would replace a file it reads: refused before the name is even looked at, since
       that is the mistake the user needs to hear of. */
    const char* const readPaths[][2] = {{arguments->input, "the input file"},
                                        {arguments->optionsPath, "the options file"}};
    for (size_t i = 0; i < sizeof readPaths / sizeof readPaths[0]; ++i) {
        if (readPaths[i][0] && BatchSameFile(readPaths[i][0], arguments->output)) {
            fprintf(stderr, "tonalyst-batch: cannot write '%s': it is %s '%s'\n", arguments->output, readPaths[i][1],
                    readPaths[i][0]);
            return 1;
        }
    }
    /* The driver writes an ICC profile or nothing: the engine would take other names for other
       kinds of file. */
    if (!BatchHasProfileName(arguments->output)) {
        fprintf(stderr, "tonalyst-batch: the output '%s' must be named *.icc or *.icm\n", arguments->output);
        BatchUsage(stderr);
        return 2;
    }
    return kBatchGoOn;
}

/* Everything the job needs from the file system, and the options file's values, checked before
   the engine starts. The input is read once, so that a pipe serves as well as a file. */
static int BatchCheckFiles(const BatchArguments* arguments, BatchJob* job)
{
    char reason[200] = "";
    if (!BatchReadFile(arguments->input, kBatchInputLimit, 1, "measurement file", &job->input, reason, sizeof reason))
        return BatchCannot("read", arguments->input, reason);
    const unsigned char* header = (const unsigned char*)job->input.bytes;
    if (BatchIsProfileHeader(header, (long)job->input.size) && !BatchIsCMYKReference(header, reason, sizeof reason))
        return BatchCannot("use", arguments->input, reason);
    job->folder = BatchFolderOf(arguments->output);
    if (!job->folder || !BatchCanWriteInto(job->folder))
        return BatchCannot("write into", job->folder ? job->folder : arguments->output, strerror(errno));
    struct stat outputStatus;
    if (stat(arguments->output, &outputStatus) == 0 && S_ISDIR(outputStatus.st_mode))
        return BatchCannot("write", arguments->output, strerror(EISDIR));
    if (arguments->optionsPath) {
        if (!BatchReadFile(arguments->optionsPath, kBatchOptionsLimit, 0, "options file", &job->options, reason,
                           sizeof reason))
            return BatchCannot("read", arguments->optionsPath, reason);
        job->fileOptions = malloc(BatchLineCount(job->options.bytes, job->options.size) * sizeof *job->fileOptions);
        if (!job->fileOptions)
            return BatchCannot("read", arguments->optionsPath, strerror(ENOMEM));
        job->fileOptionCount = BatchParseOptionsFile(job->options.bytes, job->options.size, job->fileOptions);
        if (!BatchCheckOptions(job->fileOptions, job->fileOptionCount))
            return 2;
    }
    return kBatchGoOn;
}

/* A reference that came through a pipe, or whose name the engine takes for another file type, is
   written to the private folder under a profile's name, since the engine opens a reference by
   its path. */
static int BatchCopyReference(const BatchArguments* arguments, BatchJob* job)
{
    job->reference = arguments->input;
    if (!job->input.profile || job->input.byPath)
        return 1;
    const size_t size = strlen(job->written.file) + sizeof ".input.icc";
    job->referenceCopy = malloc(size);
    if (!job->referenceCopy) {
        errno = ENOMEM;
        return 0;
    }
    snprintf(job->referenceCopy, size, "%s.input.icc", job->written.file);
    job->reference = job->referenceCopy;
    const int descriptor = open(job->referenceCopy, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return 0;
    size_t done = 0;
    int failure = 0;
    while (done < job->input.size && !failure) {
        const ssize_t wrote = write(descriptor, job->input.bytes + done, job->input.size - done);
        if (wrote > 0)
            done += (size_t)wrote;
        else if (wrote == 0 || errno != EINTR)
            failure = wrote == 0 ? ENOSPC : errno;
    }
    if (close(descriptor) != 0 && !failure)
        failure = errno;
    errno = failure;
    return !failure;
}

/* From here on a stop signal ends the job through the engine's abort, and whatever the job
   started to write is removed. */
static int BatchMakePrivateFolder(const BatchArguments* arguments, BatchJob* job)
{
    BatchCatchStopSignals();
    if (!BatchMakePrivateFile(job->folder, arguments->output, &job->written) || !BatchCopyReference(arguments, job))
        return BatchCannot("write into", job->folder, strerror(errno));
    return kBatchGoOn;
}

/* The engine computes the profile into the private folder with the worker's options and the
   user's. */
static int BatchRunJob(const BatchArguments* arguments, BatchJob* job)
{
    char version[1100] = "";
    HLGetProfilerOptionEx(NULL, "Version", version, (int32_t)sizeof version);
    BatchSimplify(version);
    char copyright[1400];
    snprintf(copyright, sizeof copyright,
             "%s\nApplication: %s %s, version number: %s - build %s, Library version: %s.", kBatchStyleCopyright,
             kBatchStyleVendor, kBatchStyleProduct, kBatchStyleVersion, kBatchStyleBuild, version);

    HLProfilerRef profiler = job->profiler = HLNewHLProfilerRef();
    job->spec = HLNewFileSpecRef();
    HLName2FileSpec(job->spec, job->written.file);
    const char* text = job->input.profile ? "" : job->input.bytes;
    const int v4 = arguments->v4, optimize = arguments->optimize;
    if (job->input.profile)
        HLSetProfilerOption(profiler, "RefProfile", job->reference);
    /* The worker's options in its order; their results are not examined, as there. */
    const char* const options[][2] = {
        {"DCSData", text},
        {"PCSData", text},
        {"DCSDataType", "CMYK"},
        {"ProfileSize", "2"},
        {"GridA2B0", "17"},
        {"GridA2B1", "17"},
        {"GridA2B2", "17"},
        {"GridB2A0", "33"},
        {"GridB2A1", "33"},
        {"GridB2A2", "17"},
        {"ProfileFormat", v4 ? "4" : "0"},
        {"Rendering", arguments->intent},
        {"SaveProfilerData", "1"},
        {"SaveProfilerInfo", "1"},
        {"InkMax", "Auto"},
        {"BlackGeneration", "Auto"},
        {"InkTotal", "Auto"},
        {"MeasurementCorrection", optimize ? "7" : "0"},
        {"Copyright", copyright},
        {"Creator", "Velm"},
    };
    for (size_t i = 0; i < sizeof options / sizeof options[0]; ++i)
        HLSetProfilerOption(profiler, options[i][0], options[i][1]);

    /* The user's options come after, so that they replace the worker's; unlike the worker, the
       job does not run on with an option the engine did not take. A profiler that could not be
       created is left to the save, which reports it. */
    for (size_t i = 0; profiler && i < job->fileOptionCount + arguments->settingCount; ++i) {
        const BatchOption* option =
            i < job->fileOptionCount ? &job->fileOptions[i] : &arguments->settings[i - job->fileOptionCount];
        const int32_t code = HLSetProfilerOption(profiler, option->key, option->value);
        /* The engine's set-time check of names answers 3 for black generations its calculation
           reads (gcr2, LinK, a profile's path) and stores them all the same: the driver checked
           those values itself. */
        if (code != 0 && !(code == 3 && BatchIsCheckedOption(option->key))) {
            fprintf(stderr, "tonalyst-batch: option '%s' = '%s' refused (code %d)\n", option->key, option->value,
                    (int)code);
            return 2;
        }
    }
    /* Stopped before the profile was in place: nothing was written, and the program ends as the
       signal would have ended it. */
    if ((job->stopped = batchStopSignal != 0))
        return 1;
    const int32_t result = HLSaveProfile(profiler, job->spec, BatchProgress, 0);
    if (batchLastPercent >= 0)
        fputc('\n', stderr);
    if (result != 0 && (job->stopped = batchStopSignal != 0))
        return 1;
    if (result != 0) {
        char message[1100] = "", shown[1100] = "";
        HLGetProfilerOptionEx(NULL, "LastErrorString", message, (int32_t)sizeof message);
        BatchUserErrorText(message, shown, sizeof shown);
        /* The copy's name begins with the output's: it is named first. */
        if (job->referenceCopy)
            BatchNameAs(shown, sizeof shown, job->referenceCopy, arguments->input);
        BatchNameAs(shown, sizeof shown, job->written.file, arguments->output);
        fprintf(stderr, "tonalyst-batch: %s: the profile was not written: code %d%s\n", arguments->input, (int)result,
                shown);
        return 1;
    }
    return kBatchGoOn;
}

/* The written profile takes the output's place, and the automatic choices are reported. */
static int BatchCommitJob(const BatchArguments* arguments, BatchJob* job)
{
    const int placed = BatchCommit(&job->written, arguments->output);
    if (placed < 0)
        return BatchCannot("write", arguments->output, strerror(errno));
    if (placed == 0) {
        job->stopped = 1;
        return 1;
    }
    BatchReportChoices(job->profiler);
    return 0;
}

static void BatchEndJob(BatchArguments* arguments, BatchJob* job)
{
    BatchRemoveFolder(job->written.folder);
    free(job->written.folder);
    free(job->written.file);
    free(job->referenceCopy);
    free(job->folder);
    free(job->fileOptions);
    free(job->options.bytes);
    free(job->input.bytes);
    free(arguments->settings);
    if (job->spec)
        HLFreeFileSpecRef(job->spec);
    if (job->profiler)
        HLFreeHLProfilerRef(job->profiler);
}

/* The program ends as the stop signal would have ended it. */
static void BatchEndBySignal(void)
{
    const int signal = batchStopSignal;
    fprintf(stderr, "tonalyst-batch: stopped by signal %d (%s): the profile was not written\n", signal,
            strsignal(signal));
    struct sigaction standard;
    memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, NULL);
    raise(signal);
}

int main(int argc, char** argv)
{
    BatchArguments arguments;
    BatchJob job;
    memset(&job, 0, sizeof job);
    int status = BatchReadArguments(argc, argv, &arguments);
    if (status == kBatchGoOn)
        status = BatchCheckFiles(&arguments, &job);
    if (status == kBatchGoOn)
        status = BatchMakePrivateFolder(&arguments, &job);
    if (status == kBatchGoOn)
        status = BatchRunJob(&arguments, &job);
    if (status == kBatchGoOn)
        status = BatchCommitJob(&arguments, &job);
    BatchEndJob(&arguments, &job);
    if (job.stopped)
        BatchEndBySignal();
    return status;
}
