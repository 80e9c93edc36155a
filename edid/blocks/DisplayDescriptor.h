#pragma once
#include "edid/core/ECEntry.h"
#include "edid/core/ECHelper.h"

#include <cstdint>
#include <string>

class ECTreeView;

// The codec of one 18-byte descriptor, made by the block that holds it (four
// in a base block, one per slot in a CEA-861 block). Its subtree: the type
// entry "Descriptor <position>" and below it the fields of the type. The 18
// bytes stay with the creator; every field edits them in place.
class DisplayDescriptor final : public ECHelper {
public:
    static constexpr int32_t kNoRevisionLimit = 2147483647;

    // In a base block: revision 3 or 4, position 1 to 4.
    DisplayDescriptor(ECTreeView* tree, ECEntry* parent, int32_t revision, int position, uint8_t* bytes);
    // In a CEA-861 block: no revision limit, position counted from 0.
    DisplayDescriptor(ECTreeView* tree, ECEntry* parent, int position, uint8_t* bytes);
    ~DisplayDescriptor();

    void Message(const std::string& text, int level) override;

    ECEntry* TypeEntry() const { return entry_; }
    int32_t GetRevision() const { return revision_; }

    // The type entry's rethink: rebuilds the fields of the current type.
    void BuildTree(ECEntry& entry);

    // Type names in list order; item 0 is the detailed timing descriptor.
    static const char* const kTypeList;

    // Field closures, bound to this object by the field rows.
    ECVariant DecodeType(int32_t, uint8_t*, EntryInfo&);
    void EncodeType(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeReservedByte(int32_t, uint8_t*, EntryInfo&);
    void EncodeReservedByte(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeText(int32_t, uint8_t*, EntryInfo&);
    void EncodeText(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeIndex(int32_t, uint8_t*, EntryInfo&);
    void EncodeIndex(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeWhiteX(int32_t, uint8_t*, EntryInfo&);
    void EncodeWhiteX(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeWhiteY(int32_t, uint8_t*, EntryInfo&);
    void EncodeWhiteY(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeGamma(int32_t, uint8_t*, EntryInfo&);
    void EncodeGamma(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodePad(int32_t, uint8_t*, EntryInfo&);
    void EncodePad(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeSecondWhite(int32_t, uint8_t*, EntryInfo&);
    void EncodeSecondWhite(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeSecondReserved(int32_t, uint8_t*, EntryInfo&);
    void EncodeSecondReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeTimingUse(int32_t, uint8_t*, EntryInfo&);
    void EncodeTimingUse(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeByte17(int32_t, uint8_t*, EntryInfo&);
    void EncodeByte17(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeXResolution(int32_t, uint8_t*, EntryInfo&);
    void EncodeXResolution(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeYResolution(int32_t, uint8_t*, EntryInfo&);
    ECVariant DecodeAspect(int32_t, uint8_t*, EntryInfo&);
    void EncodeAspect(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeRefresh(int32_t, uint8_t*, EntryInfo&);
    void EncodeRefresh(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // Detailed timing fields; I indexes the field tables of that file.
    ECVariant DecodePixelClock(int32_t, uint8_t*, EntryInfo&);
    void EncodePixelClock(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    template <int I>
    ECVariant DecodeSplit(int32_t, uint8_t*, EntryInfo&);
    template <int I>
    void EncodeSplit(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeStereo(int32_t, uint8_t*, EntryInfo&);
    void EncodeStereo(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    template <int I>
    ECVariant DecodeSyncBit(int32_t, uint8_t*, EntryInfo&);
    template <int I>
    void EncodeSyncBit(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void BuildSyncFields(ECEntry& entry);
    void BuildDigitalSyncFields(ECEntry& entry);

    // Range limits fields.
    template <int Shift>
    ECVariant DecodeOffsets(int32_t, uint8_t*, EntryInfo&);
    template <int Shift>
    void EncodeOffsets(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    template <int I>
    ECVariant DecodeRate(int32_t, uint8_t*, EntryInfo&);
    template <int I>
    void EncodeRate(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeMaxClock(int32_t, uint8_t*, EntryInfo&);
    void EncodeMaxClock(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeTimingSupport(int32_t, uint8_t*, EntryInfo&);
    void EncodeTimingSupport(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeRangePad(int32_t, uint8_t*, EntryInfo&);
    void EncodeRangePad(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeBreakFrequency(int32_t, uint8_t*, EntryInfo&);
    void EncodeBreakFrequency(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    template <int Byte>
    ECVariant DecodeHalfStep(int32_t, uint8_t*, EntryInfo&);
    template <int Byte>
    void EncodeHalfStep(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeCurveM(int32_t, uint8_t*, EntryInfo&);
    void EncodeCurveM(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeCurveK(int32_t, uint8_t*, EntryInfo&);
    void EncodeCurveK(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeCvtVersion(int32_t, uint8_t*, EntryInfo&);
    void EncodeCvtVersion(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeHiResClock(int32_t, uint8_t*, EntryInfo&);
    void EncodeHiResClock(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeMaxActive(int32_t, uint8_t*, EntryInfo&);
    void EncodeMaxActive(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodePreferredAspect(int32_t, uint8_t*, EntryInfo&);
    void EncodePreferredAspect(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodePreferredRefresh(int32_t, uint8_t*, EntryInfo&);
    void EncodePreferredRefresh(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void BuildTimingSupport(ECEntry& entry);

    // Quick config: the type entry's QuickConfig closure and the menu items'
    // click handlers (row numbers of the VESA and CEA timing tables).
    void FillQuickConfig(ECQuickConfigMenu& menu, ECApplied applied);
    void ApplyVesaTiming(int row);
    void ApplyCeaTiming(int row);

private:
    void Create(ECEntry* parent, int position);
    void ApplyImage(const uint8_t* image);
    void BuildTextFields(ECEntry& type);
    void BuildColorPoint(ECEntry& type);
    void BuildStandardTimings(ECEntry& type);
    void BuildDetailedTiming(ECEntry& type);
    void BuildRangeLimits(ECEntry& type);
    void BuildSecondWhitePoint(ECEntry& entry);
    void BuildStandardTiming(ECEntry& entry);

    ECTreeView* treeView_ = nullptr;
    int32_t revision_ = kNoRevisionLimit;
    ECEntry* entry_ = nullptr;  // owned: the subtree's root
    ECApplied applied_;
    uint8_t* bytes_ = nullptr;
};
