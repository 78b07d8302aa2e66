// The analysis of one PDF document: the pages and every resource dictionary reachable from them
// and their forms, the forms, images, shadings, graphics states, transparency groups and colour
// spaces met, and from those the spot colours, the DeviceN colorant spaces and the printing order.
#pragma once
#include <cstdint>

#include "HLColor/HLChannelNames.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFObj.h"

class HLBuffer;
class HLReport;
class PDFDoc;

class PDFInfo : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFInfo";

    // Usage bits of a colour space.
    enum : int32_t { kUsedByImage = 1, kResourceColorSpace = 2, kUsedByShading = 4, kIndexedBase = 8 };

    PDFInfo();
    ~PDFInfo() override;
    HL_DECLARE_CLASS(PDFInfo, HLObject)

    // Binds the document (with adopt taking over the caller's reference) and fills every list.
    // ArgErr without a document; PDF error 22 when the document needs a password first.
    void Analyse(PDFDoc* doc, bool adopt);

    const HLArray<PDFObj>& GetPages() const { return pages_; }
    const HLArray<PDFObj>& GetForms() const { return forms_; }
    const HLArray<PDFObj>& GetImages() const { return images_; }
    const HLArray<PDFObj>& GetShadings() const { return shadings_; }
    const HLArray<PDFObj>& GetResources() const { return resources_; }
    const HLArray<PDFObj>& GetColorSpaces() const { return colorSpaces_; }
    const HLArray<int32_t>& GetColorSpaceUsage() const { return colorSpaceUsage_; }
    const HLArray<PDFObj>& GetDeviceNColorants() const { return deviceNColorants_; }
    const HLArray<PDFObj>& GetExtGStates() const { return extGStates_; }
    const HLArray<PDFObj>& GetGroups() const { return groups_; }
    const HLArray<PDFObj>& GetGroupColorSpaces() const { return groupColorSpaces_; }
    const HLChannelNames& GetSpotColors() const { return spotColors_; }
    const HLChannelNames& GetPrintingOrder() const { return printingOrder_; }

    // The output intents' SpectralData: the key texts and, parallel to them, the decoded texts.
    HLChannelNames GetSpectralDataNames() const { return spectralDataNames_; }
    HLArray<HLString> GetSpectralData() const { return spectralData_; }
    void CollectSpectralData();

    // Whole-stream copies stop at this many bytes (256 MiB unless lowered); returns the previous.
    static int64_t SetWholeStreamLimit(int64_t bytes);
    // The decoded data of a stream, copied whole; PDF error 11 "Stream data too large" beyond
    // the limit, false when the data cannot be decoded. Data that can be read again are decoded
    // once more to be counted first, so that they are held once, in a block of their size.
    static bool CopyDecodedStream(const PDFObj& stream, HLArray<uint8_t>& bytes);
    static bool CopyDecodedStream(const PDFObj& stream, HLString& text);

    // Spot colours and printing order; Analyse runs these after collecting the colour spaces.
    void CollectSpotColors();
    void CollectDeviceNColorants();
    void CollectPrintingOrder();
    // Where GetSpotColorValue looks for the spot colour's space.
    enum : int32_t { kFromDeviceNColorants = 1, kFromSeparations = 2, kFromDeviceN = 4 };
    // The colour of the spot colour at full tint, in the type its tint transform ends in; with a
    // preferred type a space whose alternate has it is taken first. No space: an empty vector,
    // or NotFound when required; NotFound too when the tint transform cannot be evaluated.
    HLVector& GetSpotColorValue(HLVector& out, const HLString& name, HLColorType preferred, int32_t sources,
                                bool required) const;
    // True when a Separation or DeviceN space names a colorant other than the process colours.
    bool HasSpotColors() const;
    bool HasColorSpaceFamily(PDFName family) const;

    // ---- embedded profiles and the output-intent profile (PDFInfoProfiles.cpp) ----
    // Reads the ICC profile of every ICCBased stream of the colour-space list that was not read
    // before: a profile that reads whole (header, tag table, tag data) with its description joins
    // the embedded profiles, any other stream, one beyond the whole-stream limit included, the bad
    // profiles. The lists are filled on first need, not by Analyse; PtrInvalid without a document.
    void CollectEmbeddedProfiles();
    const HLArray<HLObjectPtr<HLICCProfile>>& GetEmbeddedProfiles() const { return embeddedProfiles_; }
    const HLArray<PDFObj>& GetBadProfiles() const { return badProfiles_; }
    // The output-intent profile, or null; no new reference. Setting keeps one reference and
    // releases the earlier profile. The destructor releases it, and reports a profile whose count
    // already fell below 1 on the error channel instead of releasing it again.
    HLICCProfile* GetOutputIntentProfile() const { return outputIntentProfile_.GetPtr(); }
    void SetOutputIntentProfile(HLICCProfile* profile) { outputIntentProfile_.Set(profile, false); }
    // The decoded data of a stream, copied whole into the buffer (emptied first) under the same
    // limit as the byte copy.
    static bool CopyDecodedStream(const PDFObj& stream, HLBuffer& buffer);
    // The rest of any readable stream, copied whole into the buffer (emptied first) under the
    // same limit; the buffer is made at the size of the rest of a stream that seeks.
    static void CopyWholeStream(HLStream* data, HLBuffer& buffer);

private:
    void ScanResources(const PDFObj& owner);
    void AddForm(const PDFObj& form);
    void AddImage(const PDFObj& image, int32_t chainDepth);
    void AddExtGState(const PDFObj& gs);
    void AddGroup(const PDFObj& group);
    void CollectColorSpaces();
    void AddColorSpace(const PDFObj& space, int32_t bits);
    void AppendResources(const PDFObj& resources);

    HLObjectPtr<PDFDoc> doc_;
    HLArray<PDFObj> pages_;
    HLArray<PDFObj> forms_;
    HLArray<PDFObj> images_;
    HLArray<PDFObj> shadings_;
    HLArray<PDFObj> resources_;
    HLArray<PDFObj> colorSpaces_;
    HLArray<PDFObj> deviceNColorants_;
    HLArray<PDFObj> extGStates_;
    HLArray<PDFObj> groups_;
    HLArray<PDFObj> groupColorSpaces_;
    HLChannelNames spotColors_;
    HLChannelNames printingOrder_;
    HLChannelNames spectralDataNames_;
    HLArray<HLString> spectralData_;
    HLArray<int32_t> colorSpaceUsage_;
    // The images of the soft-mask chain being followed, so that a chain leading back ends.
    HLArray<PDFObj> maskChain_;
    // Embedded profiles, the streams that did not give one, and every stream read for them.
    HLArray<HLObjectPtr<HLICCProfile>> embeddedProfiles_;
    HLArray<PDFObj> badProfiles_;
    HLArray<PDFObj> profileStreams_;
    HLObjectPtr<HLICCProfile> outputIntentProfile_;

    // ---- the output intent and the report (PDFInfoReport.cpp) ----
public:
    // The names of the data channels of the output-intent profile.
    HLChannelNames GetOutputIntentChannels() const { return outputIntentChannels_; }
    // Looks up the output-intent profile; Analyse runs it last.
    void CollectOutputIntentProfile();

    // Writes the analysis into the report (null: nothing): document information, output intent,
    // embedded profiles, spot colours, colorants, printing order, DeviceN, shadings, overprint
    // and transparency; with bit 0 of contents also the amounts of data.
    enum : int32_t { kReportContents = 1 };
    void WriteReport(HLReport* report, int32_t contents);
    // Only the output-intent entries.
    void ReportOutputIntent(HLReport* report);
    // Whether an ExtGState changes the alpha, blends other than Normal or sets a soft mask, or an
    // image has a soft mask.
    bool HasTransparency() const;
    // Whether an ExtGState sets op or OP to true.
    bool HasOverprint() const;
    // The embedded-profile entries: "description (colour space)" of each profile.
    static void ReportEmbeddedProfiles(HLReport* report, const HLArray<HLObjectPtr<HLICCProfile>>& profiles);

private:
    void ReportDocumentInfo(HLReport* report);
    void ReportSpotColors(HLReport* report) const;
    void ReportColorants(HLReport* report) const;
    void ReportPrintingOrder(HLReport* report) const;
    void ReportDeviceN(HLReport* report) const;
    void ReportShadings(HLReport* report) const;
    void ReportOverprint(HLReport* report) const;
    void ReportTransparency(HLReport* report) const;
    void ReportContents(HLReport* report) const;

    HLChannelNames outputIntentChannels_;
};
