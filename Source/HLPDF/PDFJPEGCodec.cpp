// The JPEG coders on libjpeg. Every call into libjpeg goes through a trampoline below that sets
// the jump target of the error exit; the trampolines hold no object with a destructor, so the
// long jump out of libjpeg's C frames skips nothing. The error text is taken before the jump and
// raised as a PDF error by the caller.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jpeglib.h>
#include <jerror.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFImageCodecs.h"
#include "HLPDF/PDFObj.h"
#include "HLTools/HLModuleMgr.h"

// Decodes and encodes JPEG data behind a byte-stream interface, with one row of samples at a time
// between the caller and libjpeg. The first Read takes in the whole source, checks the frame
// against a limit and then hands out rows; Write gathers bytes into rows, and Flush finishes the
// JPEG in memory and passes it on. Both directions share this error trap: libjpeg's exit handler
// stores the text in it and jumps back, and the caller of the failed step turns the text into an
// exception. Setting a new stream discards the coding state.
struct PDFJPEGErrorTrap
{
    // Has to stay the first member: libjpeg holds a pointer to this field, and TrapErrorExit casts
    // that pointer back to the whole trap, which works only at offset zero.
    jpeg_error_mgr manager;
    // Valid only while the function that called setjmp on it is still running, so each trampoline
    // sets it anew before it enters libjpeg.
    jmp_buf target;
    // An empty string means that no error text was stored; RaiseCodecError then uses its fallback.
    char message[JMSG_LENGTH_MAX];
};

namespace PDFJPEGCodecLocal {

// libjpeg relies on this handler not returning, as its own code does not check for errors
// afterwards. The jump value 1 is what makes the setjmp test in the trampoline true.
extern "C" void TrapErrorExit(j_common_ptr info)
{
    PDFJPEGErrorTrap* trap = reinterpret_cast<PDFJPEGErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->target, 1);
}

// Warnings are not printed; data that end early are an error, not a grey rest of the image.
extern "C" void TrapEmitMessage(j_common_ptr info, int level)
{
    // libjpeg gives warnings the level -1 and trace messages 0 or more, so trace messages pass
    // both tests and are dropped.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        TrapErrorExit(info);
    if (level < 0)
        info->err->num_warnings++;
}

extern "C" void TrapOutputMessage(j_common_ptr) {}

// jpeg_std_error fills the whole table, including the format_message that TrapErrorExit calls, so
// it has to come before the three overrides.
void InitTrap(PDFJPEGErrorTrap& trap)
{
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapErrorExit;
    trap.manager.emit_message = TrapEmitMessage;
    trap.manager.output_message = TrapOutputMessage;
    trap.message[0] = 0;
}

// ---- trampolines: false after a libjpeg error, whose text is in the trap ----

bool TryCreateDecompress(jpeg_decompress_struct* info, PDFJPEGErrorTrap* trap)
{
    // setjmp gives 0 when called directly and 1 when TrapErrorExit jumps back, so the second
    // return takes the false branch. The other trampolines follow the same pattern.
    if (setjmp(trap->target))
        return false;
    jpeg_create_decompress(info);
    return true;
}

// jpeg_mem_src keeps the pointer and copies nothing, so the data must stay in place until decoding
// ends; the input vector of the decode state sees to that.
bool TryReadHeader(jpeg_decompress_struct* info, PDFJPEGErrorTrap* trap, const uint8_t* data, unsigned long size)
{
    if (setjmp(trap->target))
        return false;
    jpeg_mem_src(info, data, size);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool TryStartDecompress(jpeg_decompress_struct* info, PDFJPEGErrorTrap* trap, long memoryLimit)
{
    if (setjmp(trap->target))
        return false;
    // The memory manager exists only after the create call, and the start call allocates the large
    // work buffers, so the limit has to be set between the two.
    info->mem->max_memory_to_use = memoryLimit;
    jpeg_start_decompress(info);
    return true;
}

// The row must have room for output_width times output_components bytes. A count other than 1 is
// reported as a failure as well.
bool TryReadRow(jpeg_decompress_struct* info, PDFJPEGErrorTrap* trap, JSAMPROW row)
{
    if (setjmp(trap->target))
        return false;
    return jpeg_read_scanlines(info, &row, 1) == 1;
}

bool TryFinishDecompress(jpeg_decompress_struct* info, PDFJPEGErrorTrap* trap)
{
    if (setjmp(trap->target))
        return false;
    jpeg_finish_decompress(info);
    return true;
}

bool TryCreateCompress(jpeg_compress_struct* info, PDFJPEGErrorTrap* trap)
{
    if (setjmp(trap->target))
        return false;
    jpeg_create_compress(info);
    return true;
}

// The order of the calls matters: jpeg_set_defaults derives its settings from in_color_space, and
// the colour space and quality calls then change those defaults. libjpeg keeps the addresses of
// output and outputSize and writes through them later, so both must outlive this call.
bool TryStartCompress(jpeg_compress_struct* info, PDFJPEGErrorTrap* trap, unsigned char** output,
                      unsigned long* outputSize, int width, int height, int components, J_COLOR_SPACE space,
                      int quality)
{
    if (setjmp(trap->target))
        return false;
    jpeg_mem_dest(info, output, outputSize);
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = components;
    info->in_color_space = space;
    jpeg_set_defaults(info);
    // CMYK is stored as ink amounts, as PDF readers take DCT samples, without YCCK; libjpeg
    // marks it with an APP14 segment of transform 0.
    if (space == JCS_CMYK)
        jpeg_set_colorspace(info, JCS_CMYK);
    // TRUE holds the quantization values to the 8-bit range of baseline JPEG, even at low quality.
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    return true;
}

bool TryWriteRow(jpeg_compress_struct* info, PDFJPEGErrorTrap* trap, JSAMPROW row)
{
    if (setjmp(trap->target))
        return false;
    return jpeg_write_scanlines(info, &row, 1) == 1;
}

// The output pointer and size given to TryStartCompress are final only after this has succeeded.
bool TryFinishCompress(jpeg_compress_struct* info, PDFJPEGErrorTrap* trap)
{
    if (setjmp(trap->target))
        return false;
    jpeg_finish_compress(info);
    return true;
}

[[noreturn]] void RaiseCodecError(const PDFJPEGErrorTrap& trap, const char* fallback, int32_t line)
{
    PDFRaiseError(kPDFErrInvalidContent, trap.message[0] ? trap.message : fallback, PDFJPEGDecode::kSource, line);
}

}  // namespace PDFJPEGCodecLocal

// The trap and the libjpeg struct live together on the heap because info.err points into the trap;
// neither may move while libjpeg is in use.
struct PDFJPEGDecodeState
{
    PDFJPEGErrorTrap trap;
    jpeg_decompress_struct info;
    // Set after a successful create, so that the destructor does not hand libjpeg a struct it has
    // not set up.
    bool created = false;
    bool finished = false;
    std::vector<uint8_t> input;
    std::vector<uint8_t> row;
    size_t rowPosition = 0;
    size_t rowSize = 0;

    ~PDFJPEGDecodeState()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

struct PDFJPEGEncodeState
{
    PDFJPEGErrorTrap trap;
    jpeg_compress_struct info;
    bool created = false;
    // True between a successful start and the finish; Flush uses it to tell whether there is an
    // image to complete.
    bool started = false;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    std::vector<uint8_t> row;
    size_t rowFill = 0;
    int32_t rowsWritten = 0;
    int32_t height = 0;

    ~PDFJPEGEncodeState()
    {
        if (created)
            jpeg_destroy_compress(&info);
        // libjpeg's memory destination allocates with malloc.
        std::free(output);
    }
};

// Reads until the stream gives zero bytes. A null stream yields an empty vector, which both
// decoders report as missing data.
std::vector<uint8_t> PDFReadWholeInput(HLStream* stream, const char* detail, const char* source, int32_t line)
{
    std::vector<uint8_t> data;
    if (!stream)
        return data;
    const int64_t most = PDFDecodeLimit(std::numeric_limits<int64_t>::max());
    uint8_t block[16384];
    for (;;) {
        uint32_t got = 0;
        stream->Read(block, sizeof block, &got);
        if (got == 0)
            break;
        // The block is tested before it is stored. With a limit of 20000, 16384 bytes held and
        // 4000 more read, 16384 exceeds 16000 and the call raises.
        if (static_cast<int64_t>(data.size()) > most - got)
            HLRaise(FormatErr, detail, source, line);
        data.insert(data.end(), block, block + got);
    }
    return data;
}

// ---- PDFJPEGDecode ----------------------------------------------------------------------------

PDFJPEGDecode::~PDFJPEGDecode()
{
    Reset();
}

void PDFJPEGDecode::Reset()
{
    delete state_;
    state_ = nullptr;
}

// The old input and the partly read row belong to the previous stream and are dropped before the
// new one is set.
void PDFJPEGDecode::SetStream(HLStream* stream, bool adopt)
{
    Reset();
    DCTDecode::SetStream(stream, adopt);
}

// Runs on the first Read. An exception here leaves a half-built state behind, which the catch
// block in Read removes.
void PDFJPEGDecode::Start()
{
    using namespace PDFJPEGCodecLocal;
    state_ = new PDFJPEGDecodeState();
    PDFJPEGDecodeState& s = *state_;
    s.input = PDFReadWholeInput(stream_, "DCTDecode: output limit exceeded", kSource, 60);
    InitTrap(s.trap);
    s.info.err = &s.trap.manager;
    if (!TryCreateDecompress(&s.info, &s.trap))
        RaiseCodecError(s.trap, "DCTDecode: no decoder", 70);
    s.created = true;
    if (s.input.empty())
        PDFRaiseError(kPDFErrInvalidContent, "DCTDecode: no data", kSource, 75);
    if (!TryReadHeader(&s.info, &s.trap, s.input.data(), static_cast<unsigned long>(s.input.size())))
        RaiseCodecError(s.trap, "DCTDecode: no image", 80);
    // The frame as stored, before libjpeg allocates anything for it.
    const int64_t limit = PDFDecodeLimit(static_cast<int64_t>(s.input.size()));
    // JPEG stores both sizes in 16 bits, so the product fits in 64 bits. A 1000 by 1000 frame of
    // three components counts as 3000000 bytes.
    const int64_t frame = static_cast<int64_t>(s.info.image_width) * static_cast<int64_t>(s.info.image_height) *
                          static_cast<int64_t>(s.info.num_components);
    if (frame > limit)
        HLRaise(FormatErr, "DCTDecode: output limit exceeded", kSource, 90);
    // long has 32 bits on some platforms, so a larger limit is cut to what the field can hold.
    const long memory = limit > std::numeric_limits<long>::max() ? std::numeric_limits<long>::max() : static_cast<long>(limit);
    if (!TryStartDecompress(&s.info, &s.trap, memory))
        RaiseCodecError(s.trap, "DCTDecode: cannot decode", 95);
    // The output sizes are settled by the start call and cannot be taken earlier.
    s.rowSize = static_cast<size_t>(s.info.output_width) * static_cast<size_t>(s.info.output_components);
    s.row.resize(s.rowSize);
    // A position at the end marks the row as used up, so the first Read fetches one.
    s.rowPosition = s.rowSize;
}

void PDFJPEGDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    using namespace PDFJPEGCodecLocal;
    uint32_t done = 0;
    try {
        if (!state_)
            Start();
        PDFJPEGDecodeState& s = *state_;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        while (done < count) {
            if (s.rowPosition >= s.rowSize) {
                // After the last row the decoder is finished once, which also reads the data up to
                // the end marker; later calls find finished set and return zero bytes.
                if (s.finished || s.info.output_scanline >= s.info.output_height) {
                    if (!s.finished) {
                        s.finished = true;
                        if (!TryFinishDecompress(&s.info, &s.trap))
                            RaiseCodecError(s.trap, "DCTDecode: cannot decode", 120);
                    }
                    break;
                }
                if (!TryReadRow(&s.info, &s.trap, s.row.data()))
                    RaiseCodecError(s.trap, "DCTDecode: cannot decode", 125);
                s.rowPosition = 0;
            }
            // A request may span rows. With rows of 300 bytes and a count of 500, the first pass
            // copies 300, the second 200, and the next Read goes on at byte 200 of that row.
            const size_t n = std::min<size_t>(count - done, s.rowSize - s.rowPosition);
            std::memcpy(out + done, s.row.data() + s.rowPosition, n);
            s.rowPosition += n;
            done += static_cast<uint32_t>(n);
        }
    } catch (...) {
        // A decoder that failed once starts again from what is left of its input.
        Reset();
        // Reported as zero even when some rows were already copied into the buffer.
        if (countRead)
            *countRead = 0;
        throw;
    }
    if (countRead)
        *countRead = done;
}

// ---- PDFJPEGEncode ----------------------------------------------------------------------------

PDFJPEGEncode::~PDFJPEGEncode()
{
    Reset();
}

void PDFJPEGEncode::Reset()
{
    delete state_;
    state_ = nullptr;
}

// An image that has not been flushed is discarded here, not written to the old stream.
void PDFJPEGEncode::SetStream(HLStream* stream, bool adopt)
{
    Reset();
    DCTEncode::SetStream(stream, adopt);
}

void PDFJPEGEncode::Start()
{
    using namespace PDFJPEGCodecLocal;
    const HLImageCodecParameters& p = GetImageParameters();
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int components = 0;
    if (p.colorType == static_cast<int32_t>(HLColorTypes::kGray)) {
        space = JCS_GRAYSCALE;
        components = 1;
    } else if (p.colorType == static_cast<int32_t>(HLColorTypes::kRGB)) {
        space = JCS_RGB;
        components = 3;
    } else if (p.colorType == static_cast<int32_t>(HLColorTypes::kCMYK)) {
        space = JCS_CMYK;
        components = 4;
    }
    // JPEG frames hold at most 65500 lines of 65500 samples.
    if (space == JCS_UNKNOWN || p.channels != components || p.width < 1 || p.height < 1 || p.width > 65500 ||
        p.height > 65500)
        HLRaise(FormatErr, "DCTEncode: image parameters not supported", kSource, 200);
    // Created only after the parameters have passed, so a rejected image leaves state_ null and
    // the next Write checks them again.
    state_ = new PDFJPEGEncodeState();
    PDFJPEGEncodeState& s = *state_;
    InitTrap(s.trap);
    s.info.err = &s.trap.manager;
    if (!TryCreateCompress(&s.info, &s.trap))
        RaiseCodecError(s.trap, "DCTEncode: no encoder", 210);
    s.created = true;
    // Values outside the range are clamped: 0 becomes 1 and 150 becomes 100.
    const int quality = p.quality < 1 ? 1 : p.quality > 100 ? 100 : p.quality;
    if (!TryStartCompress(&s.info, &s.trap, &s.output, &s.outputSize, p.width, p.height, components, space, quality))
        RaiseCodecError(s.trap, "DCTEncode: cannot encode", 215);
    s.started = true;
    s.row.resize(static_cast<size_t>(p.width) * static_cast<size_t>(components));
    s.height = p.height;
}

// Bytes may arrive in pieces of any size; an incomplete row waits in the state until later calls
// fill it. countWritten stays zero when the call raises.
void PDFJPEGEncode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    using namespace PDFJPEGCodecLocal;
    if (countWritten)
        *countWritten = 0;
    if (!stream_)
        HLRaise(ArgErr, "DCTEncode: no output stream", kSource, 230);
    if (!state_)
        Start();
    PDFJPEGEncodeState& s = *state_;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // Reached only with bytes left over after the last row, so a final Write that ends exactly
        // on the image is accepted.
        if (s.rowsWritten >= s.height)
            HLRaise(FormatErr, "DCTEncode: more data than the image holds", kSource, 240);
        const size_t n = std::min<size_t>(count - done, s.row.size() - s.rowFill);
        std::memcpy(s.row.data() + s.rowFill, in + done, n);
        s.rowFill += n;
        done += static_cast<uint32_t>(n);
        if (s.rowFill == s.row.size()) {
            if (!TryWriteRow(&s.info, &s.trap, s.row.data()))
                RaiseCodecError(s.trap, "DCTEncode: cannot encode", 250);
            s.rowFill = 0;
            ++s.rowsWritten;
        }
    }
    if (countWritten)
        *countWritten = done;
}

void PDFJPEGEncode::Flush()
{
    using namespace PDFJPEGCodecLocal;
    if (state_ && state_->started) {
        PDFJPEGEncodeState& s = *state_;
        if (s.rowsWritten < s.height || s.rowFill != 0)
            HLRaise(FormatErr, "DCTEncode: image data incomplete", kSource, 270);
        // Cleared before finishing, so that a later Flush does not try to finish a failed image
        // again.
        s.started = false;
        if (!TryFinishCompress(&s.info, &s.trap))
            RaiseCodecError(s.trap, "DCTEncode: cannot encode", 275);
        if (stream_ && s.outputSize) {
            uint32_t written = 0;
            stream_->Write(s.output, static_cast<uint32_t>(s.outputSize), &written);
        }
        // Frees the compressed data after it has been passed on; a further Write would begin a new
        // image.
        Reset();
    }
    DCTEncode::Flush();
}

// Ties the filter names to the classes through the same factory template. The two JPX classes have
// to be complete types here for the template to create them.
void PDFAddImageCodecModules()
{
    // Registered after the tools' codec-less modules of the same names, which they overwrite.
    HLAddBuiltInModule(HLCreateFilterModule<PDFJPEGDecode>, HLReleaseFilterModule, "DCTDecode",
                       "JPEG decoder, libjpeg (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<PDFJPEGEncode>, HLReleaseFilterModule, "DCTEncode",
                       "JPEG encoder, libjpeg (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<PDFJPXDecode>, HLReleaseFilterModule, "JPXDecode",
                       "JPEG 2000 decoder, OpenJPEG (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<PDFJPXEncode>, HLReleaseFilterModule, "JPXEncode",
                       "JPEG 2000 encoder, OpenJPEG (stream filter)");
}
