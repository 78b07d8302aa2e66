// Tools around the pixel maps: the pixel bytes of a pixel map as a read-only byte stream, and
// chart samples drawn as a grid of one-pixel patches.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLVector.h"

class HLDataBase;
class HLDefaultColorTrafo;
class HLFileSpec;
class HLMatrix;
class HLPixMap;
class HLProgress;
class HLTrafo;

// The image data of a pixel map in its own layout, height x row bytes long. A pixel map whose
// class reads rows in strips, opened on a file that allows it, is streamed: strips are fetched
// through ReadRows as the reader advances, and the stream then only reads forward. Otherwise the
// bytes come from the pixel storage, and the stream can seek.
class HLPixMapStream : public HLStreamImplemented
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMapTools";

    // Holds the pixel map with a new reference unless adopt is set.
    HLPixMapStream(HLPixMap* map, bool adopt, bool allowStreaming);
    HLPixMapStream(const HLPixMapStream&) = delete;
    HLPixMapStream& operator=(const HLPixMapStream&) = delete;
    ~HLPixMapStream() override;

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // Origin 0 from the start, 1 back from the end, 2 relative; the position may pass the end.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override { return static_cast<int64_t>(position_); }
    bool CanSeek() override { return !streaming_; }

    bool IsStreaming() const { return streaming_; }
    uint64_t GetLength() const { return length_; }

private:
    void ReadStrips(uint8_t* out, uint64_t count);

    uint64_t position_ = 0;
    uint64_t length_ = 0;
    HLPixMap* map_ = nullptr;
    bool streaming_ = false;
    HLBuffer strip_;
};

// Allocates the pixel map at 8 bits and draws the samples (one colour per column of the matrix,
// of its colour type) one pixel each. Layout a > 0: a rows, filled column by column; a < 0: -a
// columns, filled row by row; 0: about square, column by column. Cells without a sample are white.
void HLPixMapFillFromSamples(HLPixMap& map, const HLMatrix& samples, int32_t layout);

// A chart written as an image: the image class for the file, the samples drawn in a grid of the
// given rows, written to the file. False, with nothing written, when no class exists for it.
bool HLPixMapWriteChartImage(const HLMatrix& samples, int32_t rows, const HLFileSpec& spec);

// Renders a printable chart into the map, which it allocates in the samples' colour type, from
// the settings "Title", "Copyright", "Borders", "Height", "Patch-Width", "Patch-Height",
// "Text-Height", "Label-Height", "Gap", "ChartID", "FirstRowNumber", "SeparatorH", "SeparatorV",
// "Frame", "Labels", "HasBlackChannel" and "ziravLayout". Text is drawn with the bitmap font of
// "ASCII-Table-8859-1.tif". A null map raises ArgErr.
void HLPixMapRenderChart(HLPixMap* map, const HLMatrix& samples, const HLDataBase& settings);
// The labels of the chart renderer: the letter code of a row in the alternative layout
// (bijective base 52, 'A'-'Z' then 'a'-'z', empty below 1) and a column's label in the default
// layout ('A'-'Z', then "2A" and on).
std::string HLChartRowLetters(int64_t number);
std::string HLChartColumnLabel(int64_t column);

// Line filters of the pixel maps' resampling, blur and sharpening. Lines are integer samples of
// one channel (8- or 16-bit values).

// The weights of the reducing cubic filters, computed by the first line that needs them and
// reused by the later lines of a pass; emptied whenever the ratio of the lengths changes.
struct HLResampleWeights
{
    std::vector<double> weights;
    // The interpolating types' sample indices and integer weights for every output, for the
    // type and lengths they were made for.
    std::vector<uint8_t> taps;
    int64_t tapDivisor = 1;
    int32_t tapType = -1;
    int32_t tapIn = 0;
    int32_t tapOut = 0;
    void Clear()
    {
        weights.clear();
        taps.clear();
    }
};

// The Mitchell-Netravali cubic filter with parameters B and C at x (0 from |x| = 2 on).
double HLMitchellFilter(double b, double c, double x);
// True when the filter type resamples a line of S samples to D samples: 0-10 both ways, 11 and
// 100 only to reduce; equal lengths copy with any of them.
bool HLResampleTypeValid(int32_t type, int32_t d, int32_t s);
// Writes D samples from S samples with a filter type (see the pixel maps' Resize); ArgErr for a
// type that does not resample in that direction.
void HLResampleLine(HLResampleWeights& cache, int32_t* out, int32_t d, const int32_t* in, int32_t s, int32_t type);
// The integer weights of the interpolating types 0 and 3-7 at phase r (0..14, 0..30 for type 3)
// for the samples before, at, after and two after the position, and their divisor.
void HLResampleIntegerWeights(int32_t type, int64_t r, int64_t weights[4], int64_t* divisor);

// Blur kernels of 255 weights, w[0] at the centre; the result is the length (leading non-zero
// weights). The Gaussian's peak is 1000 / sigma limited to 1..100; the triangle's half-width is
// the radius truncated, at most 255.
constexpr int32_t kHLBlurKernelSize = 255;
int32_t HLGaussKernel(int32_t* weights, double sigma);
int32_t HLTriangleKernel(int32_t* weights, double radius);
// Chooses and builds the kernel of a blur mode: modes 0 and 2 become 5 (radius below 2) or 4
// with the radius times 2.3, mode 5 becomes 1 with its radius adjusted; unknown modes give the
// length 0.
void HLMakeBlurKernel(double& radius, int32_t& mode, int32_t& length, int32_t* weights);
// out[i] = sum w[|k|] in[i + k] / sum w[|k|] over |k| < length inside the line (edges
// normalised, not padded).
void HLConvolveLine(uint32_t* out, const uint32_t* in, int32_t n, const int32_t* weights, int32_t length);
// HLConvolveLine with the triangle weights length - |k|, at a cost independent of the length.
void HLTriangleAverageLine(uint32_t* out, const uint32_t* in, int32_t n, int32_t length);
// Counts, for each sample that differs from its smoothed value, the percentage of sharpening
// at which it would clip, into 101 bins (bin 100 for deviations below the threshold); returns
// the number of samples counted.
int64_t HLSharpenHeadroomHistogram(const uint32_t* line, int32_t n, int64_t* histogram, const uint32_t* smoothed,
                                   uint32_t threshold);
// The memory budget of one sharpening strip, 100 MiB; tests lower it to sharpen a small image in
// several strips. 0 restores the default.
void HLSetSharpenStripBudget(uint64_t bytes);
uint64_t HLGetSharpenStripBudget();

// A channel view for previews, in place: 0 and 1 change nothing; 2 zeroes channels 4 and up, 3
// channels 3 and up; 100 + k keeps only channel k (of 'RGB ' only the other colour channels are
// zeroed); 200 + k shows channel k as grey ('RGB ') or as black (channel 3, every other one
// zeroed); 300 + k zeroes channel k. The samples are first brought to 8 or 16 bits; other
// formats raise FormatErr.
void HLPixMapShowChannels(HLPixMap& map, int32_t code);
// The colour at (x, y) by a sampling filter: 0 the pixel, 1 the 3 x 3 mean and 2 the weighted
// 3 x 3 sum around the position clamped one pixel inside, 3 and 4 the pixel of the smallest value
// sum on the two diagonals within radius, 5 the (2 radius + 1) squared mean. Filters above 5
// raise ArgErr, positions outside IndexError.
HLVector HLPixMapSamplePatch(HLPixMap& map, int32_t x, int32_t y, int32_t filter, int32_t radius);
// Samples a grid of columns x rows patches between the corners top left (x1, y1), bottom right
// (x2, y2), top right (x3, y3) and bottom left (x4, y4); negative corners take the image's own,
// a grid size below 1 follows from the other or from about 1000 patches. Sample k x rows + i is
// patch i of column k. The info (may be null) receives "Width", "Height" and "LGOROWLENGTH".
HLMatrix& HLPixMapSampleChart(HLMatrix& samples, HLPixMap& map, int32_t filter, HLDataBase* info, int32_t columns,
                              int32_t rows, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                              int32_t x4, int32_t y4);

// Converts the source into the destination: a null transform copies, a transform with pixel
// planes goes block by block (HLPixMapConvertPlanes), any other pixel by pixel through vectors.
void HLPixMapConvert(HLPixMap& destination, HLPixMap& source, HLTrafo* trafo, HLProgress* progress);
// The block-wise conversion through the transform's 8- or 16-bit pixel planes (ArgErr without
// them); the destination gets 16-bit samples from a 16-bit source, else 8-bit ones, and sources of
// other formats go row by row through 8-bit rectangles.
void HLPixMapConvertPlanes(HLPixMap& destination, HLPixMap& source, HLTrafo* trafo, HLProgress* progress);
// The strip-wise conversion: a source whose class streams on a file that allows it is read in
// strips of its rows per step, a destination whose class streams is written row by row into the
// file of spec (BeginWrite here; EndWrite, and EndRead of the source, are the caller's). Other
// maps are converted in their storage. 16-bit sources give 16-bit results. Without a transform
// the two colour types must be equal; a transform without planes of the depth raises UndefProc.
void HLPixMapConvertStreamed(const HLFileSpec& spec, HLPixMap& destination, HLPixMap& source, HLTrafo* trafo,
                             HLProgress* progress);
// A converter from the map's colour type to the type, with one reference for the caller. The
// channel settings of a multi-colour map's image resources describe its last channels: their
// display colours become the converter's ink colours of those channels.
HLDefaultColorTrafo* HLPixMapCreateColorTrafo(const HLPixMap& map, HLColorType type);
// Converts the map in place to the colour type through a table of that converter; nothing when
// it has the type. The extras, attributes and image resources stay and the profile goes; when
// the channel count changes, the channel-name and channel-setting blocks of the resources go.
// The flag is not used.
void HLPixMapConvertColorType(HLPixMap& map, HLColorType type, int32_t flag, HLProgress* progress);
