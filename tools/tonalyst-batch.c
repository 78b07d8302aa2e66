/* The unattended profile job: one measurement file (or a CMYK reference profile) in, one ICC
   printer profile out, with the options the program's worker sets.

   tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize]

   Exit codes: 0 profile written, 1 the engine failed (its code and text on stderr), 2 usage. */
#define _POSIX_C_SOURCE 200809L
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Strandmere/HLStrandmere.h"

/* The program's built-in style values, which make the copyright text. */
static const char kBatchStyleCopyright[] = "Copyright (c) Velmora";
static const char kBatchStyleVendor[] = "Velmora";
static const char kBatchStyleProduct[] = "Tonalyst";
static const char kBatchStyleVersion[] = "2.0";
static const char kBatchStyleBuild[] = "";

static int batchLastPercent = -1;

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

static void BatchUsage(void)
{
    fprintf(stderr,
            "usage: tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize]\n"
            "  INPUT       CGATS measurement file of a CMYK chart, or a CMYK ICC profile (.icc/.icm)\n"
            "  OUTPUT      the ICC profile to write\n"
            "  --v4        write ICC version 4.2 (default 2.4)\n"
            "  --intent N  the profile's rendering intent (default 0)\n"
            "  --optimize  correct the measurements before the model is built\n");
}

/* The path names a profile as the program decides it: ".icc" or ".icm" after the first character. */
static int BatchIsProfilePath(const char* path)
{
    const char* rest = path[0] ? path + 1 : path;
    return strstr(rest, ".icc") != NULL || strstr(rest, ".icm") != NULL;
}

/* The whole file as a zero-terminated text, or NULL with errno set. */
static char* BatchReadText(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return NULL;
    size_t size = 0, capacity = 65536;
    char* text = malloc(capacity + 1);
    while (text) {
        size += fread(text + size, 1, capacity - size, file);
        if (size < capacity) {
            if (ferror(file)) {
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
    if (text)
        text[size] = '\0';
    return text;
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

int main(int argc, char** argv)
{
    const char* input = NULL;
    const char* output = NULL;
    int v4 = 0, intent = 0, optimize = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--v4") == 0) {
            v4 = 1;
        } else if (strcmp(argv[i], "--optimize") == 0) {
            optimize = 1;
        } else if (strcmp(argv[i], "--intent") == 0) {
            if (i + 1 >= argc || !BatchParseIntent(argv[i + 1], &intent)) {
                BatchUsage();
                return 2;
            }
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            BatchUsage();
            return 2;
        } else if (!input) {
            input = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            BatchUsage();
            return 2;
        }
    }
    if (!input || !output) {
        BatchUsage();
        return 2;
    }

    const int profileInput = BatchIsProfilePath(input);
    char* text = NULL;
    if (!profileInput) {
        text = BatchReadText(input);
        /* The engine then reports the missing data; the reason the file gave comes first. */
        if (!text)
            fprintf(stderr, "tonalyst-batch: cannot read '%s': %s\n", input, strerror(errno));
    }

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

    const int32_t result = HLSaveProfile(profiler, spec, BatchProgress, 0);
    if (batchLastPercent >= 0)
        fputc('\n', stderr);
    int status = 0;
    if (result != 0) {
        char message[1100] = "";
        HLGetProfilerOptionEx(NULL, "LastErrorString", message, (int32_t)sizeof message);
        fprintf(stderr, "tonalyst-batch: the profile was not written: code %d: %s\n", (int)result, message);
        status = 1;
    }
    HLFreeFileSpecRef(spec);
    HLFreeHLProfilerRef(profiler);
    return status;
}
