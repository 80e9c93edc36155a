#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/imaging/KV_ImgSource.h"
#include "engine/records/SnapshotDescriptor.h"
#include "engine/records/SnapshotStore.h"

namespace trv {
class UiPrompts;
}  // namespace trv

namespace trv::console {

class ImagingLender;

enum class ImageFileKind { Png, Ppm, Bmp, Jpg, Raw };

// The reader a file name asks for, by the extension after the last "." of the
// name itself (any letter case); none for anything else.
std::optional<ImageFileKind> ImageFileKindOf(const std::string& fileName);

// Largest width and height a loaded image may have; every card frame fits.
constexpr int32_t kMaxLoadedImageSide = 32768;

struct ImageLoadFailure {
    std::string text;          // the error box
    std::string libraryText;   // the imaging library's own text, a second box when set
    bool outOfMemory = false;  // the pixels could not be held
};

// Decodes an open file into the snapshot's pixels, size, colour space, bits
// per pixel and deep flag. The library formats go through imaging (the
// caller keeps its owner paused); RAW is read here.
std::optional<ImageLoadFailure> DecodeImage(KV_ImgSource& imaging, ImgSrc& src, ImageFileKind kind,
                                            SnapshotDescriptor& snapshot);

extern const char* const kTooManySnapshotsText;

// Turns an image file into a new snapshot of store, named "LoadImg_<n>" by
// loadCounter (counted up for every attempt that got a record). Failures are
// shown through prompts and give an empty name; nothing is added then. The
// library formats are read with the binding imaging lends, the save worker
// paused meanwhile; a pause that times out leaves as its exception.
std::string LoadImageSnapshot(const std::string& fileName, SnapshotStore& store, ImagingLender& imaging,
                              int32_t& loadCounter, UiPrompts& prompts);

}  // namespace trv::console
