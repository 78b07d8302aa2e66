// Profiles whose only table is computed: HLICCProfileAuto holds a device link or an abstract
// profile sampled from transforms the caller hands in, HLICCProfileLink a device link with the
// profile-sequence tags, its table computed from a transform (optionally in linearised
// coordinates) or from paired device and measurement data. Every table is one 'mft2' 'A2B0'
// tag; like every profile subclass they answer the class name "HLICCProfile".
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLString.h"

class HLMatrix;
class HLProgress;
class HLTrafo;

class HLICCProfileAuto : public HLICCProfile
{
public:
    HLICCProfileAuto();

    // The transform split into input curves, grid part and output curves, each sampled into its
    // part of the table; class 'abst' between two CIE types, else 'link' with a 'pseq' tag. A
    // null transform does nothing.
    void SetLinkFromTrafo(HLTrafo* trafo, int32_t quality, int32_t inputEntries, int32_t outputEntries,
                          HLProgress* progress);
    // One transform per part (any may be null, not all); missing ones are plain conversions.
    void SetLinkFromTrafos(HLTrafo* grid, HLTrafo* inputCurves, HLTrafo* outputCurves, int32_t gridPoints,
                           int32_t inputEntries, int32_t outputEntries, HLProgress* progress);
    // A named-colour profile of the samples (device and PCS, one per column; either may be empty).
    void SetNamedColors(const HLMatrix& device, const HLMatrix& pcs);
};

class HLICCProfileLink : public HLICCProfile
{
public:
    HLICCProfileLink();

    // An empty 'pseq'.
    virtual void AddSequenceDescription();
    // A 'psid' entry per profile given; nothing when all are null.
    virtual void AddSequenceIdentifiers(HLICCProfileBasic* first, HLICCProfileBasic* second, HLICCProfileBasic* third);
    // A 'psid' entry (file name, zero ID) per path with a file name; nothing when none has one.
    virtual void AddSequenceIdentifiersFromPaths(const HLString& first, const HLString& second, const HLString& third);

    // Only the grid from the transform; the curves stay the identity.
    void SetA2B0FromTrafo(HLTrafo* trafo, int32_t inputEntries, int32_t outputEntries, int32_t gridPoints,
                          HLProgress* progress);
    // With linearise (device sources only) the grid is sampled in the device's linearised
    // coordinates and the curves on the other side undo the linearisation.
    void SetA2B0FromTrafoLinearized(HLTrafo* trafo, int32_t inputEntries, int32_t outputEntries, int32_t gridPoints,
                                    bool linearize, HLProgress* progress);
    // From device data and the measurements made of it (one sample per column). With sameType a
    // device-to-same-device correction that per-channel curves reproduce within 0.5% of the range
    // is stored as curves only; otherwise a fitted model fills the grid, its nodes placed where
    // the device data are (for such a correction the curves then sit in the output tables and
    // the model holds what they leave). The exception transform, when given, follows the model
    // and sees the grid input as its reference.
    void SetA2B0FromMeasurements(const HLMatrix& device, const HLMatrix& measured, HLTrafo* exception,
                                 int32_t inputEntries, int32_t outputEntries, int32_t gridPoints, bool sameType,
                                 HLProgress* progress);
};
