#include "edid/cea/CeaTables.h"

#include <cstring>

namespace {

constexpr const char* kTagNames[8] = {"RESERVED (0)",       "Audio",    "Video",        "Vendor specific",
                                      "Speaker allocation", "VESA DTC", "RESERVED (6)", nullptr};

constexpr const char* kExtendedTagNames[6] = {
    "Video capability",
    "Vendor specific video",
    "RESERVED (VESA Video Display Device Information data block)",
    "RESERVED (VESA Video Data Block)",
    "RESERVED (HDMI Video Data Block)",
    "Colorimetry",
};

const char* ExtendedTagName(unsigned code)
{
    if (code < 6)
        return kExtendedTagNames[code];
    if (code < 16)
        return "Reserved for video related blocks";
    if (code == 16)
        return "CEA Misc. audio";
    if (code == 17)
        return "Vendor specific audio";
    if (code == 18)
        return "RESERVED (HDMI Audio data block)";
    if (code < 32)
        return "Reserved for audio related blocks";
    return "Reserved for general use";
}

struct DefaultImage {
    uint8_t length;
    uint8_t bytes[4];
};

// Items 0 to 9 of the type list; item 10 writes kDefaultVddiImage.
constexpr DefaultImage kDefaultImages[10] = {
    {1, {0x23, 0}},
    {1, {0x41, 0}},
    {1, {0x63, 0}},
    {1, {0x83, 0}},
    {1, {0xA0, 0}},
    // The two fixed layouts have no length field of their own, so they start
    // with their payload bytes; otherwise their edits could never be packed.
    {3, {0xE2, 0x00, 0x00}},
    {2, {0xE1, 0x01}},
    {4, {0xE3, 0x05, 0x00, 0x00}},
    {2, {0xE1, 0x10}},
    {2, {0xE1, 0x11}},
};

}  // namespace

const char* CeaDataBlockTypeName(const uint8_t* image)
{
    const unsigned tag = image[0] >> 5;
    if (tag == 7)
        return ExtendedTagName(image[1]);
    return kTagNames[tag];
}

const char* const kCeaTypeList =
    "Audio\r\nVideo\r\nVendor specific\r\nSpeaker allocation\r\nVESA DTC\r\n"
    "Video capability\r\nVendor specific video\r\nColorimetry\r\nCEA Misc. audio\r\n"
    "Vendor specific audio\r\n"
    "RESERVED (VESA Video Display Device Information data block)";

bool CeaWriteDefaultImage(int item, uint8_t* image)
{
    if (item < 0 || item >= kCeaTypeItems)
        return false;
    std::memset(image, 0, 32);
    if (item == 10) {
        std::memcpy(image, kDefaultVddiImage, 32);
        return true;
    }
    const DefaultImage& d = kDefaultImages[item];
    std::memcpy(image, d.bytes, d.length);
    return true;
}

const uint8_t kDefaultDtdImage[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                      0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};

const uint8_t kDefaultVddiImage[32] = {0xFF, 0x02, 0x92, 0x11, 0x03, 0x00, 0x00, 0x00, 0x0A, 0x40, 0x06,
                                       0x3C, 0x11, 0x0A, 0x18, 0x18, 0xD0, 0x80, 0x83, 0x8F, 0x3C, 0x88,
                                       0x41, 0x02, 0x25, 0x4A, 0x7E, 0x77, 0x00, 0x00, 0x8C, 0x57};

const char* const kVicNameList =
    "640x480p 59.94Hz/60Hz 4:3\r\n720x480p 59.94Hz/60Hz 4:3\r\n720x480p 59.94Hz/60Hz 16:9\r\n"
    "1280x720p 59.94Hz/60Hz 16:9\r\n1920x1080i 59.94Hz/60Hz 16:9\r\n720(1440)x480i 59.94Hz/60Hz 4:3\r\n"
    "720(1440)x480i 59.94Hz/60Hz 16:9\r\n720(1440)x240p 59.94Hz/60Hz 4:3\r\n720(1440)x240p 59.94Hz/60Hz 16:9\r\n"
    "2880x480i 59.94Hz/60Hz 4:3\r\n2880x480i 59.94Hz/60Hz 16:9\r\n2880x240p 59.94Hz/60Hz 4:3\r\n"
    "2880x240p 59.94Hz/60Hz 16:9\r\n1440x480p 59.94Hz/60Hz 4:3\r\n1440x480p 59.94Hz/60Hz 16:9\r\n"
    "1920x1080p 59.94Hz/60Hz 16:9\r\n720x576p 50Hz 4:3\r\n720x576p 50Hz 16:9\r\n1280x720p 50Hz 16:9\r\n"
    "1920x1080i 50Hz 16:9\r\n720(1440)x576i 50Hz 4:3\r\n720(1440)x576i 50Hz 16:9\r\n720(1440)x288p 50Hz 4:3\r\n"
    "720(1440)x288p 50Hz 16:9\r\n2880x576i 50Hz 4:3\r\n2880x576i 50Hz 16:9\r\n2880x288p 50Hz 4:3\r\n"
    "2880x288p 50Hz 16:9\r\n1440x576p 50Hz 4:3\r\n1440x576p 50Hz 16:9\r\n1920x1080p 50Hz 16:9\r\n"
    "1920x1080p 23.97Hz/24Hz 16:9\r\n1920x1080p 25Hz 16:9\r\n1920x1080p 29.97Hz/30Hz 16:9\r\n"
    "2880x480p 59.94Hz/60Hz 4:3\r\n2880x480p 59.94Hz/60Hz 16:9\r\n2880x576p 50Hz 4:3\r\n2880x576p 50Hz 16:9\r\n"
    "1920x1080i (1250 total) 50Hz 16:9\r\n1920x1080i 100Hz 16:9\r\n1280x720p 100Hz 16:9\r\n"
    "720x576p 100Hz 4:3\r\n720x576p 100Hz 16:9\r\n720(1440)x576i 100Hz 4:3\r\n720(1440)x576i 100Hz 16:9\r\n"
    "1920x1080i 119.88/120Hz 16:9\r\n1280x720p 119.88/120Hz 16:9\r\n720x480p 119.88/120Hz 4:3\r\n"
    "720x480p 119.88/120Hz 16:9\r\n720(1440)x480i 119.88/120Hz 4:3\r\n720(1440)x480i 119.88/120Hz 16:9\r\n"
    "720x576p 200Hz 4:3\r\n720x576p 200Hz 16:9\r\n720(1440)x576i 200Hz 4:3\r\n720(1440)x576i 200Hz 16:9\r\n"
    "720x480p 239.76/240Hz 4:3\r\n720x480p 239.76/240Hz 16:9\r\n720(1440)x480i 239.76/240Hz 4:3\r\n"
    "720(1440)x480i 239.76/240Hz 16:9\r\n1280x720p 23.97Hz/24Hz 16:9\r\n1280x720p 25Hz 16:9\r\n"
    "1280x720p 29.97Hz/30Hz 16:9\r\n1920x1080p 119.88/120Hz 16:9\r\n1920x1080p 100Hz 16:9\r\n";

// HDMI VIC 0 is reserved; the list keeps it so an item index is the VIC.
const char* const kHdmiVicNameList =
    "Reserved\r\n3840x2160p 29.97Hz/30Hz 16:9\r\n3840x2160p 25Hz 16:9\r\n"
    "3840x2160p 23.98Hz/24Hz 16:9\r\n4096x2160p 24Hz 256:135";

const char* const kAudioFormatList =
    "PCM\r\nAC-3\r\nMPEG-1\r\nMP3\r\nMPEG2\r\nAAC LC\r\nDTS\r\nATRAC\r\nDSD\r\n"
    "E-AC-3\r\nDTS-HD\r\nMLP\r\nDST\r\nWMA Pro\r\nExtended";

const char* const kExtendedAudioList = "HE-AAC\r\nHE-AACv2\r\nMPEG Surround";
