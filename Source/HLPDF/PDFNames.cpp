#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFGraphicState.h"

#include <cstring>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLEncryption.h"
#include "HLCore/HLRandom.h"
#include "HLCore/HLSpinLock.h"
#include "HLIO/HLStream.h"

PDFName PDFPredefinedNames[kPDFPredefinedNameCount + 1] = {};

namespace PDFNamesLocal {

constexpr const char* kTexts[kPDFPredefinedNameCount] = {
    "obj", "Type", "trailer", "XRef", "xref", "f", "n", "Prev", "Catalog", "startxref",
    "endobj", "Root", "Info", "<<", ">>", "[", "]", "stream", "endstream", "Filter",
    "Length", "R", "ASCIIHexDecode", "FlateDecode", "DCTDecode", "XObject", "Subtype", "Image", "Page", "ImageMask",
    "ColorSpace", "JPXDecode", "Width", "Height", "BitsPerComponent", "DeviceGray", "DeviceRGB", "DeviceCMYK", "Lab", "Indexed",
    "ICCBased", "N", "Alternate", "DeviceN", "WhitePoint", "BlackPoint", "Range", "Contents", "k", "K",
    "rg", "UNUSED", "RG", "g", "G", "Pattern", "CS", "cs", "Resources", "SC",
    "sc", "SCN", "scn", "Form", "q", "Q", "BI", "ID", "EI", "W",
    "H", "BPC", "F", "CalRGB", "Separation", "CalGray", "Encrypt", "DecodeParms", "DP", "IM",
    "Predictor", "Colors", "Columns", "Decode", "D", "SMask", "ASCII85Decode", "Interpolate", "I", "RGB",
    "CMYK", "AHx", "A85", "LZWDecode", "LZW", "Fl", "RunLengthDecode", "RL", "CCITTFaxDecode", "CCF",
    "DCT", "Parent", "EarlyChange", "Size", "Index", "ObjStm", "First", "sh", "PatternType", "PaintType",
    "ShadingType", "Shading", "FunctionType", "Domain", "Encode", "BitsPerSample", "C0", "C1", "Functions", "Bounds",
    "{", "}", "abs", "add", "atan", "ceiling", "cos", "cvi", "cvr", "div",
    "exp", "floor", "idiv", "ln", "log", "mod", "mul", "neg", "round", "sin",
    "sqrt", "sub", "truncate", "and", "bitshift", "eq", "false", "ge", "gt", "le",
    "lt", "ne", "not", "or", "true", "xor", "if", "ifelse", "copy", "dup",
    "exch", "index", "pop", "roll", "Background", "Coords", "Function", "DefaultCMYK", "DefaultRGB", "DefaultGray",
    "_HL_VALUES", "BitsPerCoordinate", "BitsPerFlag", "VerticesPerRow", "FFilter", "FDecodeParams", "Pages", "Kids", "V", "Identity",
    "StrF", "StmF", "CF", "None", "V2", "AESV2", "CFM", "MediaBox", "EncryptMetadata", "Metadata",
    "Intent", "ri", "Perceptual", "RelativeColorimetric", "AbsoluteColorimetric", "Saturation", "Do", "0", "1", "2",
    "3", "cm", "Matrix", "BBox", "s", "S", "f*", "b", "B", "b*",
    "B*", "m", "l", "c", "v", "y", "re", "op", "OP", "OPM",
    "gs", "ExtGState", "_HL_MAP", "Cyan", "Magenta", "Yellow", "Black", "Tj", "TJ", "'",
    "\"", "Gamma", "Count", "Last", "UNUSED1", "Dest", "Title", "Outlines", "Next", "Properties",
    "OC", "BDC", "EMC", "Name", "Tr", "BMC", "All", "JPXEncode", "GTS_PDFXVersion", "GTS_PDFXConformance",
    "BX", "EX", "_HLOP", "Crypt", "Normal", "Compatible", "Multiply", "Screen", "Overlay", "Darken",
    "Lighten", "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Color", "Luminosity",
    "BM", "Group", "Colorants", "NChannel", "_HL_DCTQUALITY", "Mask", "JBIG2Decode", "W*", "h", "CA",
    "ca", "_HL_PROCESSED", "MixingHints", "PrintingOrder", "Transparency", "BleedBox", "PieceInfo", "LastModified", "HLPDFTools", "Private",
    "_HL_PIXMAP", "_HL_PROCESSCOLORSPACE", "w", "J", "j", "M", "i", "Tc", "Tf", "TL",
    "Ts", "Tw", "Tz", "d", "Td", "BT", "ET", "TD", "Tm", "T*",
    "SA", "LW", "LC", "LJ", "ML", "RI", "ModDate", "CreationDate", "HLPreset", "Process",
};

int32_t gLiveCount = 0;
// PDFNameLock: taken by every look-up and change of any table; it does not nest.
int32_t gNameLock = 0;
PDFNameTree* gGlobalTree = nullptr;
bool gRegistered = false;

// Looks the key up in the tree and links a new node for it when absent; the caller holds the lock.
PDFName FindOrInsert(PDFNameTree*& root, const HLStringAndCode& key)
{
    if (!root) {
        root = new PDFNameTree(&key);
        return root->GetValue().GetCString();
    }
    return PDFNameTree::Insert(root, key, false)->GetValue().GetCString();
}

PDFName InternGlobalLocked(const HLString& text)
{
    const HLStringAndCode key(text, false);
    return FindOrInsert(gGlobalTree, key);
}

void RegisterLocked()
{
    for (int32_t n = 1; n <= kPDFPredefinedNameCount; ++n) {
        if (!__atomic_load_n(&PDFPredefinedNames[n], __ATOMIC_ACQUIRE))
            __atomic_store_n(&PDFPredefinedNames[n], InternGlobalLocked(HLString(kTexts[n - 1])), __ATOMIC_RELEASE);
    }
}

}  // namespace PDFNamesLocal

HLStringAndCode::HLStringAndCode()
{
    HLAtomicIncrement(&PDFNamesLocal::gLiveCount);
}

HLStringAndCode::HLStringAndCode(const HLString& text, bool withCode) : text_(text), code_(withCode ? MixedHash(text) : 0)
{
    HLAtomicIncrement(&PDFNamesLocal::gLiveCount);
}

HLStringAndCode::HLStringAndCode(const HLStringAndCode& other) : text_(other.text_), code_(other.code_)
{
    HLAtomicIncrement(&PDFNamesLocal::gLiveCount);
}

HLStringAndCode::~HLStringAndCode()
{
    HLAtomicDecrement(&PDFNamesLocal::gLiveCount);
}

HLStringAndCode& HLStringAndCode::operator=(const HLStringAndCode& other)
{
    text_ = other.text_;
    code_ = other.code_;
    return *this;
}

bool HLStringAndCode::operator<(const HLStringAndCode& other) const
{
    if (code_ != 0 && code_ != other.code_)
        return code_ < other.code_;
    return text_ < other.text_;
}

bool HLStringAndCode::operator==(const HLStringAndCode& other) const
{
    if (code_ != 0 && code_ != other.code_)
        return false;
    return text_ == other.text_;
}

int32_t HLStringAndCode::MixedHash(const HLString& text)
{
    int32_t h = static_cast<int32_t>(HLStringHash37(text));
    for (int32_t i = 0; i < 6; ++i)
        h = NextRandom(h);
    return h == 0 ? 1 : h;
}

PDFNameContext::~PDFNameContext()
{
    PDFResetNameContext(this);
}

const char* PDFPredefinedNameText(int32_t number)
{
    if (number < 1 || number > kPDFPredefinedNameCount)
        return nullptr;
    return PDFNamesLocal::kTexts[number - 1];
}

PDFName PDFNameIntern(const HLString& text, PDFNameContext* context)
{
    if (!context) {
        HLSpinLock lock(&PDFNamesLocal::gNameLock);
        return PDFNamesLocal::InternGlobalLocked(text);
    }
    const HLStringAndCode plain(text, false);
    HLSpinLock lock(&PDFNamesLocal::gNameLock);
    if (!PDFNamesLocal::gRegistered) {
        PDFNamesLocal::gRegistered = true;
        PDFNamesLocal::RegisterLocked();
    }
    if (PDFNameTree* global = PDFNameTree::Find(PDFNamesLocal::gGlobalTree, plain))
        return global->GetValue().GetCString();
    const HLStringAndCode coded(text, true);
    PDFNameTree* root = context->GetTree();
    const PDFName name = PDFNamesLocal::FindOrInsert(root, coded);
    context->SetTree(root);
    return name;
}

void PDFRegisterPredefinedNames()
{
    HLSpinLock lock(&PDFNamesLocal::gNameLock);
    PDFNamesLocal::RegisterLocked();
}

HLString PDFNameToString(PDFName name)
{
    return HLString(name);
}

char* PDFNameGetText(PDFName name, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return buffer;
    size_t n = name ? std::strlen(name) : 0;
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    if (n)
        std::memcpy(buffer, name, n);
    buffer[n] = 0;
    return buffer;
}

int32_t PDFGetNameCount()
{
    return __atomic_load_n(&PDFNamesLocal::gLiveCount, __ATOMIC_SEQ_CST);
}

HLStream& PDFDumpNameCount(HLStream& stream)
{
    stream << "PDFNameCount: " << PDFGetNameCount() << "\n";
    return stream;
}

void PDFResetNameContext(PDFNameContext* context)
{
    if (!context)
        return;
    PDFNameTree* tree = nullptr;
    {
        HLSpinLock lock(&PDFNamesLocal::gNameLock);
        tree = context->GetTree();
        context->SetTree(nullptr);
    }
    // The nodes are freed outside the lock: nobody else can reach them any more.
    if (tree)
        tree->Release();
}

void PDFResetNames()
{
    // The shared default graphics state holds names of the global table.
    PDFReleaseSharedGraphicState();
    PDFNameTree* tree = nullptr;
    {
        HLSpinLock lock(&PDFNamesLocal::gNameLock);
        tree = PDFNamesLocal::gGlobalTree;
        PDFNamesLocal::gGlobalTree = nullptr;
        for (PDFName& slot : PDFPredefinedNames)
            __atomic_store_n(&slot, nullptr, __ATOMIC_RELEASE);
        PDFClearNameCacheLocked();
        PDFNamesLocal::gRegistered = false;
    }
    if (tree)
        tree->Release();
}
