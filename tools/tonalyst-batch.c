/* The unattended profile job: one measurement file (or a CMYK reference profile) in, one ICC
   printer profile out, with the options the program's worker sets and any the user adds.

   tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize] [--options FILE] [--set KEY=VALUE]...

   Exit codes: 0 profile written; 1 an input, the output's folder or the options file cannot be
   used, or the engine failed (its code and text on stderr); 2 usage or an option the engine
   refuses. */
#define _POSIX_C_SOURCE 200809L
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
    return 0;
}

static void BatchUsage(FILE* stream)
{
    fprintf(stream,
            "usage: tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize] [--options FILE]\n"
            "                      [--set KEY=VALUE]...\n"
            "  INPUT            CGATS measurement file of a CMYK chart, or a CMYK ICC profile (.icc/.icm)\n"
            "  OUTPUT           the ICC profile to write\n"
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

/* The path names a profile as the program decides it: ".icc" or ".icm" after the first character. */
static int BatchIsProfilePath(const char* path)
{
    const char* rest = path[0] ? path + 1 : path;
    return strstr(rest, ".icc") != NULL || strstr(rest, ".icm") != NULL;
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

    /* Everything the job needs from the file system is checked before the engine starts. */
    const int profileInput = BatchIsProfilePath(input);
    char* text = NULL;
    size_t textSize = 0;
    const char* unusable = NULL;
    const char* verb = "read";
    if (profileInput ? !BatchCanRead(input) : (text = BatchReadText(input, &textSize)) == NULL)
        unusable = input;
    char* folder = NULL;
    if (!unusable) {
        folder = BatchFolderOf(output);
        if (!folder || !BatchCanWriteInto(folder)) {
            unusable = folder ? folder : output;
            verb = "write into";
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
    if (unusable) {
        fprintf(stderr, "tonalyst-batch: cannot %s '%s': %s\n", verb, unusable, strerror(errno));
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
    HLName2FileSpec(spec, output);
    if (profileInput)
        HLSetProfilerOption(profiler, "RefProfile", input);
    /* The worker's options in its order; their results are not examined, as there. */
    const char* const options[][2] = {
        {"DCSData", text ? text : ""},
        {"PCSData", text ? text : ""},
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

    if (status == 0) {
        const int32_t result = HLSaveProfile(profiler, spec, BatchProgress, 0);
        if (batchLastPercent >= 0)
            fputc('\n', stderr);
        if (result != 0) {
            char message[1100] = "", shown[1100] = "";
            HLGetProfilerOptionEx(NULL, "LastErrorString", message, (int32_t)sizeof message);
            BatchUserErrorText(message, shown, sizeof shown);
            fprintf(stderr, "tonalyst-batch: %s: the profile was not written: code %d%s\n", input, (int)result, shown);
            status = 1;
        } else {
            BatchReportChoices(profiler);
        }
    }
    HLFreeFileSpecRef(spec);
    HLFreeHLProfilerRef(profiler);
    return status;
}
