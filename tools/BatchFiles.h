/* The batch driver's files: the input and the options file read once, what a profile's header
   says, and the folder the output goes into. */
#ifndef TONALYST_BATCH_FILES_H
#define TONALYST_BATCH_FILES_H

#include <stddef.h>

/* Whether the name is that of a profile: ".icc" or ".icm" at its end, in any letter case. */
int BatchHasProfileName(const char* path);

/* An ICC profile carries its file signature 'acsp' at byte 36 of its header. */
int BatchIsProfileHeader(const unsigned char* header, long size);

/* The signature at the offset of the header as text, trailing blanks dropped. */
void BatchSignatureText(const unsigned char* header, size_t offset, char text[5]);

/* Only a CMYK profile describes a CMYK printing condition. Otherwise the text names the profile's
   class and colour space, and the answer is 0. */
int BatchIsCMYKReference(const unsigned char* header, char* reason, size_t size);

/* Whether both paths name one existing file, through links and other spellings of the path. */
int BatchSameFile(const char* first, const char* second);

/* The most the driver reads of a measurement or reference input and of an options file. */
extern const size_t kBatchInputLimit;
extern const size_t kBatchOptionsLimit;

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
int BatchEngineOpensAsProfile(const char* path, int regular);

/* Reads the file once. With profiles, an ICC profile is known by its signature or its name;
   anything else is text of at most limit bytes, read up to its first NUL byte. 0 with the
   reason when the file cannot be read or is no text; kind names what the file should be. */
int BatchReadFile(const char* path, size_t limit, int profiles, const char* kind, BatchFile* file, char* reason,
                  size_t size);

/* Whether the folder that will hold the output exists and takes new files; errno set when not. */
int BatchCanWriteInto(const char* folder);

/* The folder part of a path: "." without a separator, "/" for a file at the root; NULL when
   memory is short. */
char* BatchFolderOf(const char* path);

#endif
