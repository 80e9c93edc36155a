#include "engine/imaging/ImgErrors.h"

#include <array>
#include <string_view>

namespace trv {
namespace {

// Texts of the codes 0 to 83, kept as the imaging library has always worded
// them (callers and users know them by these words).
constexpr std::array<std::string_view, 84> kErrorTexts{
    "no error",
    "out of memory",
    "error on file open",
    "error on file read",
    "error on file write",
    "bad user param",
    "bad BMP file",
    "some RLE variations are not supported",
    "bad GIF version number",
    "invalid JPG file, or error during JPG processing",
    "error with device context",
    "problem with a GetDIBits call",
    "bad GIF file",
    "resource not found",
    "callback returned FALSE - operation aborted",
    "invalid PNG file, or error during PNG processing",
    "internal PNG lib behavior - contact Marovek",
    "misc unexpected behavior error - contact Marovek",
    "trouble creating a font object",
    "misc internal TIFF error",
    "invalid TIFF file, or error during TIFF processing",
    "this will not read TIFF-LZW images",
    "invalid PCX image",
    "a call to the fn CreateCompatibleBitmap failed",
    "end of an image while using single-line de/compression",
    "error during a call to GetDIBits",
    "device does not support an operation required by this function",
    "invalid windows metafile",
    "the file was not of the requested bit-depth",
    "a call to BitBlt failed.",
    "output buffer is too small for this operation",
    "not enough room in the output palette to store the colors from this image",
    "Invalid TGA File",
    "No TGA Thumbnail in the file",
    "reserved value",
    "a call to the fn CreateDIBitmap failed",
    "LZW de/compression is not permitted",
    "a call to SelectObject has failed (DC does not support this operation?)",
    "the HISSRC or HISDEST object passed into the function does appear to be valid",
    "the function is obsolete",
    "a call to CreateDIBSection failed",
    "a call to SetWinMetaFileBits failed (95/98 only)",
    "a call to GetEnhMetaFileBits or GetWinMetaFileBits failed",
    "apparently invalid PAX password",
    "invalid PAX file",
    "this function is not supported in this build (see DLL build options)",
    "invalid PSD (Photoshop) file",
    "this Photoshop sub-format is not supported",
    "decryption error - possible bad password for encrypted files",
    "encryption failed",
    "compression failed",
    "decompression error - possible bad password for encrypted files",
    "invalid TLA file. may indicate incorrect password",
    "invalid or unsupported WBMP (Wireless Bitmap) image.",
    "ImgSource does not support reading or writing this TIFF tag",
    "ImgSource was not able to allocate thread-local storage. this is a severe low-memory condition.",
    "invalid EXIF format",
    "no EXIF tag was found with the given ID",
    "invalid IPTC format",
    "no IPTC tag was found with the given ID",
    "can't read interlaced PNGs one line at a time",
    "can't warp to or from a non-convex polygon",
    "unable to determine polygon transformation matrix",
    "invalid PhotoCD image",
    "image is a PhotoCD index file, not a single image",
    "EXIF data does not contain a thumbnail",
    "the requested data is not in the PNG file",
    "unable to parse the Photoshop resource",
    "output image was too small for the requested filter type",
    "error initializing zLib for de/compression",
    "error in zLib de/compression",
    "processor does not support the requested operation",
    "Phtotoshop resource not found",
    "attempted to read tiled TIFF as strips, or vice versa",
    "the function can't read TIFFs with separated color planes",
    "there is no tile pos or strip index in the file (out of range, or bad tile position)",
    "invalid JPEG marker type for the operation",
    "invalid ICO (Windows ICON) file",
    "invalid PPM, PBM or PGM file, or error during processing",
    "end of (GIF) animation",
    "one or more tags required for valid EXIF data was not set",
    "unable to intialize GeoTiff reader",
    "no GeoTIFF tag was found with the given ID",
    "EXIF data does not contain a usernote",
};

thread_local int32_t t_lastError = IMG_ERR_NONE;

}  // namespace

std::string ImgErrorText(int32_t code)
{
    if (code >= 0 && code < static_cast<int32_t>(kErrorTexts.size()))
        return std::string(kErrorTexts[static_cast<size_t>(code)]);
    if (code == IMG_ERR_BAD_J2K)
        return "Invalid J2K image.";
    return "Unrecognized error, code " + std::to_string(code) + ".";
}

int32_t ImgLastError() noexcept
{
    return t_lastError;
}

void SetImgLastError(int32_t code) noexcept
{
    t_lastError = code;
}

}  // namespace trv
