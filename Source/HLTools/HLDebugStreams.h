// The streams of the debug log: the one behind the system debugger output, and a stream whose
// writes become debug-log writes on a channel. Both report "HLStream" as their class name.
#pragma once
#include <cstdint>

#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"

// Collects partial lines and hands every completed line to the debugger output in one call.
class HLOutputDebugStream : public HLStreamImplemented
{
public:
    HLOutputDebugStream();
    ~HLOutputDebugStream() override;

    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;

private:
    HLBuffer buffer_;
};

class HLDebugOutputStream : public HLStreamImplemented
{
public:
    HLDebugOutputStream(int32_t channel, bool enabled);
    ~HLDebugOutputStream() override;

    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;

private:
    int32_t channel_;
    bool enabled_;
};
