// The JPEG 2000 coders on OpenJPEG. OpenJPEG reports failures by return values and through the
// message handlers set here, which only keep the last error text; the stream callbacks work on
// memory and never let an exception into the library.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <openjpeg.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFImageCodecs.h"
#include "HLPDF/PDFObj.h"

namespace PDFJPXCodecLocal {

// Holds the last error text of one coding run. The fixed array spares the handler, which the
// library calls, any allocation that could throw.
struct Messages
{
    char error[256] = {};
};

// data is the Messages object given to opj_set_error_handler. A later error replaces an earlier
// one, and a text longer than 255 characters is cut; a null text is kept as an empty string.
void KeepError(const char* text, void* data)
{
    Messages* messages = static_cast<Messages*>(data);
    std::snprintf(messages->error, sizeof messages->error, "%s", text ? text : "");
    // OpenJPEG's texts end with a line feed.
    const size_t n = std::strlen(messages->error);
    if (n && messages->error[n - 1] == '\n')
        messages->error[n - 1] = 0;
}

// Warnings and informational messages are dropped, so they can neither fail a run nor replace the
// error text.
void Ignore(const char*, void*) {}

// A view of bytes owned elsewhere; the vector behind it must outlive the OpenJPEG stream. The
// callbacks keep position between 0 and size.
struct MemoryInput
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

OPJ_SIZE_T ReadInput(void* buffer, OPJ_SIZE_T count, void* user)
{
    MemoryInput* in = static_cast<MemoryInput*>(user);
    // OpenJPEG takes the value -1 as the end of the stream, while a short count is a normal read.
    if (in->position >= in->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, in->size - in->position);
    std::memcpy(buffer, in->data + in->position, n);
    in->position += n;
    return n;
}

// Moves by at most what is left in the given direction and returns the distance really covered. At
// position 10, a skip of -25 goes back to 0 and returns -10.
OPJ_OFF_T SkipInput(OPJ_OFF_T count, void* user)
{
    MemoryInput* in = static_cast<MemoryInput*>(user);
    if (count < 0) {
        const size_t back = std::min<size_t>(static_cast<size_t>(-count), in->position);
        in->position -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const size_t n = std::min<size_t>(static_cast<size_t>(count), in->size - std::min(in->position, in->size));
    in->position += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL SeekInput(OPJ_OFF_T position, void* user)
{
    MemoryInput* in = static_cast<MemoryInput*>(user);
    // A position equal to the size is allowed and means the end; a failed seek leaves the position
    // as it was.
    if (position < 0 || static_cast<uint64_t>(position) > in->size)
        return OPJ_FALSE;
    in->position = static_cast<size_t>(position);
    return OPJ_TRUE;
}

// Grows as the encoder writes. position may lie before the end of data, because the JP2 writer
// goes back to fill in box lengths once they are known.
struct MemoryOutput
{
    std::vector<uint8_t> data;
    size_t position = 0;
};

OPJ_SIZE_T WriteOutput(void* buffer, OPJ_SIZE_T count, void* user)
{
    MemoryOutput* out = static_cast<MemoryOutput*>(user);
    try {
        // The vector grows only when the write passes its end, so a write after a seek back
        // replaces bytes in place. Memory failure is reported as -1, as an exception must not
        // cross the library's C frames.
        if (out->position + count > out->data.size())
            out->data.resize(out->position + count);
    } catch (...) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    std::memcpy(out->data.data() + out->position, buffer, count);
    out->position += count;
    return count;
}

OPJ_OFF_T SkipOutput(OPJ_OFF_T count, void* user)
{
    MemoryOutput* out = static_cast<MemoryOutput*>(user);
    // Refuses to go back beyond the start, which also makes the unsigned sum below come out right
    // for negative counts: it wraps, so position 10 and count -4 give 6.
    if (count < 0 && static_cast<size_t>(-count) > out->position)
        return -1;
    try {
        const size_t target = out->position + static_cast<size_t>(count);
        if (target > out->data.size())
            out->data.resize(target);
        out->position = target;
    } catch (...) {
        return -1;
    }
    return count;
}

OPJ_BOOL SeekOutput(OPJ_OFF_T position, void* user)
{
    MemoryOutput* out = static_cast<MemoryOutput*>(user);
    if (position < 0)
        return OPJ_FALSE;
    try {
        // Seeking past the end fills the gap with zero bytes, so that position never lies outside
        // the vector.
        if (static_cast<size_t>(position) > out->data.size())
            out->data.resize(static_cast<size_t>(position));
    } catch (...) {
        return OPJ_FALSE;
    }
    out->position = static_cast<size_t>(position);
    return OPJ_TRUE;
}

// Releases what it holds whichever way the scope ends.
struct Session
{
    // The pointers start as null and the destructor tests each one, so an exception may leave the
    // scope after any step of the setup.
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    Messages messages;

    ~Session()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }

    // The codec must exist before this is called. The handlers keep the address of messages, so
    // the session must not be copied or moved afterwards.
    void Handlers()
    {
        opj_set_error_handler(codec, KeepError, &messages);
        opj_set_warning_handler(codec, Ignore, nullptr);
        opj_set_info_handler(codec, Ignore, nullptr);
    }

    // The library's own text is preferred. Before Handlers has run there is none, so the fallback
    // is used. The exception carries the text out before the destructor releases the session.
    [[noreturn]] void Raise(const char* fallback, const char* source, int32_t line) const
    {
        PDFRaiseError(kPDFErrInvalidContent, messages.error[0] ? messages.error : fallback, source, line);
    }
};

// The JP2 signature box, else a raw code stream.
bool IsJP2(const std::vector<uint8_t>& data)
{
    // The first four bytes are the box length, 12, and the next four the box type. Data shorter
    // than these eight bytes count as a raw code stream.
    static const uint8_t kSignature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    return data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

// Products and sums that stop at the largest count instead of overflowing: the sizes of the
// size marker reach 2^32 each.
constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();

// Expects values that are not negative. The test divides instead of multiplying, so it cannot
// overflow itself, and a zero a skips the division.
int64_t Times(int64_t a, int64_t b)
{
    return a != 0 && b > kHuge / a ? kHuge : a * b;
}

// Also for values that are not negative only; the subtraction then cannot overflow, and a sum that
// has reached kHuge stays there.
int64_t Plus(int64_t a, int64_t b)
{
    return a > kHuge - b ? kHuge : a + b;
}

// The frame as the code stream's size marker gives it, read before OpenJPEG allocates for it.
struct Frame
{
    // Stays false unless every check in ReadFrame passes; the other fields count only when it is
    // true.
    bool found = false;
    int64_t width = 0;
    int64_t height = 0;
    int64_t components = 0;
    int64_t tiles = 0;
    // Samples of all components at their subsampling, of the image and of its largest tile.
    int64_t samples = 0;
    int64_t tileSamples = 0;
    // Bytes per output sample: 2 when a component has more than 8 bits.
    int64_t bytesPerSample = 1;
};

// Reads n bytes with the highest first, for n up to 4: the bytes 1 and 2 give 258. The caller has
// to make sure that they lie inside the data.
uint32_t Big(const uint8_t* p, int32_t n)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Where the code stream starts: at once, or in the contiguous code stream box of a JP2 file;
// past the end when there is none.
size_t CodeStreamStart(const std::vector<uint8_t>& data)
{
    if (!IsJP2(data))
        return 0;
    size_t at = 0;
    // at stays within the data, so the subtraction cannot wrap, and each pass needs the eight
    // bytes of a plain box header.
    while (data.size() - at >= 8) {
        uint64_t length = Big(data.data() + at, 4);
        size_t head = 8;
        // A length of 1 means that the real length follows as 64 bits, which makes the header 16
        // bytes long; a length of 0 means that the box runs to the end of the data.
        if (length == 1) {
            if (data.size() - at < 16)
                break;
            length = (uint64_t(Big(data.data() + at + 8, 4)) << 32) | Big(data.data() + at + 12, 4);
            head = 16;
        } else if (length == 0) {
            length = data.size() - at;
        }
        if (std::memcmp(data.data() + at + 4, "jp2c", 4) == 0)
            return at + head;
        // A box shorter than its header would stall the walk or send it into the middle of a
        // header, and one longer than the rest would lead past the end.
        if (length < head || length > data.size() - at)
            break;
        at += static_cast<size_t>(length);
    }
    return data.size();
}

// Samples of a component over [x0, x1) x [y0, y1) of the reference grid at its subsampling.
int64_t ComponentSamples(int64_t x0, int64_t x1, int64_t y0, int64_t y1, int64_t dx, int64_t dy)
{
    // Rounds a quotient up. A component has samples at the multiples of its step: for x from 1 to
    // 6 and a step of 2, up gives 3 and 1, so there are two samples, at 2 and 4.
    auto up = [](int64_t a, int64_t b) { return (a + b - 1) / b; };
    return Times(up(x1, dx) - up(x0, dx), up(y1, dy) - up(y0, dy));
}

// Parses just the start of the code stream and allocates nothing. A frame that fails any test
// comes back with found false, and Decode turns that into an error.
Frame ReadFrame(const std::vector<uint8_t>& data)
{
    Frame frame;
    const size_t at = CodeStreamStart(data);
    // SOC, then SIZ: its length, the capabilities, eight sizes and the component count.
    if (at > data.size() || data.size() - at < 42 || Big(data.data() + at, 2) != 0xFF4F ||
        Big(data.data() + at + 2, 2) != 0xFF51)
        return frame;
    // From the length field on, the fixed part takes 38 bytes and each component adds 3, so three
    // components need a length of 47. With the two markers before it, that explains the least size
    // of 42 tested above.
    const uint8_t* siz = data.data() + at + 4;
    const int64_t length = Big(siz, 2);
    const int64_t xs = Big(siz + 4, 4), ys = Big(siz + 8, 4), x0 = Big(siz + 12, 4), y0 = Big(siz + 16, 4);
    const int64_t tw = Big(siz + 20, 4), th = Big(siz + 24, 4), tx0 = Big(siz + 28, 4), ty0 = Big(siz + 32, 4);
    const int64_t components = Big(siz + 36, 2);
    if (components < 1 || length != 38 + 3 * components || static_cast<int64_t>(data.size() - at - 4) < length ||
        xs <= x0 || ys <= y0 || tw < 1 || th < 1 || tx0 > x0 || ty0 > y0 || tx0 + tw <= x0 || ty0 + th <= y0)
        return frame;
    frame.found = true;
    frame.width = xs - x0;
    frame.height = ys - y0;
    frame.components = components;
    // Counts the tiles from the tile grid's origin, rounding up. A width of 1000 with tiles of 256
    // from 0 gives 1255 / 256, so 4 across. The checks above make the divisors at least 1 and let
    // the first tile reach into the image.
    frame.tiles = Times((xs - tx0 + tw - 1) / tw, (ys - ty0 + th - 1) / th);
    // The largest tile is no larger than a full one nor than the image.
    const int64_t tileWidth = std::min(tw, frame.width), tileHeight = std::min(th, frame.height);
    for (int64_t c = 0; c < components; ++c) {
        const uint8_t* comp = siz + 38 + 3 * c;
        // The top bit of this byte tells whether the samples are signed, and the other seven hold
        // the number of bits less one.
        if ((comp[0] & 0x7F) + 1 > 8)
            frame.bytesPerSample = 2;
        // A step of zero would divide by zero in ComponentSamples, so it is taken as 1.
        const int64_t dx = std::max<int64_t>(comp[1], 1), dy = std::max<int64_t>(comp[2], 1);
        frame.samples = Plus(frame.samples, ComponentSamples(x0, xs, y0, ys, dx, dy));
        // The extra step makes this an upper bound wherever the tile lies against the subsampling
        // grid. A tile 5 wide with a step of 2 counts as 4 samples, while no position gives it
        // more than 3.
        frame.tileSamples = Plus(frame.tileSamples, ComponentSamples(0, tileWidth + dx, 0, tileHeight + dy, dx, dy));
    }
    return frame;
}

// What decoding the frame holds at once: OpenJPEG's 32-bit samples of the whole image and of the
// tile being decoded, the coding parameters it keeps for every tile and component, and the
// output samples.
int64_t DecodingStorage(const Frame& frame)
{
    constexpr int64_t kTileParameterBytes = 8192;
    constexpr int64_t kTileComponentBytes = 2048;
    // Kept per tile because a small image cut into very many tiles can need more for parameters
    // than for samples. Three components give 8192 + 3 * 2048 = 14336 bytes for each tile.
    const int64_t perTile = kTileParameterBytes + frame.components * kTileComponentBytes;
    int64_t bytes = Times(frame.tiles, perTile);
    // Each image sample counts 4 bytes for the decoded integer plus its output bytes. For a
    // single-tile 100 by 100 image of three 8-bit components that is 30000 * 5 = 150000 bytes.
    bytes = Plus(bytes, Times(frame.samples, 4 + frame.bytesPerSample));
    return Plus(bytes, Times(frame.tileSamples, 4));
}

// The components delivered, in order: all of them, unless the image takes only the colour
// channels (no SMaskInData): then as many as its colour space has (every colour channel when it
// names none), the opacity channels left out.
std::vector<int64_t> DeliveredComponents(const opj_image_t& image, int64_t count, const HLImageDecodeNeeds& needs)
{
    std::vector<int64_t> all;
    std::vector<int64_t> colour;
    for (int64_t c = 0; c < count; ++c) {
        all.push_back(c);
        if (!image.comps[c].alpha)
            colour.push_back(c);
    }
    // The opacity channels are wanted in the data, so no component is left out.
    if (needs.opacityInData)
        return all;
    if (needs.components <= 0)
        return colour.empty() ? all : colour;
    if (count <= needs.components)
        return all;
    // With four components, the last one alpha, and three wanted, colour holds 0, 1 and 2 and is
    // used. If the alpha flags leave fewer than wanted, the first components of the image are
    // taken instead. More components exist than are wanted at this point, so the resize can only
    // shorten the list.
    std::vector<int64_t>& chosen = static_cast<int64_t>(colour.size()) >= needs.components ? colour : all;
    chosen.resize(static_cast<size_t>(needs.components));
    return chosen;
}

}  // namespace PDFJPXCodecLocal

// ---- PDFJPXDecode -----------------------------------------------------------------------------

void PDFJPXDecode::SetStream(HLStream* stream, bool adopt)
{
    // Drops the samples of the previous stream, so that the next Read decodes from the new one.
    decoded_ = false;
    samples_.clear();
    position_ = 0;
    JPXDecode::SetStream(stream, adopt);
}

// Turns the whole stream into interleaved samples in samples_. The size marker is read and checked
// first, then OpenJPEG reads the header, and the pixels are decoded only after both descriptions
// agree and fit the limit.
void PDFJPXDecode::Decode()
{
    using namespace PDFJPXCodecLocal;
    const std::vector<uint8_t> input = PDFReadWholeInput(stream_, "JPXDecode: output limit exceeded", kSource, 40);
    if (input.empty())
        PDFRaiseError(kPDFErrInvalidContent, "JPXDecode: no data", kSource, 45);
    // Declared before the session, as is the input vector, so both are destroyed after it and the
    // stream callbacks do not outlive their data.
    MemoryInput in{input.data(), input.size(), 0};
    Session session;
    session.codec = opj_create_decompress(IsJP2(input) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!session.codec)
        session.Raise("JPXDecode: no decoder", kSource, 50);
    // Set before the decoder is configured, so that errors from the setup on have a text.
    session.Handlers();
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(session.codec, &parameters))
        session.Raise("JPXDecode: no decoder", kSource, 55);
    session.stream = opj_stream_create(65536, OPJ_TRUE);
    if (!session.stream)
        session.Raise("JPXDecode: no decoder", kSource, 60);
    opj_stream_set_user_data(session.stream, &in, nullptr);
    // OpenJPEG needs the total length to know how many bytes remain, for instance for a last box
    // or tile part without a length of its own.
    opj_stream_set_user_data_length(session.stream, input.size());
    opj_stream_set_read_function(session.stream, ReadInput);
    opj_stream_set_skip_function(session.stream, SkipInput);
    opj_stream_set_seek_function(session.stream, SeekInput);
    // The decoder's own storage counts against the limit, checked from the size marker before
    // OpenJPEG reads the header and allocates for the tiles.
    const int64_t limit = PDFDecodeLimit(static_cast<int64_t>(input.size()));
    const Frame frame = ReadFrame(input);
    if (!frame.found)
        PDFRaiseError(kPDFErrInvalidContent, "JPXDecode: no image", kSource, 62);
    // Samples beyond the image the decoder serves would be decoded for nobody.
    const HLImageDecodeNeeds& needs = GetImageNeeds();
    // A needed size of zero or less sets no bound. A frame smaller than needed passes.
    if ((needs.width > 0 && frame.width > needs.width) || (needs.height > 0 && frame.height > needs.height))
        PDFRaiseError(kPDFErrInvalidContent, "JPXDecode: frame larger than the image", kSource, 64);
    if (DecodingStorage(frame) > limit)
        HLRaise(FormatErr, "JPXDecode: output limit exceeded", kSource, 63);
    if (!opj_read_header(session.stream, session.codec, &session.image) || !session.image)
        session.Raise("JPXDecode: no image", kSource, 65);

    // The frame as stored, checked before anything is decoded.
    const opj_image_t& header = *session.image;
    const int64_t width = static_cast<int64_t>(header.x1) - static_cast<int64_t>(header.x0);
    const int64_t height = static_cast<int64_t>(header.y1) - static_cast<int64_t>(header.y0);
    const int64_t components = header.numcomps;
    if (width < 1 || height < 1 || components < 1)
        PDFRaiseError(kPDFErrInvalidContent, "JPXDecode: empty image", kSource, 70);
    int64_t bytesPerSample = 1;
    for (int64_t c = 0; c < components; ++c) {
        if (header.comps[c].prec > 8)
            bytesPerSample = 2;
    }
    // The storage estimate came from ReadFrame, so it holds only if OpenJPEG has found the same
    // frame; any difference is an error.
    if (frame.width != width || frame.height != height || frame.components != components)
        PDFRaiseError(kPDFErrInvalidContent, "JPXDecode: no image", kSource, 75);
    // Divides the limit step by step instead of multiplying, so no product can overflow: each test
    // proves that the product used by the next one is within the limit.
    if (width > limit || height > limit / width || components > limit / (width * height) ||
        bytesPerSample > limit / (width * height * components))
        HLRaise(FormatErr, "JPXDecode: output limit exceeded", kSource, 80);

    if (!opj_decode(session.codec, session.stream, session.image) || !opj_end_decompress(session.codec, session.stream))
        session.Raise("JPXDecode: cannot decode", kSource, 85);

    const opj_image_t& image = *session.image;
    // The smaller of the two counts keeps the indices inside the component array as it stands
    // after decoding.
    const std::vector<int64_t> delivered =
        DeliveredComponents(image, std::min<int64_t>(components, image.numcomps), needs);
    // Worked out again from the delivered components alone: an opacity channel of 16 bits that is
    // left out does not widen 8-bit colour samples.
    int64_t outBytes = 1;
    for (const int64_t c : delivered) {
        const opj_image_comp_t& comp = image.comps[c];
        // The loop below divides by the steps, indexes up to w - 1 and h - 1 and shifts by the
        // precision, so each of these must be in range before it starts. Up to 16 bits fit the two
        // output bytes.
        if (!comp.data || comp.w < 1 || comp.h < 1 || comp.dx < 1 || comp.dy < 1 || comp.prec < 1 || comp.prec > 16)
            PDFRaiseError(kPDFErrInvalidContent, "JPXDecode: unsupported component", kSource, 90);
        if (comp.prec > 8)
            outBytes = 2;
    }
    samples_.resize(static_cast<size_t>(width * height * static_cast<int64_t>(delivered.size()) * outBytes));
    uint8_t* out = samples_.data();
    const int32_t outMax = outBytes == 2 ? 65535 : 255;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            for (const int64_t c : delivered) {
                const opj_image_comp_t& comp = image.comps[c];
                // Subsampled components are repeated over the pixels they cover.
                const int64_t cx = std::min<int64_t>(x / comp.dx, static_cast<int64_t>(comp.w) - 1);
                // The clamp covers components that end before the image does: with a step of 2,
                // column 4 maps to sample 2, but in a component only two samples wide it takes
                // sample 1.
                const int64_t cy = std::min<int64_t>(y / comp.dy, static_cast<int64_t>(comp.h) - 1);
                int64_t v = comp.data[cy * comp.w + cx];
                // Signed samples are moved up by half their range, so that -128 in 8 bits becomes
                // 0.
                if (comp.sgnd)
                    v += int64_t(1) << (comp.prec - 1);
                const int64_t inMax = (int64_t(1) << comp.prec) - 1;
                v = std::clamp<int64_t>(v, 0, inMax);
                // Scales to the full output range with rounding. A 4-bit 7 becomes (7 * 255 + 7) /
                // 15 = 119, and an 8-bit 200 beside a deeper component becomes 51400 of 65535.
                if (inMax != outMax)
                    v = (v * outMax + inMax / 2) / inMax;
                // Two-byte samples go out with the high byte first, the order in which PDF takes
                // 16-bit samples.
                if (outBytes == 2) {
                    *out++ = static_cast<uint8_t>(v >> 8);
                    *out++ = static_cast<uint8_t>(v & 0xFF);
                } else {
                    *out++ = static_cast<uint8_t>(v);
                }
            }
        }
    }
    decoded_ = true;
}

// The first call decodes the whole image, and later calls copy from the finished samples. After
// the last byte, or after a failed decode that left no samples, the count read is zero.
void PDFJPXDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (countRead)
        *countRead = 0;
    if (!decoded_) {
        // Marked first, so that a failed image is not decoded again from the rest of the input.
        decoded_ = true;
        samples_.clear();
        position_ = 0;
        Decode();
    }
    // position_ does not pass the size, so the subtraction cannot wrap; it is zero at the end.
    const size_t n = std::min<size_t>(count, samples_.size() - position_);
    if (n)
        std::memcpy(buffer, samples_.data() + position_, n);
    position_ += n;
    if (countRead)
        *countRead = static_cast<uint32_t>(n);
}

// ---- PDFJPXEncode -----------------------------------------------------------------------------

void PDFJPXEncode::SetStream(HLStream* stream, bool adopt)
{
    // Samples not yet flushed are dropped, and clearing the flag lets the next Flush encode again.
    samples_.clear();
    flushed_ = false;
    JPXEncode::SetStream(stream, adopt);
}

// Collects samples without encoding, since OpenJPEG is given whole component planes. The data are
// interleaved with one byte per sample.
void PDFJPXEncode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (countWritten)
        *countWritten = 0;
    const HLImageCodecParameters& p = GetImageParameters();
    if (p.width < 1 || p.height < 1 || p.channels < 1 || p.channels > 4)
        HLRaise(FormatErr, "JPXEncode: image parameters not supported", kSource, 200);
    const uint64_t size = static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height) * static_cast<uint64_t>(p.channels);
    if (samples_.size() + count > size)
        HLRaise(FormatErr, "JPXEncode: more data than the image holds", kSource, 205);
    // The full size is reserved once, on the first Write that passes the checks, so later calls
    // append without moving the samples.
    if (samples_.capacity() == 0)
        samples_.reserve(static_cast<size_t>(size));
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    samples_.insert(samples_.end(), in, in + count);
    if (countWritten)
        *countWritten = count;
}

// Encodes the collected samples as one JP2 file in memory and writes it to the next stream.
// Without samples, or after a successful encoding, only the base class is flushed.
void PDFJPXEncode::Flush()
{
    using namespace PDFJPXCodecLocal;
    if (!flushed_ && !samples_.empty()) {
        const HLImageCodecParameters& p = GetImageParameters();
        const size_t pixels = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
        // A missing part is an error, as the plane loop below reads every sample of every pixel.
        if (samples_.size() != pixels * static_cast<size_t>(p.channels))
            HLRaise(FormatErr, "JPXEncode: image data incomplete", kSource, 220);
        OPJ_COLOR_SPACE space = OPJ_CLRSPC_UNSPECIFIED;
        if (p.colorType == static_cast<int32_t>(HLColorTypes::kGray) && p.channels == 1)
            space = OPJ_CLRSPC_GRAY;
        else if (p.colorType == static_cast<int32_t>(HLColorTypes::kRGB) && p.channels == 3)
            space = OPJ_CLRSPC_SRGB;
        else if (p.colorType == static_cast<int32_t>(HLColorTypes::kCMYK) && p.channels == 4)
            space = OPJ_CLRSPC_CMYK;
        // The array size rests on Write having refused more than four channels.
        opj_image_cmptparm_t comps[4];
        std::memset(comps, 0, sizeof comps);
        for (int32_t c = 0; c < p.channels; ++c) {
            comps[c].dx = 1;
            comps[c].dy = 1;
            comps[c].w = static_cast<OPJ_UINT32>(p.width);
            comps[c].h = static_cast<OPJ_UINT32>(p.height);
            comps[c].prec = 8;
            comps[c].sgnd = 0;
        }
        Session session;
        session.image = opj_image_create(static_cast<OPJ_UINT32>(p.channels), comps, space);
        if (!session.image)
            session.Raise("JPXEncode: cannot encode", kSource, 235);
        session.image->x0 = 0;
        session.image->y0 = 0;
        session.image->x1 = static_cast<OPJ_UINT32>(p.width);
        session.image->y1 = static_cast<OPJ_UINT32>(p.height);
        for (int32_t c = 0; c < p.channels; ++c) {
            OPJ_INT32* plane = session.image->comps[c].data;
            // Splits the interleaved samples into one plane for each component. In RGB data, the
            // green value of pixel 2 is taken from index 2 * 3 + 1 = 7.
            for (size_t i = 0; i < pixels; ++i)
                plane[i] = samples_[i * static_cast<size_t>(p.channels) + static_cast<size_t>(c)];
        }
        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        // Lossless (no rate given), with the colour transform for RGB.
        parameters.tcp_mct = space == OPJ_CLRSPC_SRGB ? 1 : 0;
        // Each resolution level halves the image; the smallest must keep a pixel.
        const int32_t smaller = std::min(p.width, p.height);
        // Starting from 6 levels with a shorter side of 20 pixels, 32 is too large, so the count
        // drops to 5, whose factor of 16 fits. A side of one pixel ends at a single level.
        while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > smaller)
            --parameters.numresolution;
        // The JP2 wrapper records the colour space next to the code stream, and IsJP2 recognizes
        // the result when it is decoded.
        session.codec = opj_create_compress(OPJ_CODEC_JP2);
        if (!session.codec)
            session.Raise("JPXEncode: no encoder", kSource, 245);
        session.Handlers();
        if (!opj_setup_encoder(session.codec, &parameters, session.image))
            session.Raise("JPXEncode: cannot encode", kSource, 250);
        MemoryOutput out;
        session.stream = opj_stream_create(65536, OPJ_FALSE);
        if (!session.stream)
            session.Raise("JPXEncode: no encoder", kSource, 255);
        opj_stream_set_user_data(session.stream, &out, nullptr);
        opj_stream_set_write_function(session.stream, WriteOutput);
        opj_stream_set_skip_function(session.stream, SkipOutput);
        opj_stream_set_seek_function(session.stream, SeekOutput);
        // The calls must run in this order, and the first failure stops the chain. The output is
        // complete only after opj_end_compress, which also writes what is still buffered in the
        // stream.
        if (!opj_start_compress(session.codec, session.image, session.stream) ||
            !opj_encode(session.codec, session.stream) || !opj_end_compress(session.codec, session.stream))
            session.Raise("JPXEncode: cannot encode", kSource, 260);
        // Released here while out still exists; the null pointer keeps the session's destructor
        // from releasing it a second time.
        opj_stream_destroy(session.stream);
        session.stream = nullptr;
        // Set before the write below, so that a failure there does not make a later Flush encode
        // the image again.
        flushed_ = true;
        if (stream_ && !out.data.empty()) {
            uint32_t written = 0;
            stream_->Write(out.data.data(), static_cast<uint32_t>(out.data.size()), &written);
        }
        samples_.clear();
    }
    JPXEncode::Flush();
}
