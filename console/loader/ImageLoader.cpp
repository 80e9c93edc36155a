#include "console/loader/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>

#include <sys/stat.h>

#include "console/loader/ImagingLender.h"
#include "engine/core/UiPrompts.h"
#include "engine/imaging/Codecs.h"
#include "platform/file/RegularFile.h"

namespace trv::console {

const char* const kTooManySnapshotsText =
    "Too many snapshots or out of memory\r\n - Try closing some snapshots and try again";

namespace {

constexpr const char* kOpenFailed = "Failed to open image file";
constexpr const char* kNoAttributes = "Failed to determine image attributes.";

ImageLoadFailure Failure(std::string text)
{
    return ImageLoadFailure{std::move(text), {}, false};
}

// A named pipe, a device or a folder, whatever its name says: such a file
// is refused for that reason rather than for its extension.
bool ExistsButNotRegular(const std::string& fileName)
{
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

ImageLoadFailure NotRegularFailure(const std::string& fileName)
{
    return Failure(std::string(kOpenFailed) + "\r\n" + NotRegularFileText(fileName) + ".");
}

// Why a file could not be opened: the open itself refuses anything but a
// regular file, and the box says so when that was the reason.
ImageLoadFailure OpenFailure(const std::string& fileName)
{
    return ExistsButNotRegular(fileName) ? NotRegularFailure(fileName) : Failure(kOpenFailed);
}

bool SizeAccepted(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxLoadedImageSide && height <= kMaxLoadedImageSide;
}

std::string TooLargeText(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    return "Image too large to load (" + std::to_string(width) + " x " + std::to_string(height) + " pixels, " +
           std::to_string(bitsPerPixel) + " bpp)\r\n - An image may hold at most " +
           std::to_string(imgcodec::kMaxImageBytes >> 20) + " MB of pixels";
}

// A maximum sample value other than 255 or 65535 means that value is full
// intensity: stretch the samples to the whole 8- or 16-bit range.
void StretchPnmSamples(SnapshotDescriptor& snapshot, int32_t maxValue)
{
    const uint32_t full = snapshot.deep ? 65535 : 255;
    if (maxValue == static_cast<int32_t>(full) || maxValue <= 0)
        return;
    const uint32_t max = static_cast<uint32_t>(maxValue);
    auto stretch = [&](uint32_t v) { return (std::min(v, max) * full + max / 2) / max; };
    uint8_t* p = snapshot.pixels.data();
    const std::size_t size = snapshot.pixels.size();
    if (snapshot.deep) {
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            const uint32_t v = stretch(p[i] | (uint32_t{p[i + 1]} << 8));
            p[i] = static_cast<uint8_t>(v);
            p[i + 1] = static_cast<uint8_t>(v >> 8);
        }
    } else {
        for (std::size_t i = 0; i < size; ++i)
            p[i] = static_cast<uint8_t>(stretch(p[i]));
    }
}

std::optional<ImageLoadFailure> DecodeLibraryImage(KV_ImgSource& imaging, ImgSrc& src, ImageFileKind kind,
                                                   SnapshotDescriptor& snapshot)
{
    int32_t width = 0, height = 0, depth = 0;
    bool known = false;
    switch (kind) {
        case ImageFileKind::Png:
            known = imaging.GetPNGDims(&src, width, height, depth);
            break;
        case ImageFileKind::Ppm:
            known = imaging.GetPNMDims(&src, width, height, depth);
            break;
        case ImageFileKind::Bmp:
            known = imaging.GetBMPDims(&src, width, height, depth);
            break;
        case ImageFileKind::Jpg:
            known = imaging.GetJPGDims(&src, width, height, depth);
            break;
        case ImageFileKind::Raw:
            break;
    }
    if (!known || !SizeAccepted(width, height))
        return Failure(kNoAttributes);

    bool deep = false;
    switch (kind) {
        case ImageFileKind::Png:
            if (depth > 16)
                return Failure("Unsupported color depth in PNG");
            deep = depth > 8;
            break;
        case ImageFileKind::Ppm:
            if (depth > 65535)
                return Failure("Unsupported color depth in PPM");
            deep = depth > 255;
            break;
        case ImageFileKind::Bmp:
            if (depth != 24)
                return Failure("Unsupported color depth in BMP");
            break;
        case ImageFileKind::Jpg:
            if (depth != 24)
                return Failure("Unsupported color depth in JPG");
            break;
        case ImageFileKind::Raw:
            break;
    }
    const int32_t bitsPerPixel = deep ? 48 : 24;
    // Over the imaging library's limit the read would fail as if memory had
    // run out: say what is wrong instead.
    if (imgcodec::ImageBytes(width, height, deep ? 6 : 3) < 0)
        return Failure(TooLargeText(width, height, bitsPerPixel));
    const std::size_t dataSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (deep ? 6 : 3);

    // The reads take the size in and give the decoded one back.
    int32_t readWidth = width, readHeight = height;
    std::optional<std::vector<uint8_t>> block;
    if (!imaging.Seek(&src, 0))
        block = std::nullopt;
    else if (kind == ImageFileKind::Png)
        block = imaging.ReadPNG(&src, readWidth, readHeight, bitsPerPixel);
    else if (kind == ImageFileKind::Ppm)
        block = imaging.ReadPNM(&src, readWidth, readHeight, bitsPerPixel);
    else if (kind == ImageFileKind::Bmp)
        block = imaging.ReadBMP(&src, readWidth, readHeight, bitsPerPixel);
    else
        block = imaging.ReadJPG(&src, readWidth, readHeight, bitsPerPixel);

    const char* readFailed = deep ? "Failed to get 48bpp image data" : "Failed to get 24bpp image data";
    if (!block) {
        const int32_t code = imaging.GetLastError();
        if (code == IMG_ERR_MEMORY)
            return ImageLoadFailure{kTooManySnapshotsText, {}, true};
        return ImageLoadFailure{readFailed, KV_ImgSource::ErrorText(code), false};
    }
    // A block of another size than announced is not this image.
    if (readWidth != width || readHeight != height || block->size() < dataSize)
        return Failure(readFailed);
    block->resize(dataSize);
    snapshot.pixels = std::move(*block);
    snapshot.width = width;
    snapshot.height = height;
    snapshot.colorSpace = COLOR_SPACE_RGB;
    snapshot.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    snapshot.deep = deep ? 1 : 0;
    if (kind == ImageFileKind::Ppm)
        StretchPnmSamples(snapshot, depth);
    return std::nullopt;
}

template <class T>
bool ReadField(ImgSrc& src, T& value)
{
    uint8_t bytes[sizeof(T)];
    if (src.Read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= uint64_t{bytes[i]} << (8 * i);
    value = static_cast<T>(v);
    return true;
}

// Bytes left in the file from where it is read now; -1 when unknown.
int64_t BytesLeft(ImgSrc& src)
{
    std::FILE* f = src.Stream();
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, here, SEEK_SET) != 0)
        return -1;
    return end - here;
}

std::optional<ImageLoadFailure> DecodeRaw(ImgSrc& src, SnapshotDescriptor& snapshot)
{
    uint8_t depth = 0, colorSpace = 0;
    uint16_t reserved = 0;
    uint32_t width = 0, height = 0;
    if (!ReadField(src, depth))
        return Failure("File read error [Depth]");
    if (!ReadField(src, colorSpace))
        return Failure("File read error [ColorSpace]");
    if (!ReadField(src, reserved))
        return Failure("File read error [Reserved]");
    if (!ReadField(src, width))
        return Failure("File read error [Width]");
    if (!ReadField(src, height))
        return Failure("File read error [Height]");
    if (depth != 8 && depth != 16)
        return Failure("Unsupported color depth in RAW image");
    if (colorSpace > 2)
        return Failure("Unsupported color space in RAW image");
    // Header sizes are file data: the 32-bit fields are taken as signed, as written.
    const int64_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    if (!SizeAccepted(w, h))
        return Failure("Unsupported image size in RAW image");
    const bool deep = depth == 16;
    const int64_t dataSize = w * h * (deep ? 6 : 3);
    const int64_t left = BytesLeft(src);
    if (left >= 0 && left < dataSize)
        return Failure("File read error [Image data]");
    std::vector<uint8_t> pixels(static_cast<std::size_t>(dataSize));
    if (src.Read(pixels.data(), pixels.size()) != pixels.size())
        return Failure("File read error [Image data]");
    snapshot.pixels = std::move(pixels);
    snapshot.width = static_cast<int32_t>(w);
    snapshot.height = static_cast<int32_t>(h);
    snapshot.colorSpace = colorSpace;
    snapshot.bitsPerPixel = deep ? 48 : 24;
    snapshot.deep = deep ? 1 : 0;
    return std::nullopt;
}

}  // namespace

std::optional<ImageFileKind> ImageFileKindOf(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string ext = fileName.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png")
        return ImageFileKind::Png;
    if (ext == ".ppm")
        return ImageFileKind::Ppm;
    if (ext == ".bmp")
        return ImageFileKind::Bmp;
    if (ext == ".jpg")
        return ImageFileKind::Jpg;
    if (ext == ".raw")
        return ImageFileKind::Raw;
    return std::nullopt;
}

namespace {

// Pixels that cannot be held fail as a full snapshot list does.
std::optional<ImageLoadFailure> HeldInMemory(const std::function<std::optional<ImageLoadFailure>()>& decode)
{
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        return ImageLoadFailure{kTooManySnapshotsText, {}, true};
    }
}

}  // namespace

std::optional<ImageLoadFailure> DecodeImage(KV_ImgSource& imaging, ImgSrc& src, ImageFileKind kind,
                                            SnapshotDescriptor& snapshot)
{
    return HeldInMemory([&] {
        return kind == ImageFileKind::Raw ? DecodeRaw(src, snapshot) : DecodeLibraryImage(imaging, src, kind, snapshot);
    });
}

std::string LoadImageSnapshot(const std::string& fileName, SnapshotStore& store, ImagingLender& imaging,
                              int32_t& loadCounter, UiPrompts& prompts)
{
    std::unique_ptr<SnapshotDescriptor> snapshot = store.NewSnapshot();
    if (!snapshot) {
        prompts.ShowMessage(PromptIcon::Error, kTooManySnapshotsText);
        return {};
    }
    snapshot->saved = 1;
    snapshot->name = "LoadImg_" + std::to_string(loadCounter++);
    snapshot->path = fileName;

    const std::optional<ImageFileKind> kind = ImageFileKindOf(fileName);
    if (!kind && ExistsButNotRegular(fileName)) {
        prompts.ShowMessage(PromptIcon::Error, NotRegularFailure(fileName).text);
        return {};
    }
    if (!kind) {
        prompts.ShowMessage(PromptIcon::Error, "Load fileformat was unrecognized");
        return {};
    }

    std::optional<ImageLoadFailure> failure;
    if (*kind == ImageFileKind::Raw) {
        std::unique_ptr<ImgSrc> src = ImgSrc::Open(fileName);
        failure = src ? HeldInMemory([&] { return DecodeRaw(*src, *snapshot); }) : OpenFailure(fileName);
    } else {
        // The binding belongs to the save worker, which may be writing with it.
        imaging.Borrow([&](KV_ImgSource& library) {
            std::unique_ptr<ImgSrc> src = library.OpenFileSource(fileName);
            failure = src ? DecodeImage(library, *src, *kind, *snapshot) : OpenFailure(fileName);
            if (src)
                library.CloseSource(std::move(src));
        });
    }
    if (failure) {
        snapshot.reset();
        prompts.ShowMessage(PromptIcon::Error, failure->text);
        if (!failure->libraryText.empty())
            prompts.ShowMessage(PromptIcon::Information, failure->libraryText);
        return {};
    }
    const std::string name = snapshot->name;
    if (store.AddSnapshot(std::move(snapshot)) < 0) {
        prompts.ShowMessage(PromptIcon::Error, kTooManySnapshotsText);
        return {};
    }
    return name;
}

}  // namespace trv::console
