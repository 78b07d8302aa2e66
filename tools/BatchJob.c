/* The batch driver's job: the engine's progress and the stop signals, the private folder the
   profile is written into, the commit that puts it in place, and the engine's words as the user
   reads them. */
#define _POSIX_C_SOURCE 200809L
#include "BatchJob.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int batchLastPercent = -1;

/* The answer of the progress callback that stops the engine, as Esc does in the program. */
enum { kBatchAbort = 18273645 };

/* The signal that asked the job to stop, 0 while none did. */
static volatile sig_atomic_t batchStopSignal = 0;

static void BatchStopHandler(int signal)
{
    batchStopSignal = signal;
}

int BatchStopSignal(void)
{
    return batchStopSignal;
}

int32_t BatchProgress(int32_t done, int32_t total, int32_t user)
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

void BatchEndProgress(void)
{
    if (batchLastPercent >= 0)
        fputc('\n', stderr);
}

/* The signals that stop the job as Esc does in the program: an interrupt, a request to end, and
   the hang-up of the terminal the job runs in. */
static const int kBatchStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void BatchCatchSignals(void)
{
    for (size_t i = 0; i < sizeof kBatchStopSignals / sizeof kBatchStopSignals[0]; ++i) {
        struct sigaction stop, old;
        memset(&stop, 0, sizeof stop);
        stop.sa_handler = BatchStopHandler;
        stop.sa_flags = SA_RESTART;
        sigemptyset(&stop.sa_mask);
        if (sigaction(kBatchStopSignals[i], NULL, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(kBatchStopSignals[i], &stop, NULL);
    }
    /* A write past the file-size limit then fails with EFBIG, which the writer reports, instead
       of ending the program without a word in the middle of the file. */
    signal(SIGXFSZ, SIG_IGN);
}

/* The name the profile is written under when the engine would not take the output's own. */
static const char kBatchPlainName[] = "profile.icc";

/* The private folder's name, its last six letters made unique. */
static const char kBatchPrivateName[] = "/.tonalyst-batch-XXXXXX";

/* What the engine adds to a file's name for the temporary file it writes that one through,
   ".<pid>.<n>.tmp", at its longest. */
static const size_t kBatchTemporaryRoom = sizeof ".2147483647.4294967295.tmp" - 1;

/* The engine keeps 1023 bytes of an error's text, its words and the path it names: a path of the
   private folder of more than half of that would not come back whole for the job to name the
   output in its place. The system's longest path is far longer. */
enum { kBatchEnginePathRoom = 511 };

/* Whether a path of the private folder, the engine's temporary file's the longest, would be too
   long for the engine's error texts, and maybe for the system, though the output's own is not. */
static int BatchPrivatePathTooLong(const char* outputFolder, const char* fileName)
{
    size_t name = strlen(fileName) + kBatchTemporaryRoom;
    if (name > NAME_MAX)
        name = NAME_MAX;
    return strlen(outputFolder) + sizeof kBatchPrivateName + name > kBatchEnginePathRoom;
}

/* The folder reached through a descriptor of its own as a path of plain text and a few bytes,
   the descriptor kept open in made; 0 with errno set when it cannot be. */
static int BatchReachThroughDescriptor(const char* folder, BatchPrivateFile* made, char* reached, size_t size)
{
    made->descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made->descriptor < 0)
        return 0;
    snprintf(reached, size, "/proc/self/fd/%d", made->descriptor);
    /* A system without /proc gives no such path. */
    if (access(reached, W_OK | X_OK) != 0) {
        errno = ENOTSUP;
        return 0;
    }
    return 1;
}

int BatchMakePrivateFile(const char* outputFolder, const char* output, BatchPrivateFile* made)
{
    const char* slash = strrchr(output, '/');
    const char* name = slash ? slash + 1 : output;
    made->descriptor = -1;
    const char* fileName = name;
    if (!BatchEngineTakesPath(name)) {
        fileName = kBatchPlainName;
        if (!(made->description = BatchNameText(name))) {
            errno = ENOMEM;
            return 0;
        }
    }
    /* A folder whose private paths would be too long for the system is reached through a
       descriptor: the private folder is made in it, and the engine and the job name the files
       through that short path. */
    char reached[64];
    const char* folder = outputFolder;
    if (BatchPrivatePathTooLong(outputFolder, fileName)) {
        if (!BatchReachThroughDescriptor(outputFolder, made, reached, sizeof reached))
            return 0;
        folder = reached;
    }
    const size_t folderLength = strlen(folder) + sizeof kBatchPrivateName;
    made->folder = malloc(folderLength);
    if (!made->folder) {
        errno = ENOMEM;
        return 0;
    }
    snprintf(made->folder, folderLength, "%s%s", folder, kBatchPrivateName);
    if (!mkdtemp(made->folder)) {
        free(made->folder);
        made->folder = NULL;
        return 0;
    }
    /* A folder the engine would read as another name is reached through a descriptor of its own,
       whose path is plain text. */
    const char* engineFolder = made->folder;
    if (!BatchEngineTakesPath(made->folder)) {
        if (!BatchReachThroughDescriptor(made->folder, made, reached, sizeof reached))
            return 0;
        engineFolder = reached;
    }
    const size_t fileLength = strlen(engineFolder) + 1 + strlen(fileName) + 1;
    if (!(made->file = malloc(fileLength))) {
        errno = ENOMEM;
        return 0;
    }
    snprintf(made->file, fileLength, "%s/%s", engineFolder, fileName);
    return 1;
}

void BatchRemovePrivateFile(BatchPrivateFile* made)
{
    if (made->folder) {
        DIR* listing = opendir(made->folder);
        if (listing) {
            const int descriptor = dirfd(listing);
            for (struct dirent* entry; (entry = readdir(listing)) != NULL;)
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    unlinkat(descriptor, entry->d_name, 0);
            closedir(listing);
        }
        rmdir(made->folder);
    }
    if (made->descriptor >= 0)
        close(made->descriptor);
    free(made->folder);
    free(made->file);
    free(made->description);
}

int BatchCommit(const BatchPrivateFile* made, const char* output)
{
    sigset_t stops, before;
    sigemptyset(&stops);
    for (size_t i = 0; i < sizeof kBatchStopSignals / sizeof kBatchStopSignals[0]; ++i)
        sigaddset(&stops, kBatchStopSignals[i]);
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
void BatchReportChoices(HLProfilerRef profiler)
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
void BatchUserErrorText(const char* message, char* out, size_t size)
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
char* BatchNamedAs(const char* text, const char* inside, const char* given)
{
    const size_t insideLength = strlen(inside), givenLength = strlen(given);
    size_t count = 0;
    for (const char* at = insideLength ? strstr(text, inside) : NULL; at; at = strstr(at + insideLength, inside))
        ++count;
    char* named = malloc(strlen(text) + count * givenLength + 1);
    if (!named)
        return NULL;
    char* out = named;
    for (const char* at = text; *at;) {
        const char* found = count ? strstr(at, inside) : NULL;
        if (!found) {
            strcpy(out, at);
            return named;
        }
        memcpy(out, at, (size_t)(found - at));
        out += found - at;
        memcpy(out, given, givenLength);
        out += givenLength;
        at = found + insideLength;
        at += BatchTemporarySuffix(at);
    }
    *out = '\0';
    return named;
}

/* A reference that came through a pipe, or whose name the engine takes for another file type, is
   written to the private folder under a profile's name, since the engine opens a reference by
   its path. */
int BatchCopyReference(const char* input, BatchJob* job)
{
    job->reference = input;
    if (!job->input.profile || job->input.byPath)
        return 1;
    /* Beside the profile, under a name without extension, which the engine opens as a profile
       and which no output has. */
    const size_t folderLength = (size_t)(strrchr(job->written.file, '/') - job->written.file);
    const size_t size = folderLength + sizeof "/reference";
    job->referenceCopy = malloc(size);
    if (!job->referenceCopy) {
        errno = ENOMEM;
        return 0;
    }
    snprintf(job->referenceCopy, size, "%.*s/reference", (int)folderLength, job->written.file);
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

/* The program ends as the stop signal would have ended it. */
void BatchEndBySignal(void)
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
