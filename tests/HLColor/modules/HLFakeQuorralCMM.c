/* A stand-in for the outside colour-management module, for the tests of its engine transform.
 * The first text of qrlCreateTransform says "in-channels in-bits out-channels out-bits"
 * ("refuse" makes creation fail); a second text containing "fail" makes conversions fail.
 * Conversions copy the input samples channel by channel, rescaled to the output sample size.
 * The fakeQrl* exports let a test set the ink description and watch the handles. Built once
 * complete and once without qrlDecodeXMLData (FAKE_QRL_WITHOUT_DECODE). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define FAKE_EXPORT __attribute__((visibility("default")))

typedef struct FakeTransform {
    int32_t inChannels, inBits, outChannels, outBits;
    int32_t failConvert;
} FakeTransform;

static const char* gInkText = "";
static int32_t gInkLength = -1; /* -1: the length of the text */
static int32_t gOpen = 0;
static int32_t gClosed = 0;

FAKE_EXPORT void fakeQrlSetInkText(const char* text, int32_t reportedLength)
{
    gInkText = text ? text : "";
    gInkLength = reportedLength;
}

FAKE_EXPORT int32_t fakeQrlOpenCount(void) { return gOpen; }
FAKE_EXPORT int32_t fakeQrlCloseCount(void) { return gClosed; }

FAKE_EXPORT int32_t qrlGetVersion(void) { return 1; }

FAKE_EXPORT void* qrlCreateTransform(const char* first, const char* second)
{
    FakeTransform t;
    memset(&t, 0, sizeof t);
    if (!first || strcmp(first, "refuse") == 0)
        return NULL;
    if (sscanf(first, "%d %d %d %d", &t.inChannels, &t.inBits, &t.outChannels, &t.outBits) != 4)
        return NULL;
    t.failConvert = second && strstr(second, "fail") != NULL;
    FakeTransform* handle = (FakeTransform*)malloc(sizeof t);
    if (!handle)
        return NULL;
    *handle = t;
    ++gOpen;
    return handle;
}

FAKE_EXPORT void* qrlCreateTransformW(const wchar_t* first, const wchar_t* second) { return NULL; }
FAKE_EXPORT void* qrlCreateTransformEx(const char* first, const char* second, int32_t flags) { return NULL; }

static uint32_t ReadSample(const void* samples, int32_t bits, int32_t i)
{
    return bits == 16 ? ((const uint16_t*)samples)[i] : ((const uint8_t*)samples)[i];
}

FAKE_EXPORT int32_t qrlConvertColors(void* handle, const void* in, void* out, int32_t count, int32_t lines,
                                     int32_t inStride, int32_t outStride)
{
    const FakeTransform* t = (const FakeTransform*)handle;
    if (!t || count != 1 || lines != 1)
        return 2;
    if (t->failConvert)
        return 7;
    for (int32_t i = 0; i < t->outChannels; ++i) {
        uint32_t v = i < t->inChannels ? ReadSample(in, t->inBits, i) : 0;
        if (t->inBits == 8 && t->outBits == 16)
            v *= 257;
        else if (t->inBits == 16 && t->outBits == 8)
            v = (v + 128) / 257;
        if (t->outBits == 16)
            ((uint16_t*)out)[i] = (uint16_t)v;
        else
            ((uint8_t*)out)[i] = (uint8_t)v;
    }
    return 0;
}

FAKE_EXPORT int32_t qrlGetInChannels(void* handle) { return ((const FakeTransform*)handle)->inChannels; }
FAKE_EXPORT int32_t qrlGetInBPC(void* handle) { return ((const FakeTransform*)handle)->inBits; }
FAKE_EXPORT int32_t qrlGetOutChannels(void* handle) { return ((const FakeTransform*)handle)->outChannels; }
FAKE_EXPORT int32_t qrlGetOutBPC(void* handle) { return ((const FakeTransform*)handle)->outBits; }

FAKE_EXPORT void qrlCloseTransform(void** handle)
{
    if (handle && *handle) {
        free(*handle);
        *handle = NULL;
        --gOpen;
        ++gClosed;
    }
}

/* Writes the text without a terminator, never more bytes than it reported. */
FAKE_EXPORT int32_t qrlGetOutChannelsEx(void* handle, char* buffer)
{
    const int32_t textLength = (int32_t)strlen(gInkText);
    const int32_t reported = gInkLength >= 0 || gInkLength < -1 ? gInkLength : textLength;
    if (buffer && reported > 0)
        memcpy(buffer, gInkText, (size_t)(reported < textLength ? reported : textLength));
    return reported;
}

#ifndef FAKE_QRL_WITHOUT_DECODE
FAKE_EXPORT int32_t qrlDecodeXMLData(const char* xml, void* result) { return 0; }
#endif
