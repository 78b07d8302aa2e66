/*
 * Chooses the tag class from the type and signature codes, and copies tags through that same
 * choice. HLCreateICCTag wraps NewTag and turns exhausted memory into null. Clone asks it for an
 * empty tag, then sets the type and hands over the block, so the class of a copy follows from the
 * two codes and not from the class of the object being cloned.
 */
#include "HLColor/ICC/HLICCTagFactory.h"

#include <new>

#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCTextTags.h"

namespace HLICCTagFactoryLocal {

HLICCTag* NewTag(uint32_t type, uint32_t signature)
{
    // This test has to come before the switch: the file type of such a tag is usually 'sf32',
    // which has no case below and would end in a plain tag.
    if (signature == HLICCSig("chad"))
        return new HLChromaticAdaptationTag(signature);
    switch (type) {
    case HLICCSig("desc"):
        return new HLICCDescriptionTag(signature);
    case HLICCSig("mluc"):
        return new HLICCMLUCTag(signature);
    case HLICCSig("text"):
        return new HLICCTextTag(signature);
    case HLICCSig("csed"):
        return new HLCSEDTag(signature);
    case HLICCSig("psid"):
        return new HLICCSequenceIdentifierTag(signature);
    case HLICCSig("XYZ "):
        return new HLICCXYZTag(signature);
    case HLICCSig("curv"):
        return new HLICCCurveTag(signature);
    case HLICCSig("para"):
        return new HLICCParametricCurveTag(signature);
    case HLICCSig("chad"):
        return new HLChromaticAdaptationTag(signature);
    case HLICCSig("clrt"):
        return new HLColorantTableTag(signature);
    case HLICCSig("ncl2"):
        return new HLNamedColor2TypeTag(signature);
    case HLICCSig("data"):
        return new HLDataTag(signature);
    case HLICCSig("vcgt"):
        return new HLICCGammaTag(signature);
    case HLICCSig("mft1"):
    case HLICCSig("mft2"):
        return new HLICCLutTag(signature, type);
    case HLICCSig("mAB "):
    case HLICCSig("mBA "):
        return new HLICC4LutTag(signature, type);
    default:
        return new HLICCTag(signature);
    }
}

}  // namespace HLICCTagFactoryLocal

HLICCTag* HLCreateICCTag(uint32_t type, uint32_t signature)
{
    try {
        return HLICCTagFactoryLocal::NewTag(type, signature);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HLICCTag* HLICCTag::Clone()
{
    HLICCTag* copy = HLCreateICCTag(type_, signature_);
    if (!copy)
        return nullptr;
    // The copy keeps the type as well: a class whose constructor sets another type ('csed'
    // read as text, 'chad' of any type) would otherwise change what the copy writes.
    copy->SetType(type_);
    // SetData is virtual, so a 'psid' copy also parses its entries here. If it raises, the new tag
    // is released before the error goes on, as nobody else holds it yet.
    try {
        copy->SetData(data_, dataLength_, byteOrder_);
    } catch (...) {
        copy->Release();
        throw;
    }
    return copy;
}
