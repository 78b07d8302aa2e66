// PDF names: every distinct name text is stored once in a name table and handled afterwards as a
// PDFName, a pointer to the stored characters, so that names of one table compare by pointer.
// The process-wide global table holds the 320 predefined names and every name interned without a
// document; each document owns a PDFNameContext for its other names. One spin lock, PDFNameLock,
// guards every table, so any thread may intern.
//
// PDF code takes fixed names by number (PDFPredefinedName(kPDFName_Root)) and keeps no PDFName of
// its own in static storage, so that PDFResetNames leaves nothing dangling.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLData/HLTree.h"

class HLStream;

// Characters owned by a node of a name table; null is no name. Valid as long as the table.
typedef const char* PDFName;

// A name key and the value of every name-tree node. A key made with a code carries the mixed
// hash of its text (never 0), which orders a document's tree before the text does; a key
// without code (0) is ordered by its text alone. Every key alive counts in PDFGetNameCount.
class HLStringAndCode
{
public:
    HLStringAndCode();
    HLStringAndCode(const HLString& text, bool withCode);
    HLStringAndCode(const HLStringAndCode& other);
    ~HLStringAndCode();
    HLStringAndCode& operator=(const HLStringAndCode& other);

    // As seen from the left operand: with a code, codes decide first; then the texts, byte-wise.
    bool operator<(const HLStringAndCode& other) const;
    // With a code on the left, different codes differ; otherwise the texts decide.
    bool operator==(const HLStringAndCode& other) const;

    const char* GetCString() const { return text_.GetCString(); }
    int32_t GetCode() const { return code_; }

    // The mixed hash of a text: HLStringHash37, six steps of the minimal standard generator,
    // 0 replaced by 1.
    static int32_t MixedHash(const HLString& text);

private:
    HLString text_;
    int32_t code_ = 0;
};

typedef HLTree<HLStringAndCode> PDFNameTree;

// A document's own names: those not in the global table. Answers to the class name "HLObject".
class PDFNameContext : public HLObject
{
public:
    PDFNameContext() = default;
    PDFNameContext(const PDFNameContext&) = delete;
    PDFNameContext& operator=(const PDFNameContext&) = delete;
    ~PDFNameContext() override;

    // Plain access to the root node; no reference is added or released.
    PDFNameTree* GetTree() const { return tree_; }
    void SetTree(PDFNameTree* tree) { tree_ = tree; }

private:
    PDFNameTree* tree_ = nullptr;
};

// The numbers of the predefined names (slot N of PDFPredefinedNames holds name N).
enum PDFPredefinedNameNumber : int32_t {
    kPDFName_obj = 1,
    kPDFName_Type = 2,
    kPDFName_trailer = 3,
    kPDFName_XRef = 4,
    kPDFName_xref = 5,
    kPDFName_f = 6,
    kPDFName_n = 7,
    kPDFName_Prev = 8,
    kPDFName_Catalog = 9,
    kPDFName_startxref = 10,
    kPDFName_endobj = 11,
    kPDFName_Root = 12,
    kPDFName_Info = 13,
    kPDFName_DictOpen = 14,
    kPDFName_DictClose = 15,
    kPDFName_ArrayOpen = 16,
    kPDFName_ArrayClose = 17,
    kPDFName_stream = 18,
    kPDFName_endstream = 19,
    kPDFName_Filter = 20,
    kPDFName_Length = 21,
    kPDFName_R = 22,
    kPDFName_ASCIIHexDecode = 23,
    kPDFName_FlateDecode = 24,
    kPDFName_DCTDecode = 25,
    kPDFName_XObject = 26,
    kPDFName_Subtype = 27,
    kPDFName_Image = 28,
    kPDFName_Page = 29,
    kPDFName_ImageMask = 30,
    kPDFName_ColorSpace = 31,
    kPDFName_JPXDecode = 32,
    kPDFName_Width = 33,
    kPDFName_Height = 34,
    kPDFName_BitsPerComponent = 35,
    kPDFName_DeviceGray = 36,
    kPDFName_DeviceRGB = 37,
    kPDFName_DeviceCMYK = 38,
    kPDFName_Lab = 39,
    kPDFName_Indexed = 40,
    kPDFName_ICCBased = 41,
    kPDFName_N = 42,
    kPDFName_Alternate = 43,
    kPDFName_DeviceN = 44,
    kPDFName_WhitePoint = 45,
    kPDFName_BlackPoint = 46,
    kPDFName_Range = 47,
    kPDFName_Contents = 48,
    kPDFName_k = 49,
    kPDFName_K = 50,
    kPDFName_rg = 51,
    kPDFName_UNUSED = 52,
    kPDFName_RG = 53,
    kPDFName_g = 54,
    kPDFName_G = 55,
    kPDFName_Pattern = 56,
    kPDFName_CS = 57,
    kPDFName_cs = 58,
    kPDFName_Resources = 59,
    kPDFName_SC = 60,
    kPDFName_sc = 61,
    kPDFName_SCN = 62,
    kPDFName_scn = 63,
    kPDFName_Form = 64,
    kPDFName_q = 65,
    kPDFName_Q = 66,
    kPDFName_BI = 67,
    kPDFName_ID = 68,
    kPDFName_EI = 69,
    kPDFName_W = 70,
    kPDFName_H = 71,
    kPDFName_BPC = 72,
    kPDFName_F = 73,
    kPDFName_CalRGB = 74,
    kPDFName_Separation = 75,
    kPDFName_CalGray = 76,
    kPDFName_Encrypt = 77,
    kPDFName_DecodeParms = 78,
    kPDFName_DP = 79,
    kPDFName_IM = 80,
    kPDFName_Predictor = 81,
    kPDFName_Colors = 82,
    kPDFName_Columns = 83,
    kPDFName_Decode = 84,
    kPDFName_D = 85,
    kPDFName_SMask = 86,
    kPDFName_ASCII85Decode = 87,
    kPDFName_Interpolate = 88,
    kPDFName_I = 89,
    kPDFName_RGB = 90,
    kPDFName_CMYK = 91,
    kPDFName_AHx = 92,
    kPDFName_A85 = 93,
    kPDFName_LZWDecode = 94,
    kPDFName_LZW = 95,
    kPDFName_Fl = 96,
    kPDFName_RunLengthDecode = 97,
    kPDFName_RL = 98,
    kPDFName_CCITTFaxDecode = 99,
    kPDFName_CCF = 100,
    kPDFName_DCT = 101,
    kPDFName_Parent = 102,
    kPDFName_EarlyChange = 103,
    kPDFName_Size = 104,
    kPDFName_Index = 105,
    kPDFName_ObjStm = 106,
    kPDFName_First = 107,
    kPDFName_sh = 108,
    kPDFName_PatternType = 109,
    kPDFName_PaintType = 110,
    kPDFName_ShadingType = 111,
    kPDFName_Shading = 112,
    kPDFName_FunctionType = 113,
    kPDFName_Domain = 114,
    kPDFName_Encode = 115,
    kPDFName_BitsPerSample = 116,
    kPDFName_C0 = 117,
    kPDFName_C1 = 118,
    kPDFName_Functions = 119,
    kPDFName_Bounds = 120,
    kPDFName_BraceOpen = 121,
    kPDFName_BraceClose = 122,
    kPDFName_abs = 123,
    kPDFName_add = 124,
    kPDFName_atan = 125,
    kPDFName_ceiling = 126,
    kPDFName_cos = 127,
    kPDFName_cvi = 128,
    kPDFName_cvr = 129,
    kPDFName_div = 130,
    kPDFName_exp = 131,
    kPDFName_floor = 132,
    kPDFName_idiv = 133,
    kPDFName_ln = 134,
    kPDFName_log = 135,
    kPDFName_mod = 136,
    kPDFName_mul = 137,
    kPDFName_neg = 138,
    kPDFName_round = 139,
    kPDFName_sin = 140,
    kPDFName_sqrt = 141,
    kPDFName_sub = 142,
    kPDFName_truncate = 143,
    kPDFName_and = 144,
    kPDFName_bitshift = 145,
    kPDFName_eq = 146,
    kPDFName_false = 147,
    kPDFName_ge = 148,
    kPDFName_gt = 149,
    kPDFName_le = 150,
    kPDFName_lt = 151,
    kPDFName_ne = 152,
    kPDFName_not = 153,
    kPDFName_or = 154,
    kPDFName_true = 155,
    kPDFName_xor = 156,
    kPDFName_if = 157,
    kPDFName_ifelse = 158,
    kPDFName_copy = 159,
    kPDFName_dup = 160,
    kPDFName_exch = 161,
    kPDFName_index = 162,
    kPDFName_pop = 163,
    kPDFName_roll = 164,
    kPDFName_Background = 165,
    kPDFName_Coords = 166,
    kPDFName_Function = 167,
    kPDFName_DefaultCMYK = 168,
    kPDFName_DefaultRGB = 169,
    kPDFName_DefaultGray = 170,
    kPDFName__HL_VALUES = 171,
    kPDFName_BitsPerCoordinate = 172,
    kPDFName_BitsPerFlag = 173,
    kPDFName_VerticesPerRow = 174,
    kPDFName_FFilter = 175,
    kPDFName_FDecodeParams = 176,
    kPDFName_Pages = 177,
    kPDFName_Kids = 178,
    kPDFName_V = 179,
    kPDFName_Identity = 180,
    kPDFName_StrF = 181,
    kPDFName_StmF = 182,
    kPDFName_CF = 183,
    kPDFName_None = 184,
    kPDFName_V2 = 185,
    kPDFName_AESV2 = 186,
    kPDFName_CFM = 187,
    kPDFName_MediaBox = 188,
    kPDFName_EncryptMetadata = 189,
    kPDFName_Metadata = 190,
    kPDFName_Intent = 191,
    kPDFName_ri = 192,
    kPDFName_Perceptual = 193,
    kPDFName_RelativeColorimetric = 194,
    kPDFName_AbsoluteColorimetric = 195,
    kPDFName_Saturation = 196,
    kPDFName_Do = 197,
    kPDFName_0 = 198,
    kPDFName_1 = 199,
    kPDFName_2 = 200,
    kPDFName_3 = 201,
    kPDFName_cm = 202,
    kPDFName_Matrix = 203,
    kPDFName_BBox = 204,
    kPDFName_s = 205,
    kPDFName_S = 206,
    kPDFName_fStar = 207,
    kPDFName_b = 208,
    kPDFName_B = 209,
    kPDFName_bStar = 210,
    kPDFName_BStar = 211,
    kPDFName_m = 212,
    kPDFName_l = 213,
    kPDFName_c = 214,
    kPDFName_v = 215,
    kPDFName_y = 216,
    kPDFName_re = 217,
    kPDFName_op = 218,
    kPDFName_OP = 219,
    kPDFName_OPM = 220,
    kPDFName_gs = 221,
    kPDFName_ExtGState = 222,
    kPDFName__HL_MAP = 223,
    kPDFName_Cyan = 224,
    kPDFName_Magenta = 225,
    kPDFName_Yellow = 226,
    kPDFName_Black = 227,
    kPDFName_Tj = 228,
    kPDFName_TJ = 229,
    kPDFName_Quote = 230,
    kPDFName_DoubleQuote = 231,
    kPDFName_Gamma = 232,
    kPDFName_Count = 233,
    kPDFName_Last = 234,
    kPDFName_UNUSED1 = 235,
    kPDFName_Dest = 236,
    kPDFName_Title = 237,
    kPDFName_Outlines = 238,
    kPDFName_Next = 239,
    kPDFName_Properties = 240,
    kPDFName_OC = 241,
    kPDFName_BDC = 242,
    kPDFName_EMC = 243,
    kPDFName_Name = 244,
    kPDFName_Tr = 245,
    kPDFName_BMC = 246,
    kPDFName_All = 247,
    kPDFName_JPXEncode = 248,
    kPDFName_GTS_PDFXVersion = 249,
    kPDFName_GTS_PDFXConformance = 250,
    kPDFName_BX = 251,
    kPDFName_EX = 252,
    kPDFName__HLOP = 253,
    kPDFName_Crypt = 254,
    kPDFName_Normal = 255,
    kPDFName_Compatible = 256,
    kPDFName_Multiply = 257,
    kPDFName_Screen = 258,
    kPDFName_Overlay = 259,
    kPDFName_Darken = 260,
    kPDFName_Lighten = 261,
    kPDFName_ColorDodge = 262,
    kPDFName_ColorBurn = 263,
    kPDFName_HardLight = 264,
    kPDFName_SoftLight = 265,
    kPDFName_Difference = 266,
    kPDFName_Exclusion = 267,
    kPDFName_Hue = 268,
    kPDFName_Color = 269,
    kPDFName_Luminosity = 270,
    kPDFName_BM = 271,
    kPDFName_Group = 272,
    kPDFName_Colorants = 273,
    kPDFName_NChannel = 274,
    kPDFName__HL_DCTQUALITY = 275,
    kPDFName_Mask = 276,
    kPDFName_JBIG2Decode = 277,
    kPDFName_WStar = 278,
    kPDFName_h = 279,
    kPDFName_CA = 280,
    kPDFName_ca = 281,
    kPDFName__HL_PROCESSED = 282,
    kPDFName_MixingHints = 283,
    kPDFName_PrintingOrder = 284,
    kPDFName_Transparency = 285,
    kPDFName_BleedBox = 286,
    kPDFName_PieceInfo = 287,
    kPDFName_LastModified = 288,
    kPDFName_HLPDFTools = 289,
    kPDFName_Private = 290,
    kPDFName__HL_PIXMAP = 291,
    kPDFName__HL_PROCESSCOLORSPACE = 292,
    kPDFName_w = 293,
    kPDFName_J = 294,
    kPDFName_j = 295,
    kPDFName_M = 296,
    kPDFName_i = 297,
    kPDFName_Tc = 298,
    kPDFName_Tf = 299,
    kPDFName_TL = 300,
    kPDFName_Ts = 301,
    kPDFName_Tw = 302,
    kPDFName_Tz = 303,
    kPDFName_d = 304,
    kPDFName_Td = 305,
    kPDFName_BT = 306,
    kPDFName_ET = 307,
    kPDFName_TD = 308,
    kPDFName_Tm = 309,
    kPDFName_TStar = 310,
    kPDFName_SA = 311,
    kPDFName_LW = 312,
    kPDFName_LC = 313,
    kPDFName_LJ = 314,
    kPDFName_ML = 315,
    kPDFName_RI = 316,
    kPDFName_ModDate = 317,
    kPDFName_CreationDate = 318,
    kPDFName_HLPreset = 319,
    kPDFName_Process = 320,
};

constexpr int32_t kPDFPredefinedNameCount = 320;

// Slots 1 to 320, null until their name has been interned; slot 0 is unused.
extern PDFName PDFPredefinedNames[kPDFPredefinedNameCount + 1];
// The text of predefined name number N (1 to 320); null outside.
const char* PDFPredefinedNameText(int32_t number);

// The interned name of a text: with a context, in that document's table unless the global table
// holds the text; without one, in the global table. The first interning through a context enters
// all predefined names into the global table. Never null.
PDFName PDFNameIntern(const HLString& text, PDFNameContext* context);
// Fills every null slot of PDFPredefinedNames from the global table.
void PDFRegisterPredefinedNames();

// Predefined name number N (1 to 320), interned on first use. A slot only ever changes from null
// to the global table's name of its text, so two threads filling it at once store the same pointer.
inline PDFName PDFPredefinedName(int32_t number)
{
    PDFName name = __atomic_load_n(&PDFPredefinedNames[number], __ATOMIC_ACQUIRE);
    if (!name) {
        name = PDFNameIntern(HLString(PDFPredefinedNameText(number)), nullptr);
        __atomic_store_n(&PDFPredefinedNames[number], name, __ATOMIC_RELEASE);
    }
    return name;
}

// The text of a name; empty for null.
HLString PDFNameToString(PDFName name);
// Copies at most size - 1 bytes and a NUL into the buffer and returns it; a null buffer or a size
// of 0 or less leaves everything alone, a null name gives the empty text.
char* PDFNameGetText(PDFName name, char* buffer, int32_t size);
// The number of name keys alive: the nodes of every table and the keys of calls in progress.
int32_t PDFGetNameCount();
// Writes "PDFNameCount: <count>\n".
HLStream& PDFDumpNameCount(HLStream& stream);
// Empties a context; all of its names become invalid. Null does nothing.
void PDFResetNameContext(PDFNameContext* context);
// Returns the global table to its start state; every name of it becomes invalid, so only for a
// process that holds no PDF object, document or name any more.
void PDFResetNames();
