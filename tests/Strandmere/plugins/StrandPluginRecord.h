/* What the recording library keeps of the calls it receives, read by the tests through its
   export StrandPluginCalls. Plain C: the library is built from C. */
#ifndef STRAND_PLUGIN_RECORD_H
#define STRAND_PLUGIN_RECORD_H

typedef struct StrandPluginRecord {
    int limitSlope;
    int limitSlopeEx;
    int fsSpec2FileSpec;
    int readProfile;
    void* handle;
    double minSlope;
    double maxSlope;
} StrandPluginRecord;

#endif
