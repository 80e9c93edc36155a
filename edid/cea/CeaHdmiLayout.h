#pragma once
#include <cstdint>

// Positions inside an HDMI vendor-specific data block image (byte 0 is the
// header, L its length in bits 4-0). Every function reads the image as it is
// now; -1 means the position does not exist.
namespace hdmi {

inline int Length(const uint8_t* image)
{
    return image[0] & 0x1F;
}

// Byte of the HDMI video part (3D_present ... Image_size).
int HdmiVideoOffset(const uint8_t* image);
// Bytes of the HDMI video part: 2 + HDMI_VIC_LEN + HDMI_3D_LEN, or 0.
int HdmiVideoSize(const uint8_t* image);
int VicCount(const uint8_t* image);
int Len3d(const uint8_t* image);
// First HDMI VIC byte, -1 when there is none.
int HdmiVicOffset(const uint8_t* image);
// S: where 3D_Structure_ALL would start.
int Hdmi3dAllOffset(const uint8_t* image);
// Bytes of 3D_Structure_ALL and 3D_MASK (0, 2 or 4; 4 for the reserved value).
int All3dSize(const uint8_t* image);
// Entry k of the additional 3D entries; k = -1 gives their start.
int Hdmi3dEntryOffset(const uint8_t* image, int k);

// Changes the size of the area [start, start + oldSize) to newSize: the bytes
// behind it move with its end, new area bytes become 0 and L follows. The
// area is clamped to the block, so nothing before `start` is ever cut.
// Returns the new L, or -1 (nothing changed) when start lies beyond the
// block's end or the result would pass 31.
int Resize(uint8_t* image, int start, int oldSize, int newSize);
// The L that Resize would give (may exceed 31), or -1 when start is beyond the block.
int ResizedLength(const uint8_t* image, int start, int oldSize, int newSize);

}  // namespace hdmi
