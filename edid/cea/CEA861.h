#pragma once
#include "edid/cea/CeaDescriptorBridge.h"
#include "edid/core/ECBlockCodec.h"
#include "edid/core/ECEntry.h"
#include "edid/core/ECFieldRow.h"
#include "edid/core/ECHelper.h"

#include <cstdint>
#include <memory>
#include <string>

// The codec of one CEA-861 extension block (tag 02h).
//
// Descriptors and data blocks are kept as images of their own; their field
// entries edit the images and every change re-packs the 128 block bytes from
// them (Encode): data blocks back to back from byte 4, byte 2 behind them,
// the descriptors next, zeros, then the checksum in byte 127.
class CEA861 final : public ECBlockHelper {
public:
    static constexpr int kMaxDescriptors = 16;
    static constexpr int kMaxDataBlocks = 64;
    static constexpr int kImageSize = 36;

    CEA861(ECEntry* parent, int index, int length, uint8_t* bytes, ECTreeView* tree);
    ~CEA861();

    // Re-packs the block bytes from the images; reports overruns, never throws.
    void Encode();

    // Copy bytes into descriptor image n (18 bytes) or data block image n
    // (count bytes, at most the image size); out-of-range calls do nothing.
    void StoreDescriptorImage(int n, const uint8_t* bytes);
    void StoreDataBlockImage(int n, const uint8_t* bytes, int count);

    int GetDataBlockCount() const { return dataBlocks_.Count; }
    const uint8_t* GetDataBlockImage(int i) const { return dataBlocks_.Images[i]; }
    int GetDescriptorCount() const;

    // Field closures; public so the field tables can name them.
    ECVariant DecodeHeader(int32_t, uint8_t*, EntryInfo&);
    ECVariant DecodeVersion(int32_t, uint8_t*, EntryInfo&);
    void EncodeVersion(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void EncodeRepackTrigger(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeNativeCount(int32_t, uint8_t*, EntryInfo&);
    void EncodeNativeCount(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeDescriptorCount(int32_t, uint8_t*, EntryInfo&);
    void EncodeDescriptorCount(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeDataBlockCount(int32_t, uint8_t*, EntryInfo&);
    void EncodeDataBlockCount(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeDataBlockType(int32_t, uint8_t*, EntryInfo&);
    void EncodeDataBlockType(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void EncodeBitRepack(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    // A bit range (see EncodeBitRange): refused with its range, else repacked.
    void EncodeBitRangeRepack(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void EncodeClearBitsRepack(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeDataByte(int32_t, uint8_t*, EntryInfo&);
    void EncodeDataByte(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // Audio, video, speaker and VESA DTC blocks.
    ECVariant DecodeSadCount(int32_t, uint8_t*, EntryInfo&);
    void EncodeSadCount(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeAudioFormat(int32_t, uint8_t*, EntryInfo&);
    void EncodeAudioFormat(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeChannels(int32_t, uint8_t*, EntryInfo&);
    void EncodeChannels(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeSadReserved(int32_t, uint8_t*, EntryInfo&);
    void EncodeSadReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeExtSadReserved(int32_t, uint8_t*, EntryInfo&);
    void EncodeExtSadReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeBitrate(int32_t, uint8_t*, EntryInfo&);
    void EncodeBitrate(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeFormatValue(int32_t, uint8_t*, EntryInfo&);
    void EncodeFormatValue(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeWmaProfile(int32_t, uint8_t*, EntryInfo&);
    void EncodeWmaProfile(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeExtendedAudio(int32_t, uint8_t*, EntryInfo&);
    void EncodeExtendedAudio(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeLength(int32_t, uint8_t*, EntryInfo&);
    void EncodeSvdCount(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeSvdNative(int32_t, uint8_t*, EntryInfo&);
    void EncodeSvdNative(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeVideoMode(int32_t, uint8_t*, EntryInfo&);
    void EncodeVideoMode(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeSpeakerReserved(int32_t, uint8_t*, EntryInfo&);
    void EncodeSpeakerReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeVendorKind(int32_t, uint8_t*, EntryInfo&);
    void EncodeVendorKind(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void EncodeDtcLength(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // Extended-tag blocks.
    ECVariant DecodeQuantization(int32_t, uint8_t*, EntryInfo&);
    void EncodeQuantization(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeIeee(int32_t, uint8_t*, EntryInfo&);
    void EncodeIeee(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void EncodeExtVendorSize(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeColorimetryReserved(int32_t, uint8_t*, EntryInfo&);
    void EncodeColorimetryReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeRawSize(int32_t, uint8_t*, EntryInfo&);
    void EncodeRawSize(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // HDMI vendor-specific block.
    ECVariant DecodeAddress(int32_t, uint8_t*, EntryInfo&);
    void EncodeAddress(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeExtensionFields(int32_t, uint8_t*, EntryInfo&);
    void EncodeExtensionFields(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    void EncodeVendorSize(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeTmds(int32_t, uint8_t*, EntryInfo&);
    void EncodeTmds(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeLatencyKind(int32_t, uint8_t*, EntryInfo&);
    void EncodeLatencyKind(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeLatency(int32_t, uint8_t*, EntryInfo&);
    void EncodeLatency(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeHdmiVideoPresent(int32_t, uint8_t*, EntryInfo&);
    void EncodeHdmiVideoPresent(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dPresent(int32_t, uint8_t*, EntryInfo&);
    void Encode3dPresent(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dMulti(int32_t, uint8_t*, EntryInfo&);
    void Encode3dMulti(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeImageSize(int32_t, uint8_t*, EntryInfo&);
    void EncodeImageSize(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeVicLen(int32_t, uint8_t*, EntryInfo&);
    void EncodeVicLen(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeAdditional3d(int32_t, uint8_t*, EntryInfo&);
    void EncodeAdditional3d(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeHdmiVideoReserved(int32_t, uint8_t*, EntryInfo&);
    void EncodeHdmiVideoReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dMask(int32_t, uint8_t*, EntryInfo&);
    void Encode3dMask(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dAll(int32_t, uint8_t*, EntryInfo&);
    void Encode3dAll(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dAllReserved(int32_t, uint8_t*, EntryInfo&);
    void Encode3dAllReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeHdmiVic(int32_t, uint8_t*, EntryInfo&);
    void EncodeHdmiVic(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode2dVicOrder(int32_t, uint8_t*, EntryInfo&);
    void Encode2dVicOrder(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dStructure(int32_t, uint8_t*, EntryInfo&);
    void Encode3dStructure(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dDetail(int32_t, uint8_t*, EntryInfo&);
    void Encode3dDetail(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant Decode3dDetailReserved(int32_t, uint8_t*, EntryInfo&);
    void Encode3dDetailReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // VESA video display device block.
    ECVariant DecodeInterface(int32_t, uint8_t*, EntryInfo&);
    void EncodeInterface(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeLanes(int32_t, uint8_t*, EntryInfo&);
    void EncodeLanes(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeVddiVersion(int32_t, uint8_t*, EntryInfo&);
    void EncodeVddiVersion(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeMaxClock(int32_t, uint8_t*, EntryInfo&);
    void EncodeMaxClock(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeResolution(int32_t, uint8_t*, EntryInfo&);
    void EncodeResolution(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeAspect(int32_t, uint8_t*, EntryInfo&);
    void EncodeAspect(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodePitch(int32_t, uint8_t*, EntryInfo&);
    void EncodePitch(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeAudioDelay(int32_t, uint8_t*, EntryInfo&);
    void EncodeAudioDelay(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodePrimaryCount(int32_t, uint8_t*, EntryInfo&);
    void EncodePrimaryCount(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodeCoordinate(int32_t, uint8_t*, EntryInfo&);
    void EncodeCoordinate(int32_t, uint8_t*, EntryInfo&, const ECVariant&);
    ECVariant DecodePrimaryReserved(int32_t, uint8_t*, EntryInfo&);
    void EncodePrimaryReserved(int32_t, uint8_t*, EntryInfo&, const ECVariant&);

    // Rethinks (subtree builders).
    void Rethink(ECEntry& entry);
    void BuildDataBlockPayload(ECEntry& entry);
    void BuildShortAudioDescriptors(ECEntry& entry);
    void BuildSadFields(ECEntry& entry);
    void BuildExtendedAudioFields(ECEntry& entry);
    void BuildShortVideoDescriptors(ECEntry& entry);
    void BuildVesaDtcBytes(ECEntry& entry);
    void BuildExtendedDataBlock(ECEntry& entry);
    void BuildExtendedVendorPayloadBytes(ECEntry& entry);
    void BuildExtendedRawBytes(ECEntry& entry);
    void BuildVendorPayload(ECEntry& entry);
    void BuildVendorPayloadBytes(ECEntry& entry);
    void BuildHdmiVsdb(ECEntry& entry);
    void BuildLatencyFields(ECEntry& entry);
    void BuildHdmiVideo(ECEntry& entry);
    void Build3dStructureAll(ECEntry& entry);
    void BuildHdmiVics(ECEntry& entry);
    void BuildAdditional3dInfo(ECEntry& entry);
    void Build3dDetail(ECEntry& entry);
    void BuildVddi(ECEntry& entry);
    void BuildExtendedRawBytesFor(ECEntry& entry);
    void BuildInterfaceSubfield(ECEntry& entry);
    void BuildAdditionalPrimaries(ECEntry& entry);
    void NoRethink(ECEntry&) {}

private:
    ECEntry* Add(ECEntry* parent, const ECFieldRow& row, uint8_t* base, ECRethink rethink = ECRethink());
    ECEntry* AddNamed(ECEntry* parent, const ECFieldRow& row, const std::string& name, uint8_t* base, int32_t param,
                      ECRethink rethink = ECRethink());
    void BuildDataBlockHeader(ECEntry* parent, int index);
    void ScanDescriptors(ECEntry* parent);
    void ScanDataBlocks();
    void DestroyDescriptors();
    int DescriptorCapacity(int d) const;
    // Reports "Out of range - Possible range " + range at error level.
    void Refuse(const std::string& range);

    ECTreeView* tree_ = nullptr;
    ECEntry* versionEntry_ = nullptr;
    uint8_t* b_ = nullptr;
    // The 18-byte descriptors the block holds: their images, which their
    // fields edit, and their codecs, filled from slot 0 without gaps.
    struct DescriptorState {
        uint8_t Images[kMaxDescriptors][18] = {};
        std::unique_ptr<CeaDescriptor> Codecs[kMaxDescriptors];
    } descriptors_;
    // The data blocks: header and payload of each; images beyond Count keep
    // their bytes, so raising the count brings them back.
    struct DataBlockState {
        uint8_t Images[kMaxDataBlocks][kImageSize] = {};
        int Count = 0;
    } dataBlocks_;
};

// The recogniser: a 128-byte block whose byte 0 is 02h.
const ECBlockCodec* IsCEA861Block(const uint8_t* bytes, int length);
// Destroys a codec made for an accepted block.
void ReleaseCEA861(ECHelper* codec);

// Appends one data block image (header and L payload bytes) or one 18-byte
// descriptor image to the block at position and returns the position behind
// it; throws CeaOverrun when it would pass byte 126.
struct CeaOverrun {
    const char* Text;
};
int SaveCEABlock(const uint8_t* image, uint8_t* bytes, int position);
int SaveBlock(const uint8_t* image, uint8_t* bytes, int position);

// Field closure thunks for field tables.
template <auto Method>
ECVariant CeaDecode(void* codec, int32_t param, uint8_t* data, EntryInfo& info)
{
    return (static_cast<CEA861*>(codec)->*Method)(param, data, info);
}
template <auto Method>
void CeaEncode(void* codec, int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value)
{
    (static_cast<CEA861*>(codec)->*Method)(param, data, info, value);
}
template <auto Function>
ECVariant CeaPlainDecode(void*, int32_t param, uint8_t* data, EntryInfo& info)
{
    return Function(param, data, info);
}
template <auto Function>
void CeaPlainEncode(void*, int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value)
{
    Function(param, data, info, value);
}

// One raw byte of a data block or payload, as every block shows bytes it has
// no field for.
inline const ECFieldRow kCeaDataByteRow{
    ECT_KIND_INTEGER, "", 0, 7, "", "", &CeaDecode<&CEA861::DecodeDataByte>, &CeaEncode<&CEA861::EncodeDataByte>};
