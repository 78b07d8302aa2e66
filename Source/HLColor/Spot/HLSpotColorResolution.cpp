// Reference colours of spot colours, their update and optimisation against a library's
// reference profile, and the resolution of spot colours along library rules.
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/Spot/HLSpotColorOptimizer.h"
#include "HLColor/Spot/HLSpotColorRules.h"
#include "HLColor/Spot/HLSpotColorsLib.h"
#include "HLColor/Spot/HLSpotColorsMgr.h"
#include "HLCore/HLError.h"

namespace HLSpotColorResolutionLocal {


// A measured colour as Lab, through the spectral transform first when one is given.
HLVector MeasuredLab(HLVector color, HLTrafo* spectralTrafo)
{
    if (spectralTrafo)
        color = spectralTrafo->DoTrafo(color);
    return HLColorConvert(HLColorTypes::kLab, color);
}

}  // namespace HLSpotColorResolutionLocal

HLVector HLSpotColorsLib::NamedReferenceColor(const HLString& name, const HLString& library, bool absolute,
                                              HLSpotColorsMgr* manager, HLTrafo* spectralTrafo)
{
    using namespace HLSpotColorResolutionLocal;
    HLVector r;
    {
        HLMutexLock guard(manager->GetLock());
        if (manager->FindSpotColor(name, library, 0, 0, nullptr) < 0)
            return r;
        r = manager->GetSpotColor(name, library, 0, 0).GetSolidColor(-1);
    }
    if (r.GetColorType() != 0)
        r = MeasuredLab(r, spectralTrafo);
    return absolute || r.GetColorType() == 0 ? r : reference_.RelativeToPaper(r);
}

HLVector HLSpotColorsLib::GetReferenceColor(const HLSpotColor& color, bool absolute, HLSpotColorsMgr* manager,
                                            HLTrafo* spectralTrafo)
{
    if (!manager)
        HLRaise(ArgErr, nullptr, kHLSpotColorSource, 2647);
    return NamedReferenceColor(color.GetDisplayName(), color.GetLibrary(), absolute, manager, spectralTrafo);
}

HLVector HLSpotColorsLib::GetRuleReferenceColor(const HLSpotColorRule& rule, bool absolute, HLSpotColorsMgr* manager,
                                                HLTrafo* trafo)
{
    if (!manager)
        HLRaise(ArgErr, nullptr, kHLSpotColorSource, 3310);
    return NamedReferenceColor(rule.GetDisplayName(), rule.GetLibrary(), absolute, manager, trafo);
}

HLVector HLSpotColorsLib::UpdateTarget(const HLSpotColor& color, HLSpotColorsMgr* manager, bool fromMeasurement,
                                       HLTrafo* spectralTrafo)
{
    if (fromMeasurement)
        return HLSpotColorResolutionLocal::MeasuredLab(color.GetSolidColor(-1), spectralTrafo);
    return GetReferenceColor(color, true, manager, spectralTrafo);
}

void HLSpotColorsLib::UpdateColor(HLSpotColor* color, HLSpotColorsMgr* manager, bool fromMeasurement,
                                  HLTrafo* spectralTrafo, bool mustSucceed)
{
    using namespace HLSpotColorResolutionLocal;
    using namespace HLColorTypes;
    if (!color)
        return;
    // Without a reference there is nothing to compare with: what the colour holds stays.
    if (!reference_.GetDeviceToPCS()) {
        if (mustSucceed)
            HLRaise(NotFound, nullptr, kHLSpotColorSource, 2603);
        return;
    }
    color->SetDeltaE2000(-1);
    color->SetOptimizedCIEColor(HLVector());
    color->SetTargetCIEColor(HLVector());
    const HLVector target = UpdateTarget(*color, manager, fromMeasurement, spectralTrafo);
    color->SetTargetCIEColor(target);
    HLVector p = PredictColor(color, true);
    if (!HLIsCIEColorType(target.GetColorType()) || !HLIsCIEColorType(p.GetColorType())) {
        if (mustSucceed)
            HLRaise(WrongDataType, nullptr, kHLSpotColorSource, 2600);
        return;
    }
    p = MeasuredLab(p, spectralTrafo);
    const HLColorDifference deltaE2000(kDeltaE2000);
    color->SetDeltaE2000(deltaE2000.Distance(HLColorConvert(kLab, target), p));
    color->SetOptimizedCIEColor(p);
}

void HLSpotColorsLib::OptimizeColor(HLSpotColor* color, int32_t mode, int32_t option, double clipLimit,
                                    HLSpotColorsMgr* manager, bool fromMeasurement, HLTrafo* spectralTrafo,
                                    bool mustSucceed)
{
    if (!color)
        return;
    if (!reference_.GetDeviceToPCS()) {
        if (mustSucceed)
            HLRaise(NotFound, nullptr, kHLSpotColorSource, 2560);
        return;
    }
    const HLVector target = UpdateTarget(*color, manager, fromMeasurement, spectralTrafo);
    color->SetTargetCIEColor(target);
    if (!HLIsCIEColorType(target.GetColorType())) {
        if (mustSucceed)
            HLRaise(WrongDataType, nullptr, kHLSpotColorSource, 2557);
        return;
    }
    if (!optimizer_.IsValid())
        optimizer_ = HLObjectPtr<SpotColorOptimizer>(new SpotColorOptimizer(), true);
    const HLVector d = HLOptimizeSpotColor(optimizer_.GetPtr(), color, target, mode == 3 ? 0 : mode, option, clipLimit,
                                           reference_.GetDeviceToPCS(), reference_.GetDeviceBlack(),
                                           reference_.GetMaxInk(), nullptr);
    if (mode == 0 || mode == 3)
        color->SetOptimizedDstValueVector(d);
    if (mode != 3)
        color->SetDstValueVector(d);
    UpdateColor(color, manager, fromMeasurement, spectralTrafo, mustSucceed);
}

bool HLSpotColorsMgr::LookupSpotColor(const HLSpotColor& color, bool mustExist, HLSpotColor& out)
{
    const HLString name = color.GetDisplayName();
    const HLString library = color.GetLibrary();
    if (!IsInstance(this)) {
        for (size_t i = 1; i < libraries_.size(); ++i) {
            HLSpotColorsLib* lib = libraries_[i].lib;
            if (!lib || (!library.IsEmpty() && lib->GetName() != library))
                continue;
            const int32_t found = lib->FindColor(name, -1, 0, false);
            if (found >= 0) {
                lib->SetModified(true);
                out = *lib->GetColor(found);
                return true;
            }
        }
    }
    HLSpotColorsMgr* instance = GetInstance();
    HLMutexLock guard(instance->GetLock());
    HLSpotColorsLib* lib = nullptr;
    const int32_t found = instance->FindSpotColor(name, library, -1, 0, &lib);
    if (found >= 0 && lib) {
        lib->SetModified(true);
        out = *lib->GetColor(found);
        return true;
    }
    if (!mustExist)
        return false;
    if (!library.IsEmpty() && !instance->FindLibrary(library, false))
        HLRaise(SpotColorLibNotFound, library.GetCString(), kSource, 4107);
    HLRaise(SpotColorNotFound, name.GetCString(), kSource, 4109);
}

void HLSpotColorsMgr::ResolveSpotColor(const HLString& name, int32_t type, int32_t missingPolicy, const HLString& rules,
                                       bool searchAll, int32_t option, double clipLimit)
{
    if (IsInstance(this))
        return;
    HLArray<HLString> tokens;
    rules.Split(tokens, ";");
    HLSpotColorsLib* working = libraries_.empty() ? NewLibrary("Rules", false, false) : GetLibrary(0);
    HLSpotColorsMgr* instance = GetInstance();

    if (working->FindColor(name, type, 2, false) < 0) {
        HLSpotColor c;
        HLSpotColorsLib* found = nullptr;
        int32_t index = -1;
        for (int32_t r = 0; r < tokens.GetCount() && index < 0; ++r) {
            const HLString& token = tokens.GetAt(r);
            if (token == "$SpectralData" || token == "$Alternate") {
                index = FindSpotColor(name, token, -1, 0, &found);
            } else {
                HLMutexLock guard(instance->GetLock());
                index = instance->FindSpotColor(name, token, -1, 0, &found);
            }
        }
        if (index < 0 && tokens.GetCount() > 0 && searchAll) {
            HLMutexLock guard(instance->GetLock());
            index = instance->FindSpotColor(name, "", -1, 0, &found);
        }
        c.SetName(name);
        if (type != -1 && FindSpotColor(name, "", -1, 2, nullptr) >= 0)
            c.SetType(type);
        if (index >= 0 && found) {
            found->SetModified(true);
            if (found->GetColor(index)->GetIsMarker()) {
                c.SetConversion(0);
            } else {
                c.SetConversion(1);
                c.SetColorAtTone(100.0, found->GetSolidColor(index), false, -1);
                c.SetLibrary(found->GetName());
                c.SetOption(option);
                c.SetClipLimit(clipLimit);
                HLSpotColor t;
                LookupSpotColor(c, true, t);
                working->OptimizeColor(&t, 0, option, clipLimit, instance, true, GetSpectralTrafo(), true);
                c.SetDeltaE2000(t.HasDeltaE2000() ? t.GetDeltaE2000() : -1);
                c.SetOptimizedCIEColor(t.GetOptimizedCIEColor());
                c.SetOptimizedDstValue(t.GetOptimizedDstValue());
                c.SetTargetCIEColor(t.GetTargetCIEColor());
            }
        } else {
            switch (missingPolicy) {
            case 0: c.SetConversion(2); break;
            case 1: c.SetConversion(0); break;
            case 3: c.SetConversion(3); break;
            default: HLRaise(SpotColorNotFound, name.GetCString(), nullptr, 0);
            }
        }
        if (c.GetOption() == 0)
            c.SetOption(option);
        if (c.GetClipLimit() == -1.0)
            c.SetClipLimit(clipLimit);
        working->AddColor(c);
        working->SetModified(true);
        return;
    }

    HLSpotColor& existing = GetSpotColor(name, "", type, 2);
    if (existing.GetOption() == 0)
        existing.SetOption(option);
    if (existing.GetClipLimit() == -1.0)
        existing.SetClipLimit(clipLimit);
    const int32_t position = working->FindColor(name, type, 0, false);
    if (position < 0)
        return;
    HLSpotColor* it = working->GetColor(position);
    if (it->GetConversion() != 1 && it->GetConversion() != 4)
        return;
    if (it->GetTargetCIEColor().GetColorType() == 0) {
        HLSpotColor t;
        if (LookupSpotColor(*it, false, t))
            it->SetTargetCIEColor(working->GetReferenceColor(t, true, instance, GetSpectralTrafo()));
    }
    if (it->GetOptimizedCIEColor().GetColorType() == 0)
        working->UpdateColor(it, instance, false, GetSpectralTrafo(), false);
}
