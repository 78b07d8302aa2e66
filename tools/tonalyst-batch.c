/* The unattended profile job: one measurement file (or a CMYK reference profile) in, one ICC
   printer profile out, with the options the program's worker sets and any the user adds.

   tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize] [--options FILE] [--set KEY=VALUE]...

   Exit codes: 0 profile written; 1 an input, the output or its folder or the options file cannot
   be used, or the engine failed (its code and text on stderr); 2 usage, an output name that does
   not end in ".icc" or ".icm", an option value the option does not take, or an option the engine
   refuses. SIGINT, SIGTERM or SIGHUP stops the job: nothing it wrote remains, and the program
   ends by that signal. A file-size limit fails the write as a full disk does (exit 1).

   Here are main and its stages; the checks of the option values are in BatchOptions.c, the
   reading of the input and the options file in BatchFiles.c, and the job's progress, signals,
   private folder and commit in BatchJob.c. */
#define _POSIX_C_SOURCE 200809L
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "BatchFiles.h"
#include "BatchJob.h"
#include "BatchOptions.h"
#include "Strandmere/HLStrandmere.h"

/* The program's built-in style values, which make the copyright text. */
static const char kBatchStyleCopyright[] = "Copyright (c) Velmora";
static const char kBatchStyleVendor[] = "Velmora";
static const char kBatchStyleProduct[] = "Tonalyst";
/* The project's version and build number, which the program's style file carries too. */
static const char kBatchStyleVersion[] = TONALYST_BATCH_VERSION;
static const char kBatchStyleBuild[] = TONALYST_BATCH_BUILD;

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
    /* The system takes no longer path: the profile could not be put in place. */
    if (strlen(arguments->output) >= PATH_MAX)
        return BatchCannot("write", arguments->output, strerror(ENAMETOOLONG));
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

/* From here on a stop signal ends the job through the engine's abort, and whatever the job
   started to write is removed. */
static int BatchMakePrivateFolder(const BatchArguments* arguments, BatchJob* job)
{
    BatchCatchSignals();
    if (!BatchMakePrivateFile(job->folder, arguments->output, &job->written))
        return BatchCannot("write into", job->folder, strerror(errno));
    /* The copy is written for the output, as its profile is: a write that fails names it. */
    if (!BatchCopyReference(arguments->input, job))
        return BatchCannot("write", arguments->output, strerror(errno));
    return kBatchGoOn;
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
    /* A profile the engine writes under a plain name is described by the output's all the same. */
    if (job->written.description)
        HLSetProfilerOption(profiler, "Description", job->written.description);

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
    if ((job->stopped = BatchStopSignal() != 0))
        return 1;
    const int32_t result = HLSaveProfile(profiler, job->spec, BatchProgress, 0);
    BatchEndProgress();
    if (result != 0 && (job->stopped = BatchStopSignal() != 0))
        return 1;
    if (result != 0) {
        char message[1100] = "", shown[1100] = "";
        HLGetProfilerOptionEx(NULL, "LastErrorString", message, (int32_t)sizeof message);
        BatchUserErrorText(message, shown, sizeof shown);
        char* reference = job->referenceCopy ? BatchNamedAs(shown, job->referenceCopy, arguments->input) : NULL;
        char* named = BatchNamedAs(reference ? reference : shown, job->written.file, arguments->output);
        fprintf(stderr, "tonalyst-batch: %s: the profile was not written: code %d%s\n", arguments->input, (int)result,
                named ? named : reference ? reference : shown);
        free(named);
        free(reference);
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
    BatchRemovePrivateFile(&job->written);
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


int main(int argc, char** argv)
{
    BatchArguments arguments;
    BatchJob job = {.written = {.descriptor = -1}};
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
