#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/imaging/KV_ImgSource.h"

namespace trv {

// The image file writers of the save worker. Each puts one image (width x
// height pixels, rows top first, three components per pixel: R, G, B or
// Cr, Y, Cb; 8-bit, or 16-bit little-endian where a writer takes pixels16)
// into one file, appending the format's extension when the name has another.
// A writer gives false when the file cannot be created, a write, the encoder
// or the close fails, or memory runs out; it then removes what it wrote, and
// LastWriteError() gives the code (KV_ImgSource::ErrorText). Writers run in
// one thread at a time.
class ImageWriters {
public:
    explicit ImageWriters(const ImageCodecProbe& probe = {});
    virtual ~ImageWriters() = default;
    ImageWriters(const ImageWriters&) = delete;
    ImageWriters& operator=(const ImageWriters&) = delete;

    KV_ImgSource& Imaging() noexcept { return imaging_; }

    // Set by the preferences; read at each write.
    std::function<int32_t()> jpegQualityCallback;
    std::function<int32_t()> pngLevelCallback;
    // The callback's result, or 95 / 9 without one.
    int32_t GetJpgQuality() const;
    int32_t GetPngLevel() const;

    bool SaveAsJPG(const std::string& fileName, const uint8_t* pixels, int32_t width, int32_t height);
    // pixels are (Cr, Y, Cb); the JPEG stores them as (Y, Cb, Cr) without a conversion.
    bool SaveAsJPGFromYCbCr(const std::string& fileName, const uint8_t* pixels, int32_t width, int32_t height);
    // pixels16 when given, else pixels8; with neither the file is created empty.
    bool SaveAsPPM(const std::string& fileName, const uint8_t* pixels16, const uint8_t* pixels8, int32_t width,
                   int32_t height);
    bool SaveAsPNG(const std::string& fileName, const uint8_t* pixels16, const uint8_t* pixels8, int32_t width,
                   int32_t height);
    bool SaveAsBMP(const std::string& fileName, const uint8_t* pixels, int32_t width, int32_t height);
    bool SaveAsRAW(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels16, const uint8_t* pixels8,
                   int32_t width, int32_t height);
    bool SaveAsASC(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels16, const uint8_t* pixels8,
                   int32_t width, int32_t height);
    // Only YCbCr pixels are written; for RGB the file stays empty.
    bool SaveAsYUV(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels, int32_t width,
                   int32_t height);
    bool SaveAsIYU(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels, int32_t width,
                   int32_t height);

    // Runs the writer of a record format code (0-12): the deep codes with
    // pixels16, the others with pixels8 (YCbCr pixels for codes 10-12). A
    // code outside 0-12 writes nothing and gives true.
    bool WriteFormat(int32_t code, const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels16,
                     const uint8_t* pixels8, int32_t width, int32_t height);

    // The code of the last failed write; 0 before any failed.
    int32_t LastWriteError() const noexcept { return lastWriteError_; }
    // The system's error (errno) behind the last failed write, 0 when the
    // system reported none (an encoder's refusal, memory); and the file it
    // was writing, extension added.
    int LastWriteSystemError() const noexcept { return lastSystemError_; }
    const std::string& LastWriteFile() const noexcept { return lastWriteFile_; }
    // Whether the last failed write was refused a name: its temporary could
    // not be created (LastWriteTemporary() is the last name tried), or the
    // file it wrote could not replace what stands under LastWriteFile().
    enum class NameRefusal { None, Temporary, Replace };
    NameRefusal LastNameRefusal() const noexcept { return lastNameRefusal_; }
    const std::string& LastWriteTemporary() const noexcept { return lastTemporary_; }

    // The name with the extension appended when its own differs, compared
    // without case (a.jpeg -> a.jpeg.JPG, b.JPG stays).
    static std::string WithExtension(const std::string& fileName, std::string_view extension);

private:
    // Opens the file; none (and the failure noted) when it cannot be created
    // or the size is not an image size.
    std::unique_ptr<ImgDest> Open(const std::string& fileName, int32_t width, int32_t height);
    // Closes the file, which then takes its name; when written is false or
    // the close fails, removes it and notes the failure. The writer's result.
    bool Finish(std::unique_ptr<ImgDest> dest, bool written);
    // Finish for a writer that wrote through the file itself.
    bool FinishWrites(std::unique_ptr<ImgDest> dest);
    bool Failed(int32_t code, int systemError = 0, NameRefusal refusal = NameRefusal::None) noexcept;

    KV_ImgSource imaging_;
    int32_t lastWriteError_ = IMG_ERR_NONE;
    int lastSystemError_ = 0;
    std::string lastWriteFile_;
    NameRefusal lastNameRefusal_ = NameRefusal::None;
    std::string lastTemporary_;
};

}  // namespace trv
