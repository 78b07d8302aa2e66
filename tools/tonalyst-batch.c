/* The unattended profile job: one measurement file (or a CMYK reference profile) in, one ICC
   printer profile out, with the options the program's worker sets and any the user adds.

   tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize] [--options FILE] [--set KEY=VALUE]...

   Exit codes: 0 profile written; 1 an input, the output or its folder or the options file cannot
   be used, or the engine failed (its code and text on stderr); 2 usage, an output name that does
   not end in ".icc" or ".icm", or an option the engine refuses. SIGINT or SIGTERM stops the job:
   nothing it wrote remains, and the program ends by that signal. */
#define _POSIX_C_SOURCE 200809L
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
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
static const char kBatchStyleVersion[] = "2.0";
static const char kBatchStyleBuild[] = "";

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
            "  --intent N       the profile's rendering intent (default 0)\n"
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

/* The first bytes of the file, at most size; -1 with errno set when it cannot be read. */
static long BatchReadStart(const char* path, unsigned char* bytes, size_t size)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return -1;
    const size_t got = fread(bytes, 1, size, file);
    const int failed = ferror(file);
    const int saved = errno;
    fclose(file);
    errno = saved;
    return failed ? -1 : (long)got;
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

/* The whole file as a zero-terminated text with its length, or NULL with errno set. */
static char* BatchReadText(const char* path, size_t* length)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return NULL;
    size_t size = 0, capacity = 65536;
    char* text = malloc(capacity + 1);
    int reason = ENOMEM;
    while (text) {
        size += fread(text + size, 1, capacity - size, file);
        if (size < capacity) {
            if (ferror(file)) {
                reason = errno;
                free(text);
                text = NULL;
            }
            break;
        }
        char* larger = realloc(text, 2 * capacity + 1);
        if (!larger) {
            free(text);
            text = NULL;
            break;
        }
        text = larger;
        capacity *= 2;
    }
    fclose(file);
    if (!text) {
        errno = reason;
        return NULL;
    }
    text[size] = '\0';
    *length = size;
    return text;
}

/* Whether the file opens and its first byte reads (a folder does not); errno set when not. */
static int BatchCanRead(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    (void)getc(file);
    const int readable = !ferror(file);
    const int saved = errno;
    fclose(file);
    errno = saved;
    return readable;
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

/* The options file's lines in place, in their order: each line without its line end ("\n" or
   "\r\n"), lines without a key before an "=" skipped. Returns how many were stored. */
static size_t BatchParseOptionsFile(char* text, size_t size, BatchOption* options)
{
    size_t count = 0;
    char* line = text;
    char* end = text + size;
    while (line < end) {
        char* next = memchr(line, '\n', (size_t)(end - line));
        char* lineEnd = next ? next : end;
        if (lineEnd > line && lineEnd[-1] == '\r' && next)
            --lineEnd;
        *lineEnd = '\0';
        if (BatchSplitOption(line, &options[count]))
            ++count;
        line = next ? next + 1 : end;
    }
    return count;
}

/* The lines a file of size bytes can hold at most. */
static size_t BatchLineCount(const char* text, size_t size)
{
    size_t lines = 1;
    for (const char* at = text; (at = memchr(at, '\n', size - (size_t)(at - text))) != NULL; ++at)
        ++lines;
    return lines;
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

static int BatchParseIntent(const char* text, int* intent)
{
    char* end = NULL;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 100)
        return 0;
    *intent = (int)value;
    return 1;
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

/* The engine's text names the file it wrote, which the user knows as the output. */
static void BatchNameOutput(char* text, size_t size, const char* written, const char* output)
{
    char* at = strstr(text, written);
    const size_t length = strlen(written), outputLength = strlen(output);
    if (!at || strlen(text) - length + outputLength >= size)
        return;
    memmove(at + outputLength, at + length, strlen(at + length) + 1);
    memcpy(at, output, outputLength);
}

int main(int argc, char** argv)
{
    const char* input = NULL;
    const char* output = NULL;
    const char* optionsPath = NULL;
    int v4 = 0, intent = 0, optimize = 0;
    /* The --set options, in their order; at most one per argument. */
    BatchOption* settings = malloc((size_t)argc * sizeof *settings);
    size_t settingCount = 0;
    if (!settings) {
        fprintf(stderr, "tonalyst-batch: %s\n", strerror(ENOMEM));
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const int hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--help") == 0) {
            BatchUsage(stdout);
            free(settings);
            return 0;
        } else if (strcmp(argv[i], "--v4") == 0) {
            v4 = 1;
        } else if (strcmp(argv[i], "--optimize") == 0) {
            optimize = 1;
        } else if (strcmp(argv[i], "--intent") == 0 && hasValue && BatchParseIntent(argv[i + 1], &intent)) {
            ++i;
        } else if (strcmp(argv[i], "--options") == 0 && hasValue && !optionsPath) {
            optionsPath = argv[++i];
        } else if (strcmp(argv[i], "--set") == 0 && hasValue && BatchSplitOption(argv[i + 1], &settings[settingCount])) {
            ++settingCount;
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            input = output = NULL;
            break;
        } else if (!input) {
            input = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            input = output = NULL;
            break;
        }
    }
    if (!input || !output) {
        BatchUsage(stderr);
        free(settings);
        return 2;
    }
    /* The job would replace a file it reads: refused before the name is even looked at, since
       that is the mistake the user needs to hear of. */
    const char* const readPaths[][2] = {{input, "the input file"}, {optionsPath, "the options file"}};
    for (size_t i = 0; i < sizeof readPaths / sizeof readPaths[0]; ++i) {
        if (readPaths[i][0] && BatchSameFile(readPaths[i][0], output)) {
            fprintf(stderr, "tonalyst-batch: cannot write '%s': it is %s '%s'\n", output, readPaths[i][1],
                    readPaths[i][0]);
            free(settings);
            return 1;
        }
    }
    /* The driver writes an ICC profile or nothing: the engine would take other names for other
       kinds of file. */
    if (!BatchHasProfileName(output)) {
        fprintf(stderr, "tonalyst-batch: the output '%s' must be named *.icc or *.icm\n", output);
        BatchUsage(stderr);
        free(settings);
        return 2;
    }

    /* Everything the job needs from the file system is checked before the engine starts. A
       profile is known by its signature, or by its name when it is too damaged to carry one, so
       that the engine says what is wrong with it; anything else is measurement text. */
    unsigned char header[128];
    const long headerSize = BatchReadStart(input, header, sizeof header);
    const int profileInput = headerSize >= 0 && (BatchIsProfileHeader(header, headerSize) || BatchHasProfileName(input));
    char* text = NULL;
    size_t textSize = 0;
    const char* unusable = NULL;
    const char* verb = "read";
    char reason[200] = "";
    if (headerSize < 0 || (profileInput ? !BatchCanRead(input) : (text = BatchReadText(input, &textSize)) == NULL))
        unusable = input;
    else if (BatchIsProfileHeader(header, headerSize) && !BatchIsCMYKReference(header, reason, sizeof reason)) {
        unusable = input;
        verb = "use";
    }
    char* folder = NULL;
    struct stat outputStatus;
    if (!unusable) {
        folder = BatchFolderOf(output);
        if (!folder || !BatchCanWriteInto(folder)) {
            unusable = folder ? folder : output;
            verb = "write into";
        } else if (stat(output, &outputStatus) == 0 && S_ISDIR(outputStatus.st_mode)) {
            unusable = output;
            verb = "write";
            errno = EISDIR;
        }
    }
    char* optionsText = NULL;
    size_t optionsSize = 0;
    BatchOption* fileOptions = NULL;
    size_t fileOptionCount = 0;
    if (!unusable && optionsPath) {
        optionsText = BatchReadText(optionsPath, &optionsSize);
        if (optionsText)
            fileOptions = malloc(BatchLineCount(optionsText, optionsSize) * sizeof *fileOptions);
        if (optionsText && !fileOptions)
            errno = ENOMEM;
        if (!fileOptions)
            unusable = optionsPath;
        else
            fileOptionCount = BatchParseOptionsFile(optionsText, optionsSize, fileOptions);
    }
    /* A stop signal from here on ends the job through the engine's abort, and whatever the job
       started to write is removed. */
    BatchCatchStopSignals();
    BatchPrivateFile written = {NULL, NULL};
    if (!unusable && !BatchMakePrivateFile(folder, output, &written)) {
        unusable = folder;
        verb = "write into";
    }
    if (unusable) {
        fprintf(stderr, "tonalyst-batch: cannot %s '%s': %s\n", verb, unusable, reason[0] ? reason : strerror(errno));
        free(fileOptions);
        free(optionsText);
        free(folder);
        free(text);
        free(settings);
        return 1;
    }
    free(folder);

    char version[1100] = "";
    HLGetProfilerOptionEx(NULL, "Version", version, (int32_t)sizeof version);
    BatchSimplify(version);
    char copyright[1400];
    snprintf(copyright, sizeof copyright,
             "%s\nApplication: %s %s, version number: %s - build %s, Library version: %s.", kBatchStyleCopyright,
             kBatchStyleVendor, kBatchStyleProduct, kBatchStyleVersion, kBatchStyleBuild, version);
    char intentText[16];
    snprintf(intentText, sizeof intentText, "%d", intent);

    HLProfilerRef profiler = HLNewHLProfilerRef();
    HLFileSpecRef spec = HLNewFileSpecRef();
    HLName2FileSpec(spec, written.file);
    if (profileInput)
        HLSetProfilerOption(profiler, "RefProfile", input);
    /* The worker's options in its order; their results are not examined, as there. */
    const char* const options[][2] = {
        {"DCSData", text ? text : ""},
        {"PCSData", text ? text : ""},
        {"DCSDataType", "CMYK"},
        {"ProfileSize", "2"},
        {"GridA2B0", "17"},
        {"GridA2B1", "17"},
        {"GridA2B2", "17"},
        {"GridB2A0", "33"},
        {"GridB2A1", "33"},
        {"GridB2A2", "17"},
        {"ProfileFormat", v4 ? "4" : "0"},
        {"Rendering", intentText},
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
    free(text);

    /* The user's options come after, so that they replace the worker's; unlike the worker, the
       job does not run on with an option the engine did not take. A profiler that could not be
       created is left to the save, which reports it. */
    int status = 0;
    for (size_t i = 0; profiler && status == 0 && i < fileOptionCount + settingCount; ++i) {
        const BatchOption* option = i < fileOptionCount ? &fileOptions[i] : &settings[i - fileOptionCount];
        const int32_t code = HLSetProfilerOption(profiler, option->key, option->value);
        if (code != 0) {
            fprintf(stderr, "tonalyst-batch: option '%s' = '%s' refused (code %d)\n", option->key, option->value,
                    (int)code);
            status = 2;
        }
    }
    free(fileOptions);
    free(optionsText);
    free(settings);

    /* Stopped before the profile was in place: nothing was written, and the program ends as the
       signal would have ended it. */
    int stopped = status == 0 && batchStopSignal;
    if (status == 0 && !stopped) {
        const int32_t result = HLSaveProfile(profiler, spec, BatchProgress, 0);
        if (batchLastPercent >= 0)
            fputc('\n', stderr);
        if (result != 0 && batchStopSignal) {
            stopped = 1;
        } else if (result != 0) {
            char message[1100] = "", shown[1100] = "";
            HLGetProfilerOptionEx(NULL, "LastErrorString", message, (int32_t)sizeof message);
            BatchUserErrorText(message, shown, sizeof shown);
            BatchNameOutput(shown, sizeof shown, written.file, output);
            fprintf(stderr, "tonalyst-batch: %s: the profile was not written: code %d%s\n", input, (int)result, shown);
            status = 1;
        } else {
            const int placed = BatchCommit(&written, output);
            if (placed < 0) {
                fprintf(stderr, "tonalyst-batch: cannot write '%s': %s\n", output, strerror(errno));
                status = 1;
            } else if (placed == 0) {
                stopped = 1;
            } else {
                BatchReportChoices(profiler);
            }
        }
    }
    BatchRemoveFolder(written.folder);
    free(written.folder);
    free(written.file);
    HLFreeFileSpecRef(spec);
    HLFreeHLProfilerRef(profiler);
    if (stopped) {
        const int signal = batchStopSignal;
        fprintf(stderr, "tonalyst-batch: stopped by signal %d (%s): the profile was not written\n", signal,
                strsignal(signal));
        struct sigaction standard;
        memset(&standard, 0, sizeof standard);
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(signal, &standard, NULL);
        raise(signal);
        status = 1;
    }
    return status;
}
