/*
 * Declares the codec for the base EDID block as a tree of field rows, each pairing a Decode
 * closure that turns block bytes into an ECVariant with an Encode closure that writes an edited
 * ECVariant back. The Build methods are rethink callbacks. When a selection row flagged to rethink
 * is set, its callback regrows the rows below it from the bytes just written, so writes and
 * rebuilds alternate. BuildDisplayParameters and BuildTimingSections each add one part of the tree
 * for a given revision. Every builder and closure shares treeView_ and b_, and the class owns four
 * display descriptor objects through descriptors_.
 */
#pragma once
#include "edid/core/ECBlockCodec.h"
#include "edid/core/ECEntry.h"
#include "edid/core/ECHelper.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class DisplayDescriptor;
class ECTreeView;

// The codec of the base EDID block (header 00 FF FF FF FF FF FF 00, versions
// 1.0 to 1.4). Its subtree: the block entry ":/<index>", "Checksum" and
// "Version", under which every other field hangs; setting the version
// rebuilds them all for the new revision.
class VESA_EDID final : public ECBlockHelper {
public:
    // Closures index fixed offsets from the block's first byte, so d[20] is byte 20 of the block.
    VESA_EDID(ECEntry* root, int index, int length, uint8_t* bytes, ECTreeView* tree);
    // The destructor is declared here and defined out of line because destroying descriptors_
    // needs DisplayDescriptor complete, and this header sees only a forward declaration of it.
    ~VESA_EDID();

    // Rethink of "Version": rebuilds every field below it.
    void BuildTree(ECEntry& version);
    // Rethink of "Manufacture or Model year" (revision 4).
    void BuildManufactureDate(ECEntry& entry);

    // Field closures; `d` is the block's first byte unless a row says otherwise.
    ECVariant DecodeHeader(int32_t, uint8_t*, EntryInfo&);
    // Each Decode returns the shown value and may rewrite EntryInfo fields such as Prefix or Name.
    // An Encode that rejects a value reports it with Message and leaves the bytes as they were.
    ECVariant DecodeVersion(int32_t, uint8_t*, EntryInfo&);
    void EncodeVersion(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeExtensionFlag(int32_t, uint8_t*, EntryInfo&);
    void EncodeExtensionFlag(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeManufacturer(int32_t, uint8_t*, EntryInfo&);
    void EncodeManufacturer(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeProductCode(int32_t, uint8_t*, EntryInfo&);
    void EncodeProductCode(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeSerial(int32_t, uint8_t*, EntryInfo&);
    void EncodeSerial(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeYearMode(int32_t, uint8_t*, EntryInfo&);
    void EncodeYearMode(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeWeek(int32_t, uint8_t*, EntryInfo&);
    void EncodeWeek(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeYear(int32_t, uint8_t*, EntryInfo&);
    void EncodeYear(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeYearFrom2006(int32_t, uint8_t*, EntryInfo&);
    void EncodeYearFrom2006(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeChromaticity(int32_t, uint8_t*, EntryInfo&);
    void EncodeChromaticity(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // Display parameters (bytes 20 to 24).
    void BuildSignalInterface(ECEntry& entry);
    void BuildScreenSize(ECEntry& entry);
    ECVariant DecodeSignalInterface(int32_t, uint8_t*, EntryInfo&);
    void EncodeSignalInterface(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeSignalLevel(int32_t, uint8_t*, EntryInfo&);
    void EncodeSignalLevel(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeVideoSetup(int32_t, uint8_t*, EntryInfo&);
    void EncodeVideoSetup(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeColorDepth(int32_t, uint8_t*, EntryInfo&);
    void EncodeColorDepth(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeDigitalInterface(int32_t, uint8_t*, EntryInfo&);
    void EncodeDigitalInterface(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeScreenSizeMode(int32_t, uint8_t*, EntryInfo&);
    void EncodeScreenSizeMode(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeScreenCm(int32_t, uint8_t*, EntryInfo&);
    void EncodeScreenCm(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeAspectRatio(int32_t, uint8_t*, EntryInfo&);
    void EncodeAspectRatio(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeGamma(int32_t, uint8_t*, EntryInfo&);
    void EncodeGamma(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    // Has no encoder of its own: the revision 4 row pairs it with EncodeColorType, since both
    // meanings live in bits 3 and 4 of byte 24.
    ECVariant DecodeColorFormat(int32_t, uint8_t*, EntryInfo&);
    ECVariant DecodeColorType(int32_t, uint8_t*, EntryInfo&);
    void EncodeColorType(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // Timing sections (bytes 35 to 53).
    void BuildStandardTiming(ECEntry& entry);
    // These get p pointing into a two-byte standard timing pair within bytes 38 to 53, not at the
    // block start.
    ECVariant DecodeStandardTiming(int32_t, uint8_t*, EntryInfo&);
    void EncodeStandardTiming(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeXResolution(int32_t, uint8_t*, EntryInfo&);
    void EncodeXResolution(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeYResolution(int32_t, uint8_t*, EntryInfo&);
    ECVariant DecodeTimingAspect(int32_t, uint8_t*, EntryInfo&);
    void EncodeTimingAspect(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeRefreshRate(int32_t, uint8_t*, EntryInfo&);
    void EncodeRefreshRate(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

private:
    void DestroyDescriptors();
    // BuildDisplayParameters varies titles, lists and rows for revision 4, while
    // BuildTimingSections ignores its revision.
    void BuildDisplayParameters(ECEntry& parent, int revision);
    void BuildTimingSections(ECEntry& version, int revision);

    std::array<std::unique_ptr<DisplayDescriptor>, 4> descriptors_;
    ECTreeView* treeView_ = nullptr;
    // The block bytes that builders hand to every AddFieldRow, and that BuildSignalInterface and
    // BuildScreenSize read directly to pick which rows to grow.
    uint8_t* b_ = nullptr;
};

const ECBlockCodec* IsVesaEdidBlock(const uint8_t* bytes, int length);
void ReleaseVesaEdid(ECHelper* codec);
