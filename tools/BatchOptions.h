/* The batch driver's options: the lines of an options file and the --set arguments, split into
   key and value, and the checks of the values the README describes. */
#ifndef TONALYST_BATCH_OPTIONS_H
#define TONALYST_BATCH_OPTIONS_H

#include <stddef.h>

/* One option the user adds: a line of the options file or a --set argument. */
typedef struct {
    const char* key;
    const char* value;
} BatchOption;

/* Splits "KEY=VALUE" in place at its first "="; 0 when there is none or the key is empty. */
int BatchSplitOption(char* line, BatchOption* option);

/* The options file's lines in place, in their order: each line without its line end ("\n",
   "\r\n" or a lone "\r", as editors save them), a UTF-8 byte-order mark before the first
   skipped, lines without a key before an "=" skipped. Returns how many were stored. */
size_t BatchParseOptionsFile(char* text, size_t size, BatchOption* options);

/* The lines a file of size bytes can hold at most: one more than its line-end characters. */
size_t BatchLineCount(const char* text, size_t size);

/* Whether the driver checks the option's values itself. */
int BatchIsCheckedOption(const char* key);

/* Whether the option's value is one it takes; when not, says so on stderr, with what it takes or
   why its file does not serve. */
int BatchCheckOption(const BatchOption* option);

/* Whether every one of the options takes its value; the first that does not is said on stderr. */
int BatchCheckOptions(const BatchOption* options, size_t count);

#endif
