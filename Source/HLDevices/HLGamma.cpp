/*
 * Fills, checks and moves a gamma table of 3 x 256 sixteen-bit values, kept in one array channel
 * after channel. The fill and read functions of HLGamma go through GetEntry, SetEntry and
 * GetEntryCount, while HLPlatformGamma owns the array and deals with the display and with 'vcgt'
 * bytes. Load copies the display's ramp into the object, the setters change that copy, and the
 * display sees nothing until Apply. The monitor index is looked up again in each Load and Apply. A
 * static object registers the same operations as plain functions for the profile code.
 */
#include "HLDevices/HLGamma.h"

#include <cmath>
#include <cstring>

#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLCore/HLError.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLIO/HLFileType.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafo.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"

namespace HLGammaLocal {

uint32_t BigEndian32(const uint8_t* p)
{
    // The casts come before the shifts because a bare uint8_t is promoted to int, where a first
    // byte of 0x80 or more shifted by 24 would reach the sign bit. The bytes 00 01 00 00 give
    // 65536.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t BigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The monitor manager names the display (an index outside its list raises IndexError); the
// layer's display of that device name is the one a device context would reach, -1 when none is.
int32_t LayerDisplay(int32_t monitor)
{
    HLString name;
    HLGetMonitorMgr()->GetName(monitor, name);
    return HLPlatform::FindDisplay(name.GetCString());
}

HLGamma* ServiceCreate() { return HLGamma::Create(); }
void ServiceDispose(HLGamma* gamma) { gamma->Dispose(); }
void ServiceSetMonitor(HLGamma* gamma, int32_t display) { gamma->SetMonitor(display); }
void ServiceLoad(HLGamma* gamma) { gamma->Load(); }
const uint8_t* ServiceGetVCGTData(HLGamma* gamma, uint32_t* length) { return gamma->GetVCGTData(length); }
void ServiceSetFromVCGTData(HLGamma* gamma, const uint8_t* data, uint32_t length)
{
    gamma->SetFromVCGTData(data, length);
}

void ServiceApply(HLGamma* gamma) { gamma->Apply(); }

// The entries are matched by position. Dispose, Load and Apply share one signature, so swapping
// them here would still compile.
const HLGammaServices kServices = {ServiceCreate,      ServiceDispose,         ServiceSetMonitor, ServiceLoad,
                                   ServiceGetVCGTData, ServiceSetFromVCGTData, ServiceApply};

// The profile code's 'vcgt' tag reaches the displays through these once this file is linked in.
struct Registrar
{
    Registrar() { HLRegisterGammaServices(&kServices); }
};
// Constructing this object at start-up does the registration. It has to stay below kServices,
// whose address it passes on.
const Registrar kRegistrar;

}  // namespace HLGammaLocal

HLGamma* HLGamma::Create()
{
    return new HLPlatformGamma();
}

void HLGamma::Dispose()
{
    // The object must come from new, as Create makes it; one on the stack, like the probe in
    // IsAvailable, must not be disposed. The virtual destructor lets this delete end the derived
    // object.
    delete this;
}

void HLGamma::CheckRamp()
{
    int32_t n = GetEntryCount();
    // The rises are added up, so a flat or falling channel passes when the others make up for it.
    // The identity ramp gives 3 * 65535 = 196605. The sum is signed because a single channel may
    // fall.
    int64_t rise = 0;
    for (uint32_t c = 0; c < 3; ++c)
        rise += static_cast<int64_t>(GetEntry(c, static_cast<uint32_t>(n - 1))) - GetEntry(c, 0);
    if (rise < 1000)
        HLRaise(InvalidGammaTable, nullptr, kSource, 310);
}

void HLGamma::GetChannelCurve(int32_t channel, HLVector& curve) const
{
    int32_t n = GetEntryCount();
    curve.SetDim(n);
    // The full entry 65535 becomes exactly 1.0. A negative channel turns into a huge unsigned
    // number, which GetEntry rejects with IndexError.
    for (int32_t i = 0; i < n; ++i)
        curve[i] = GetEntry(static_cast<uint32_t>(channel), static_cast<uint32_t>(i)) / 65535.0;
}

void HLGamma::GetCurves(HLColorLinearization& curves) const
{
    curves.SetColorType(HLColorTypes::kRGB);
    curves.SetChannelCount(3);
    for (int32_t k = 0; k < 3; ++k) {
        HLVector samples;
        GetChannelCurve(k, samples);
        curves.GetCurve(k).SetValues(samples);
    }
}

void HLGamma::SetFromGamma(const HLVector& start, const HLVector& end, const HLVector& gamma)
{
    int32_t n = GetEntryCount();
    for (int32_t i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last entry at exactly 1, so with a positive gamma the first
        // entry is the start value and the last is the end value. With start 0, end 255 and gamma
        // 2, entry 51 has x = 0.2 and g = 0.04, which gives 10.2 on the 0..255 scale.
        double x = static_cast<double>(i) / (n - 1);
        for (int32_t c = 0; c < 3; ++c) {
            double g = std::pow(x, gamma.At(c));
            double value = start.At(c) * (1 - g) + end.At(c) * g;
            SetEntry(static_cast<uint32_t>(c), static_cast<uint32_t>(i), DoubleToWord(value, 0, 255));
        }
    }
    CheckRamp();
}

void HLGamma::SetFromTrafo(HLTrafo* trafo)
{
    int32_t n = GetEntryCount();
    for (int32_t i = 0; i < n; ++i) {
        double level = static_cast<double>(i) / (n - 1) * 255;
        HLVector grey(3, HLFourCharCode("RGB "), level, level, level);
        // The result is read back as three values on the 0..255 scale, one per channel, so the
        // transform has to give device values of that range.
        if (trafo)
            grey = trafo->DoTrafo(grey);
        for (int32_t c = 0; c < 3; ++c)
            SetEntry(static_cast<uint32_t>(c), static_cast<uint32_t>(i), DoubleToWord(grey.At(c), 0, 255));
    }
    CheckRamp();
}

HLPlatformGamma::HLPlatformGamma()
{
    // The factor 257 repeats the byte in both halves of the word, so 0x12 becomes 0x1212 and 255
    // becomes 65535. The identity therefore spans the full range.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t i = 0; i < kEntries; ++i)
            ramp_[kEntries * c + i] = static_cast<uint16_t>(257 * i);
    std::memset(vcgt_, 0, sizeof vcgt_);
}

bool HLPlatformGamma::IsAvailable()
{
    try {
        // A separate object does the test, so the ramp held here is untouched. It applies just
        // what it has loaded, and an HLError from either step means the display is not available.
        HLPlatformGamma probe;
        probe.SetMonitor(monitor_);
        probe.Load();
        probe.Apply();
        return true;
    } catch (const HLError&) {
        return false;
    }
}

void HLPlatformGamma::Load()
{
    int32_t display = HLGammaLocal::LayerDisplay(monitor_);
    // The read goes to a local buffer first, so a failed read leaves the old ramp in place.
    uint16_t ramp[3 * kEntries];
    if (display < 0 || HLPlatform::ReadGammaRamp(display, ramp) != HLPlatform::kGammaOK)
        HLRaise(VideocardHasNoGammaTable, nullptr, kSource, 220);
    std::memcpy(ramp_, ramp, sizeof ramp_);
}

void HLPlatformGamma::Apply()
{
    int32_t display = HLGammaLocal::LayerDisplay(monitor_);
    if (display < 0)
        HLRaise(VideocardHasNoGammaTable, nullptr, kSource, 232);
    int32_t result = HLPlatform::WriteGammaRamp(display, ramp_);
    // A refused ramp is reported as a bad table, and other failures as a display without one, so
    // callers can tell wrong data from missing support.
    if (result == HLPlatform::kGammaRefused)
        HLRaise(InvalidGammaTable, nullptr, kSource, 240);
    if (result != HLPlatform::kGammaOK)
        HLRaise(VideocardHasNoGammaTable, nullptr, kSource, 236);
}

uint16_t HLPlatformGamma::GetEntry(uint32_t channel, uint32_t index) const
{
    if (channel > 2 || index > 255)
        HLRaise(IndexError, nullptr, kSource, 260);
    return ramp_[kEntries * channel + index];
}

void HLPlatformGamma::SetEntry(uint32_t channel, uint32_t index, uint16_t value)
{
    if (channel > 2 || index > 255)
        HLRaise(IndexError, nullptr, kSource, 270);
    ramp_[kEntries * channel + index] = value;
}

const uint8_t* HLPlatformGamma::GetVCGTData(uint32_t* length)
{
    // The body is a 10-byte header in big-endian order followed by 3 * 256 * 2 = 1536 data bytes.
    // That fills 1546 of the 1567 bytes, and clearing the buffer keeps the last 21 zero. The first
    // four bytes stay zero too, which marks the table form.
    std::memset(vcgt_, 0, sizeof vcgt_);
    vcgt_[5] = 3;  // channels
    vcgt_[6] = 1;  // 256 entries
    vcgt_[9] = 2;  // bytes per entry
    for (int32_t i = 0; i < 3 * kEntries; ++i) {
        vcgt_[10 + 2 * i] = static_cast<uint8_t>(ramp_[i] >> 8);
        vcgt_[11 + 2 * i] = static_cast<uint8_t>(ramp_[i] & 0xFF);
    }
    if (length)
        *length = kVCGTDataSize;
    return vcgt_;
}

void HLPlatformGamma::SetFromVCGTData(const uint8_t* data, uint32_t length)
{
    if (!data)
        HLRaise(ArgErr, nullptr, kSource, 300);
    if (length <= 11)
        HLRaise(FormatErr, nullptr, kSource, 302);
    switch (HLGammaLocal::BigEndian32(data)) {
    case 0:
        SetFromVCGTTable(data, length);
        break;
    case 1:
        SetFromVCGTFormula(data, length);
        break;
    default:
        HLRaise(FormatErr, nullptr, kSource, 310);
    }
}

void HLPlatformGamma::SetFromVCGTTable(const uint8_t* data, uint32_t length)
{
    using namespace HLGammaLocal;
    if (!data)
        HLRaise(ArgErr, nullptr, kSource, 330);
    // The header is checked in full before any entry is written. Just three channels of 256
    // entries are accepted, so no resampling is needed.
    if (length < 12 || BigEndian32(data) != 0 || BigEndian16(data + 4) != 3 || BigEndian16(data + 6) != 256)
        HLRaise(FormatErr, nullptr, kSource, 332);
    uint16_t size = BigEndian16(data + 8);
    // One-byte data needs at least 778 bytes and two-byte data at least 1546; longer bodies are
    // accepted and the rest ignored. Bytes are widened by 257, as in the constructor, so 255
    // becomes 65535.
    if (size == 1 && length >= 10 + 3 * 256) {
        for (int32_t i = 0; i < 3 * kEntries; ++i)
            ramp_[i] = static_cast<uint16_t>(data[10 + i] * 257);
    } else if (size == 2 && length >= 10 + 2 * 3 * 256) {
        for (int32_t i = 0; i < 3 * kEntries; ++i)
            ramp_[i] = BigEndian16(data + 10 + 2 * i);
    } else {
        HLRaise(FormatErr, nullptr, kSource, 344);
    }
}

void HLPlatformGamma::SetFromVCGTFormula(const uint8_t* data, uint32_t length)
{
    using namespace HLGammaLocal;
    if (!data)
        HLRaise(ArgErr, nullptr, kSource, 360);
    if (length < 40 || BigEndian32(data) != 1)
        HLRaise(FormatErr, nullptr, kSource, 362);
    HLVector start(3), end(3), gamma(3);
    for (int32_t c = 0; c < 3; ++c) {
        // Each channel takes 12 bytes after the 4-byte form number, in the order gamma, start,
        // end, which makes up the 40 bytes checked above. The numbers are 16.16 fixed point:
        // 0x00010000 is 1.0, and as an end value it becomes 255 for SetFromGamma.
        const uint8_t* p = data + 4 + 12 * c;
        gamma[c] = S15Fixed16ToDouble(static_cast<int32_t>(BigEndian32(p)));
        start[c] = S15Fixed16ToDouble(static_cast<int32_t>(BigEndian32(p + 4))) * 255;
        end[c] = S15Fixed16ToDouble(static_cast<int32_t>(BigEndian32(p + 8))) * 255;
    }
    SetFromGamma(start, end, gamma);
}
