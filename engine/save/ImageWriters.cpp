#include "engine/save/ImageWriters.h"

#include <cerrno>

#include "engine/records/RecordFormat.h"
#include "engine/records/RecordSession.h"

namespace trv {

ImageWriters::ImageWriters(const ImageCodecProbe& probe) : imaging_(probe) {}

int32_t ImageWriters::GetJpgQuality() const
{
    return jpegQualityCallback ? jpegQualityCallback() : 95;
}

int32_t ImageWriters::GetPngLevel() const
{
    return pngLevelCallback ? pngLevelCallback() : 9;
}

std::string ImageWriters::WithExtension(const std::string& fileName, std::string_view extension)
{
    return trv::WithExtension(fileName, std::string(extension));
}

bool ImageWriters::WriteFormat(int32_t code, const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels16,
                               const uint8_t* pixels8, int32_t width, int32_t height)
{
    switch (code) {
        case RECORD_FORMAT_JPG24:
            return SaveAsJPG(fileName, pixels8, width, height);
        case RECORD_FORMAT_PPM24:
            return SaveAsPPM(fileName, nullptr, pixels8, width, height);
        case RECORD_FORMAT_PPM48:
            return SaveAsPPM(fileName, pixels16, nullptr, width, height);
        case RECORD_FORMAT_PNG24:
            return SaveAsPNG(fileName, nullptr, pixels8, width, height);
        case RECORD_FORMAT_PNG48:
            return SaveAsPNG(fileName, pixels16, nullptr, width, height);
        case RECORD_FORMAT_BMP24:
            return SaveAsBMP(fileName, pixels8, width, height);
        case RECORD_FORMAT_RAW24:
            return SaveAsRAW(fileName, colorSpace, nullptr, pixels8, width, height);
        case RECORD_FORMAT_RAW48:
            return SaveAsRAW(fileName, colorSpace, pixels16, nullptr, width, height);
        case RECORD_FORMAT_ASC24:
            return SaveAsASC(fileName, colorSpace, nullptr, pixels8, width, height);
        case RECORD_FORMAT_ASC48:
            return SaveAsASC(fileName, colorSpace, pixels16, nullptr, width, height);
        case RECORD_FORMAT_JPG_YCBCR:
            return SaveAsJPGFromYCbCr(fileName, pixels8, width, height);
        case RECORD_FORMAT_YUV:
            return SaveAsYUV(fileName, colorSpace, pixels8, width, height);
        case RECORD_FORMAT_IYU:
            return SaveAsIYU(fileName, colorSpace, pixels8, width, height);
        default:
            return true;
    }
}

bool ImageWriters::Failed(int32_t code, int systemError, NameRefusal refusal) noexcept
{
    lastWriteError_ = code;
    lastSystemError_ = systemError;
    lastNameRefusal_ = refusal;
    SetImgLastError(code);
    return false;
}

std::unique_ptr<ImgDest> ImageWriters::Open(const std::string& fileName, int32_t width, int32_t height)
{
    lastWriteFile_ = fileName;
    if (width < 0 || height < 0) {
        Failed(IMG_ERR_BAD_PARAM);
        return nullptr;
    }
    std::unique_ptr<ImgDest> dest = imaging_.OpenFileDest(fileName, &lastTemporary_);
    if (!dest) {
        const int32_t code = imaging_.GetLastError();
        if (code == IMG_ERR_FILE_OPEN)
            Failed(code, errno, NameRefusal::Temporary);
        else
            Failed(code);
    }
    return dest;
}

bool ImageWriters::Finish(std::unique_ptr<ImgDest> dest, bool written)
{
    if (!written) {
        const int32_t code = imaging_.GetLastError();
        const int systemError = dest->SystemError();
        // A partial image is worse than none: whoever reads the folder would
        // take it for a frame. Its temporary goes, and the name keeps what it had.
        dest.reset();
        return Failed(code, systemError);
    }
    int systemError = 0;
    bool renameRefused = false;
    return imaging_.CloseDest(std::move(dest), &systemError, &renameRefused) ||
           Failed(imaging_.GetLastError(), systemError, renameRefused ? NameRefusal::Replace : NameRefusal::None);
}

bool ImageWriters::FinishWrites(std::unique_ptr<ImgDest> dest)
{
    const bool written = !dest->Failed();
    if (!written)
        SetImgLastError(IMG_ERR_FILE_WRITE);
    return Finish(std::move(dest), written);
}

}  // namespace trv
