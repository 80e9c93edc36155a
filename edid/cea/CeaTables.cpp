#include "edid/cea/CeaTables.h"

#include <cstring>
#include <string>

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
    uint8_t Length;
    uint8_t Bytes[4];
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
    std::memcpy(image, d.Bytes, d.Length);
    return true;
}

const uint8_t kDefaultDtdImage[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                      0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};

const uint8_t kDefaultVddiImage[32] = {0xFF, 0x02, 0x92, 0x11, 0x03, 0x00, 0x00, 0x00, 0x0A, 0x40, 0x06,
                                       0x3C, 0x11, 0x0A, 0x18, 0x18, 0xD0, 0x80, 0x83, 0x8F, 0x3C, 0x88,
                                       0x41, 0x02, 0x25, 0x4A, 0x7E, 0x77, 0x00, 0x00, 0x8C, 0x57};

// Every VIC of the video format table, as the editor names it. The native
// flag of a short video descriptor exists only for VICs 1 to 64.
const CeaVic kCeaVics[kCeaVicCount] = {
    {1, "640x480p 59.94Hz/60Hz 4:3"},
    {2, "720x480p 59.94Hz/60Hz 4:3"},
    {3, "720x480p 59.94Hz/60Hz 16:9"},
    {4, "1280x720p 59.94Hz/60Hz 16:9"},
    {5, "1920x1080i 59.94Hz/60Hz 16:9"},
    {6, "720(1440)x480i 59.94Hz/60Hz 4:3"},
    {7, "720(1440)x480i 59.94Hz/60Hz 16:9"},
    {8, "720(1440)x240p 59.94Hz/60Hz 4:3"},
    {9, "720(1440)x240p 59.94Hz/60Hz 16:9"},
    {10, "2880x480i 59.94Hz/60Hz 4:3"},
    {11, "2880x480i 59.94Hz/60Hz 16:9"},
    {12, "2880x240p 59.94Hz/60Hz 4:3"},
    {13, "2880x240p 59.94Hz/60Hz 16:9"},
    {14, "1440x480p 59.94Hz/60Hz 4:3"},
    {15, "1440x480p 59.94Hz/60Hz 16:9"},
    {16, "1920x1080p 59.94Hz/60Hz 16:9"},
    {17, "720x576p 50Hz 4:3"},
    {18, "720x576p 50Hz 16:9"},
    {19, "1280x720p 50Hz 16:9"},
    {20, "1920x1080i 50Hz 16:9"},
    {21, "720(1440)x576i 50Hz 4:3"},
    {22, "720(1440)x576i 50Hz 16:9"},
    {23, "720(1440)x288p 50Hz 4:3"},
    {24, "720(1440)x288p 50Hz 16:9"},
    {25, "2880x576i 50Hz 4:3"},
    {26, "2880x576i 50Hz 16:9"},
    {27, "2880x288p 50Hz 4:3"},
    {28, "2880x288p 50Hz 16:9"},
    {29, "1440x576p 50Hz 4:3"},
    {30, "1440x576p 50Hz 16:9"},
    {31, "1920x1080p 50Hz 16:9"},
    {32, "1920x1080p 23.97Hz/24Hz 16:9"},
    {33, "1920x1080p 25Hz 16:9"},
    {34, "1920x1080p 29.97Hz/30Hz 16:9"},
    {35, "2880x480p 59.94Hz/60Hz 4:3"},
    {36, "2880x480p 59.94Hz/60Hz 16:9"},
    {37, "2880x576p 50Hz 4:3"},
    {38, "2880x576p 50Hz 16:9"},
    {39, "1920x1080i (1250 total) 50Hz 16:9"},
    {40, "1920x1080i 100Hz 16:9"},
    {41, "1280x720p 100Hz 16:9"},
    {42, "720x576p 100Hz 4:3"},
    {43, "720x576p 100Hz 16:9"},
    {44, "720(1440)x576i 100Hz 4:3"},
    {45, "720(1440)x576i 100Hz 16:9"},
    {46, "1920x1080i 119.88/120Hz 16:9"},
    {47, "1280x720p 119.88/120Hz 16:9"},
    {48, "720x480p 119.88/120Hz 4:3"},
    {49, "720x480p 119.88/120Hz 16:9"},
    {50, "720(1440)x480i 119.88/120Hz 4:3"},
    {51, "720(1440)x480i 119.88/120Hz 16:9"},
    {52, "720x576p 200Hz 4:3"},
    {53, "720x576p 200Hz 16:9"},
    {54, "720(1440)x576i 200Hz 4:3"},
    {55, "720(1440)x576i 200Hz 16:9"},
    {56, "720x480p 239.76/240Hz 4:3"},
    {57, "720x480p 239.76/240Hz 16:9"},
    {58, "720(1440)x480i 239.76/240Hz 4:3"},
    {59, "720(1440)x480i 239.76/240Hz 16:9"},
    {60, "1280x720p 23.97Hz/24Hz 16:9"},
    {61, "1280x720p 25Hz 16:9"},
    {62, "1280x720p 29.97Hz/30Hz 16:9"},
    {63, "1920x1080p 119.88/120Hz 16:9"},
    {64, "1920x1080p 100Hz 16:9"},
    {65, "1280x720p 23.97Hz/24Hz 64:27"},
    {66, "1280x720p 25Hz 64:27"},
    {67, "1280x720p 29.97Hz/30Hz 64:27"},
    {68, "1280x720p 50Hz 64:27"},
    {69, "1280x720p 59.94Hz/60Hz 64:27"},
    {70, "1280x720p 100Hz 64:27"},
    {71, "1280x720p 119.88/120Hz 64:27"},
    {72, "1920x1080p 23.97Hz/24Hz 64:27"},
    {73, "1920x1080p 25Hz 64:27"},
    {74, "1920x1080p 29.97Hz/30Hz 64:27"},
    {75, "1920x1080p 50Hz 64:27"},
    {76, "1920x1080p 59.94Hz/60Hz 64:27"},
    {77, "1920x1080p 100Hz 64:27"},
    {78, "1920x1080p 119.88/120Hz 64:27"},
    {79, "1680x720p 23.97Hz/24Hz 64:27"},
    {80, "1680x720p 25Hz 64:27"},
    {81, "1680x720p 29.97Hz/30Hz 64:27"},
    {82, "1680x720p 50Hz 64:27"},
    {83, "1680x720p 59.94Hz/60Hz 64:27"},
    {84, "1680x720p 100Hz 64:27"},
    {85, "1680x720p 119.88/120Hz 64:27"},
    {86, "2560x1080p 23.97Hz/24Hz 64:27"},
    {87, "2560x1080p 25Hz 64:27"},
    {88, "2560x1080p 29.97Hz/30Hz 64:27"},
    {89, "2560x1080p 50Hz 64:27"},
    {90, "2560x1080p 59.94Hz/60Hz 64:27"},
    {91, "2560x1080p 100Hz 64:27"},
    {92, "2560x1080p 119.88/120Hz 64:27"},
    {93, "3840x2160p 23.97Hz/24Hz 16:9"},
    {94, "3840x2160p 25Hz 16:9"},
    {95, "3840x2160p 29.97Hz/30Hz 16:9"},
    {96, "3840x2160p 50Hz 16:9"},
    {97, "3840x2160p 59.94Hz/60Hz 16:9"},
    {98, "4096x2160p 23.97Hz/24Hz 256:135"},
    {99, "4096x2160p 25Hz 256:135"},
    {100, "4096x2160p 29.97Hz/30Hz 256:135"},
    {101, "4096x2160p 50Hz 256:135"},
    {102, "4096x2160p 59.94Hz/60Hz 256:135"},
    {103, "3840x2160p 23.97Hz/24Hz 64:27"},
    {104, "3840x2160p 25Hz 64:27"},
    {105, "3840x2160p 29.97Hz/30Hz 64:27"},
    {106, "3840x2160p 50Hz 64:27"},
    {107, "3840x2160p 59.94Hz/60Hz 64:27"},
    {108, "1280x720p 47.95Hz/48Hz 16:9"},
    {109, "1280x720p 47.95Hz/48Hz 64:27"},
    {110, "1680x720p 47.95Hz/48Hz 64:27"},
    {111, "1920x1080p 47.95Hz/48Hz 16:9"},
    {112, "1920x1080p 47.95Hz/48Hz 64:27"},
    {113, "2560x1080p 47.95Hz/48Hz 64:27"},
    {114, "3840x2160p 47.95Hz/48Hz 16:9"},
    {115, "4096x2160p 47.95Hz/48Hz 256:135"},
    {116, "3840x2160p 47.95Hz/48Hz 64:27"},
    {117, "3840x2160p 100Hz 16:9"},
    {118, "3840x2160p 119.88/120Hz 16:9"},
    {119, "3840x2160p 100Hz 64:27"},
    {120, "3840x2160p 119.88/120Hz 64:27"},
    {121, "5120x2160p 23.97Hz/24Hz 64:27"},
    {122, "5120x2160p 25Hz 64:27"},
    {123, "5120x2160p 29.97Hz/30Hz 64:27"},
    {124, "5120x2160p 47.95Hz/48Hz 64:27"},
    {125, "5120x2160p 50Hz 64:27"},
    {126, "5120x2160p 59.94Hz/60Hz 64:27"},
    {127, "5120x2160p 100Hz 64:27"},
    {193, "5120x2160p 119.88/120Hz 64:27"},
    {194, "7680x4320p 23.97Hz/24Hz 16:9"},
    {195, "7680x4320p 25Hz 16:9"},
    {196, "7680x4320p 29.97Hz/30Hz 16:9"},
    {197, "7680x4320p 47.95Hz/48Hz 16:9"},
    {198, "7680x4320p 50Hz 16:9"},
    {199, "7680x4320p 59.94Hz/60Hz 16:9"},
    {200, "7680x4320p 100Hz 16:9"},
    {201, "7680x4320p 119.88/120Hz 16:9"},
    {202, "7680x4320p 23.97Hz/24Hz 64:27"},
    {203, "7680x4320p 25Hz 64:27"},
    {204, "7680x4320p 29.97Hz/30Hz 64:27"},
    {205, "7680x4320p 47.95Hz/48Hz 64:27"},
    {206, "7680x4320p 50Hz 64:27"},
    {207, "7680x4320p 59.94Hz/60Hz 64:27"},
    {208, "7680x4320p 100Hz 64:27"},
    {209, "7680x4320p 119.88/120Hz 64:27"},
    {210, "10240x4320p 23.97Hz/24Hz 64:27"},
    {211, "10240x4320p 25Hz 64:27"},
    {212, "10240x4320p 29.97Hz/30Hz 64:27"},
    {213, "10240x4320p 47.95Hz/48Hz 64:27"},
    {214, "10240x4320p 50Hz 64:27"},
    {215, "10240x4320p 59.94Hz/60Hz 64:27"},
    {216, "10240x4320p 100Hz 64:27"},
    {217, "10240x4320p 119.88/120Hz 64:27"},
    {218, "4096x2160p 100Hz 256:135"},
    {219, "4096x2160p 119.88/120Hz 256:135"},
};

int CeaVicItem(int vic)
{
    for (int i = 0; i < kCeaVicCount; ++i)
        if (kCeaVics[i].Vic == vic)
            return i;
    return -1;
}

int CeaItemVic(int item)
{
    return item >= 0 && item < kCeaVicCount ? kCeaVics[item].Vic : -1;
}

const char* CeaVicNameList()
{
    static const std::string list = [] {
        std::string text;
        for (const CeaVic& row : kCeaVics) {
            text += row.Name;
            text += "\r\n";
        }
        return text;
    }();
    return list.c_str();
}

CeaSvd CeaDecodeSvd(uint8_t byte)
{
    // Bytes 129-192 carry VICs 1-64 with the native flag; 128, 254 and 255
    // are reserved; every other byte is the VIC itself.
    if (byte >= 129 && byte <= 192)
        return {byte - 128, true};
    if (byte == 0 || byte == 128 || byte >= 254)
        return {0, false};
    return {byte, false};
}

// HDMI VIC 0 is reserved; the list keeps it so an item index is the VIC.
const char* const kHdmiVicNameList =
    "Reserved\r\n3840x2160p 29.97Hz/30Hz 16:9\r\n3840x2160p 25Hz 16:9\r\n"
    "3840x2160p 23.98Hz/24Hz 16:9\r\n4096x2160p 24Hz 256:135";

const char* const kAudioFormatList =
    "PCM\r\nAC-3\r\nMPEG-1\r\nMP3\r\nMPEG2\r\nAAC LC\r\nDTS\r\nATRAC\r\nDSD\r\n"
    "E-AC-3\r\nDTS-HD\r\nMLP\r\nDST\r\nWMA Pro\r\nExtended";

// Codes 1 to 3 are the older HE-AAC codes; 9 is reserved.
const CeaExtAudio kCeaExtAudio[kCeaExtAudioCount] = {
    {1, "HE-AAC"},
    {2, "HE-AACv2"},
    {3, "MPEG Surround"},
    {4, "MPEG-4 HE AAC"},
    {5, "MPEG-4 HE AAC v2"},
    {6, "MPEG-4 AAC LC"},
    {7, "DRA"},
    {8, "MPEG-4 HE AAC + MPEG Surround"},
    {10, "MPEG-4 AAC LC + MPEG Surround"},
    {11, "MPEG-H 3D Audio"},
    {12, "AC-4"},
    {13, "L-PCM 3D Audio"},
};

const char* CeaExtendedAudioList()
{
    static const std::string list = [] {
        std::string text;
        for (const CeaExtAudio& row : kCeaExtAudio) {
            if (!text.empty())
                text += "\r\n";
            text += row.Name;
        }
        return text;
    }();
    return list.c_str();
}

const char* CeaExtendedAudioName(int code)
{
    for (const CeaExtAudio& row : kCeaExtAudio)
        if (row.Code == code)
            return row.Name;
    return "RESERVED";
}
