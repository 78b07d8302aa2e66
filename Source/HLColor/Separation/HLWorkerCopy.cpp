#include "HLColor/Separation/HLWorkerCopy.h"

#include <typeinfo>
#include <unordered_map>

#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLEvaluateTrafo.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"

namespace HLWorkerCopyLocal {

// A member that changes while converting and has no worker copy: the chain is not shared out.
struct NotCopyable
{
};

class WorkerCopier
{
public:
    // Borrowed from the copier, which holds one reference to everything it made or shared.
    HLTrafo* Copy(HLTrafo* trafo)
    {
        if (!trafo)
            return nullptr;
        auto found = done_.find(trafo);
        if (found != done_.end())
            return found->second.GetPtr();
        HLObjectPtr<HLTrafo> copy(Make(trafo), true);
        HLTrafo* result = copy.GetPtr();
        done_.emplace(trafo, std::move(copy));
        return result;
    }

private:
    // One new reference. Only the exact classes are copied: a subclass may hold more state.
    HLTrafo* Make(HLTrafo* trafo)
    {
        const std::type_info& type = typeid(*trafo);
        if (type == typeid(HLTrafoList)) {
            auto* list = static_cast<HLTrafoList*>(trafo);
            auto* copy = new HLTrafoList;
            // Held while the members are copied: a member without a copy ends the copy here.
            HLObjectPtr<HLTrafo> held(copy, true);
            for (int32_t i = 0; i < list->GetCount(); ++i)
                copy->Append(Copy(list->Get(i)), false);
            copy->AddRef();
            return copy;
        }
        if (type == typeid(HLSetRefVectorTrafo))
            return new HLSetRefVectorTrafo(Copy(static_cast<HLSetRefVectorTrafo*>(trafo)->GetRefTrafo()), false);
        if (type == typeid(HLClipBlackTrafo))
            return new HLClipBlackTrafo(*static_cast<HLClipBlackTrafo*>(trafo));
        if (type == typeid(HLInvColorTrafoEx)) {
            auto* search = static_cast<HLInvColorTrafoEx*>(trafo);
            // The start finder is built here once, not by every worker at its first colour.
            if (search->GetFinder().GetSrcType() == 0 && search->GetRefTrafo())
                search->PrepareStartValues(0);
            auto* copy = new HLInvColorTrafoEx(*search);
            HLObjectPtr<HLTrafo> held(copy, true);
            copy->SetClipTrafo(Copy(search->GetClipTrafo()), false);
            copy->AddRef();
            return copy;
        }
        if (type == typeid(HLInvColorTrafoFreeBlack)) {
            auto* search = static_cast<HLInvColorTrafoFreeBlack*>(trafo);
            auto* copy = new HLInvColorTrafoFreeBlack(*search);
            HLObjectPtr<HLTrafo> held(copy, true);
            copy->SetSeparationInverse(Copy(search->GetSeparationInverse()), false);
            copy->SetClipTrafo(Copy(search->GetClipTrafo()), false);
            copy->AddRef();
            return copy;
        }
        // The other searches, the members that set a search's reference, the multicolour
        // generation, the ink-mixing models (their spectral scratch buffer) and the formula
        // transforms (their parser's position and variables) keep state of their own while
        // converting.
        if (dynamic_cast<HLInvTrafo*>(trafo) || dynamic_cast<HLMultiColorGeneration*>(trafo) ||
            dynamic_cast<HLMixInkTrafo*>(trafo) || dynamic_cast<HLEvaluateTrafo*>(trafo) ||
            type == typeid(HLSetLabXRefColorTrafo) || type == typeid(HLOptimizeWithInvColorTrafo))
            throw NotCopyable();
        trafo->AddRef();
        return trafo;
    }

    std::unordered_map<HLTrafo*, HLObjectPtr<HLTrafo>> done_;
};

}  // namespace HLWorkerCopyLocal

HLTrafo* HLCopyForWorker(HLTrafo* trafo)
{
    HLWorkerCopyLocal::WorkerCopier copier;
    HLTrafo* copy = nullptr;
    try {
        copy = copier.Copy(trafo);
    } catch (const HLWorkerCopyLocal::NotCopyable&) {
        return nullptr;
    }
    if (copy)
        copy->AddRef();
    return copy;
}

HLTrafoMaker HLWorkerCopyMaker(HLTrafo* trafo)
{
    return [trafo]() { return HLCopyForWorker(trafo); };
}
