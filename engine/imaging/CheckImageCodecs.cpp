#include "engine/imaging/CheckImageCodecs.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "engine/imaging/Codecs.h"

namespace trv {
namespace {

const std::string kPngLibrary =
    "libpng" + std::to_string(PNG_LIBPNG_VER_DLLNUM) + ".so." + std::to_string(PNG_LIBPNG_VER_SONUM);
const std::string kJpegLibrary = "libjpeg.so." + std::to_string(JPEG_LIB_VERSION);

std::string MissingLibrary(const std::string& name)
{
    return "A required DLL file is missing:\r\n'" + name + "'.\r\n\r\nPlease, re-install the software";
}

// Encodes pixels into an anonymous memory file and decodes them again.
template <class Write, class Read>
bool RoundTrip(Write write, Read read)
{
    const int fd = memfd_create("trv-codec-check", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    const int readFd = dup(fd);
    std::FILE* stream = readFd < 0 ? nullptr : fdopen(readFd, "rb");
    if (!stream) {
        if (readFd >= 0)
            close(readFd);
        close(fd);
        return false;
    }
    std::unique_ptr<ImgSrc> src;
    std::unique_ptr<ImgDest> dest;
    try {
        src = ImgSrc::FromStream(stream);
        dest = ImgDest::FromDescriptor(fd);
    } catch (...) {
        if (!src)
            close(fd);  // the stream was closed with its failed holder
        return false;
    }
    imgcodec::Image image;
    return write(*dest) && dest->Close() && src->Seek(0) && read(*src, image);
}

// An 8 x 8 picture of gentle ramps, different in every component.
std::vector<uint8_t> Ramps(int bytesPerComponent)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3 * bytesPerComponent; ++c)
                pixels.push_back(static_cast<uint8_t>(64 + 8 * x + 4 * y + 16 * c));
    return pixels;
}

}  // namespace

unsigned long ImageCodecProbe::RuntimePngVersion()
{
    return static_cast<unsigned long>(png_access_version_number());
}

bool ImageCodecProbe::JpegRoundTrip()
{
    const std::vector<uint8_t> pixels = Ramps(1);
    bool close = false;
    const bool ok = RoundTrip([&](ImgDest& d) { return imgcodec::WriteJpeg(d, pixels.data(), 8, 8, 24, 95, false); },
                              [&](ImgSrc& s, imgcodec::Image& image) {
                                  if (!imgcodec::ReadJpeg(s, image) || image.pixels.size() != pixels.size())
                                      return false;
                                  close = true;
                                  for (std::size_t i = 0; i < pixels.size(); ++i)
                                      close = close && std::abs(int{image.pixels[i]} - int{pixels[i]}) <= 16;
                                  return true;
                              });
    return ok && close;
}

bool ImageCodecProbe::PngRoundTrip()
{
    const std::vector<uint8_t> pixels = Ramps(2);
    return RoundTrip(
        [&](ImgDest& d) { return imgcodec::WritePng(d, pixels.data(), 8, 8, 48, 16, 6); },
        [&](ImgSrc& s, imgcodec::Image& image) { return imgcodec::ReadPng(s, true, image) && image.pixels == pixels; });
}

std::string CheckImageCodecs(const ImageCodecProbe& probe)
{
    if (probe.pngRuntimeVersion() != PNG_LIBPNG_VER || !probe.pngRoundTrip())
        return MissingLibrary(kPngLibrary);
    if (!probe.jpegRoundTrip())
        return MissingLibrary(kJpegLibrary);
    return {};
}

}  // namespace trv
