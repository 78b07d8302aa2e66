/* The batch driver's job: the engine's progress and the stop signals, the private folder the
   profile is written into, the commit that puts it in place, and the engine's words as the user
   reads them. */
#ifndef TONALYST_BATCH_JOB_H
#define TONALYST_BATCH_JOB_H

#include <stddef.h>
#include <stdint.h>

#include "BatchFiles.h"
#include "BatchOptions.h"
#include "Strandmere/HLStrandmere.h"

/* The engine writes the profile into a private folder beside the output, under the output's own
   name, so that the profile says the same whatever happens after; the job puts it in place
   itself. A name the engine would read as another (no UTF-8 text, a backslash) is written under
   a plain name instead, and the profile described by the output's name as text. */
typedef struct {
    /* The folder as the system names it. */
    char* folder;
    /* The profile's path in it as the engine and the job reach it. */
    char* file;
    /* The output's name as text when the file is not named so, else NULL. */
    char* description;
    /* Open while the folder is reached through it, else -1. */
    int descriptor;
} BatchPrivateFile;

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

/* The signal that asked the job to stop, 0 while none did. */
int BatchStopSignal(void);

/* The engine's progress callback: the percent done on stderr, and the engine's abort once a stop
   signal came, as Esc does in the program. */
int32_t BatchProgress(int32_t done, int32_t total, int32_t user);

/* Ends the progress line, when one was begun. */
void BatchEndProgress(void);

/* From here on a stop signal (SIGINT, SIGTERM, SIGHUP) only sets the flag, and a signal the
   caller ignores stays ignored; a file-size limit fails the write it stops, as a full disk does. */
void BatchCatchSignals(void);

/* Makes the private folder beside the output and names the file in it the engine writes; 0 with
   errno set when it cannot, whatever it made left for BatchRemovePrivateFile. */
int BatchMakePrivateFile(const char* outputFolder, const char* output, BatchPrivateFile* made);

/* Removes the private folder and whatever the job left in it. */
void BatchRemovePrivateFile(BatchPrivateFile* made);

/* A reference that came through a pipe, or whose name or path the engine takes for another file,
   is copied into the private folder, since the engine opens a reference by its path. */
int BatchCopyReference(const char* input, BatchJob* job);

/* Puts the written profile in place of the output, keeping an older output's permissions; the
   stop signals wait meanwhile, so that a signal either comes before and nothing changes or
   after the output is complete. Answers 0 when stopped, -1 with errno set when it failed. */
int BatchCommit(const BatchPrivateFile* made, const char* output);

/* What the automatic ink total and black point resolved to, as the engine stored them. */
void BatchReportChoices(HLProfilerRef profiler);

/* The engine's error text as a user reads it: "Error=19 (BEGIN_DATA missing, 2210)" becomes
   " (BEGIN_DATA missing)"; the code is printed already and the source line means nothing here. */
void BatchUserErrorText(const char* message, char* out, size_t size);

/* The engine's text names a file of the private folder, or the temporary file it wrote that one
   through: the user knows it by the name given, however long. A new text, NULL when memory is
   short. */
char* BatchNamedAs(const char* text, const char* inside, const char* given);

/* The program ends as the stop signal would have ended it. */
void BatchEndBySignal(void);

#endif
