/* The batch driver's options: the lines of an options file and the --set arguments, split into
   key and value, and the checks of the values the README describes. */
#define _POSIX_C_SOURCE 200809L
#include "BatchOptions.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "BatchFiles.h"

/* Splits "KEY=VALUE" in place at its first "="; 0 when there is none or the key is empty. */
int BatchSplitOption(char* line, BatchOption* option)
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
size_t BatchParseOptionsFile(char* text, size_t size, BatchOption* options)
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
size_t BatchLineCount(const char* text, size_t size)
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

/* The least total ink a CMYK profile prints: one solid ink. The engine holds a smaller total as
   this one, and a black point of less ink cannot print the chart's solids. */
static const double kBatchLeastInkTotal = 100;

/* The total ink in percent, fixed against the automatic black point by "Lock". */
static int BatchIsInkTotal(const char* value)
{
    const char* words[3];
    size_t lengths[3];
    const size_t count = BatchWords(value, words, lengths, 2);
    return strcmp(value, "Auto") == 0 ||
           ((count == 1 || (count == 2 && BatchIsWord(words[1], lengths[1], "Lock"))) &&
            BatchIsNumber(words[0], lengths[0], kBatchLeastInkTotal, 400, kBatchDecimalComma));
}

/* Whether numbers written as BatchIsNumber takes them without a decimal comma add up to at least
   the whole number least, as they are written: their digits are added place by place, since their
   binary values may fall short (33.4 + 33.3 + 33.3 + 0 is 99.99999999999999 in doubles). */
static int BatchAddsUpTo(const char* const words[], const size_t lengths[], size_t count, long least)
{
    /* A checked number has fewer than 32 characters, so fewer than 32 decimal places. */
    enum { kPlaces = 32 };
    int places[kPlaces] = {0};
    long whole = 0;
    for (size_t i = 0; i < count; ++i) {
        const char* point = memchr(words[i], '.', lengths[i]);
        const size_t digits = point ? (size_t)(point - words[i]) : lengths[i];
        long number = 0;
        for (size_t j = 0; j < digits; ++j)
            number = number * 10 + (words[i][j] - '0');
        whole += number;
        for (size_t j = digits + 1; j < lengths[i]; ++j)
            places[j - digits - 1] += words[i][j] - '0';
    }
    int carry = 0;
    for (size_t j = kPlaces; j-- > 0;)
        carry = (places[j] + carry) / 10;
    return whole + carry >= least;
}

/* The words of the ink-maximum modes, which the engine looks for in the text in this spelling. */
static const char* const kBatchInkMaxModes[] = {"Auto",     "Lock",    "BalanceCMY", "AutoCMY",
                                                "EqualCMY", "Profile", "AdobeBPC",   "AutoProfile"};

/* Four ink maxima of C, M, Y and K in percent, optionally one mode word; the engine reads these
   numbers with a decimal point only. They propose the black point, the darkest colour: one of
   less ink than the least total (0 0 0 0.001, 5 5 5 5) makes a profile that prints next to no
   ink. */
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
    for (size_t i = 0; i < 4; ++i)
        if (!BatchIsNumber(words[i], lengths[i], 0, 100, 0))
            return 0;
    return BatchAddsUpTo(words, lengths, 4, (long)kBatchLeastInkTotal);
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
     "it takes Auto or a total ink of at least 100 (one solid ink) and at most 400 (percent), optionally followed "
     "by Lock", NULL},
    {"InkMax", BatchIsInkMax,
     "it takes Auto or four ink maxima for C M Y K of 0 to 100 (percent, with a decimal point) that add up to at "
     "least 100 (the least total ink), optionally followed by one mode: Auto, Lock, BalanceCMY, AutoCMY, EqualCMY, "
     "Profile, AdobeBPC or AutoProfile", NULL},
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
int BatchIsCheckedOption(const char* key)
{
    for (size_t i = 0; i < sizeof kBatchCheckedOptions / sizeof kBatchCheckedOptions[0]; ++i)
        if (strcmp(key, kBatchCheckedOptions[i].key) == 0)
            return 1;
    return 0;
}

/* Whether the option's value is one it takes; when not, says so on stderr, with what it takes or
   why its file does not serve. */
int BatchCheckOption(const BatchOption* option)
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

int BatchCheckOptions(const BatchOption* options, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!BatchCheckOption(&options[i]))
            return 0;
    return 1;
}
