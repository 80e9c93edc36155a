#pragma once
#include <string>

namespace trv {

// What the start-up check asks of the two codec libraries. The defaults are
// the real ones; a test replaces one to see the check fail.
struct ImageCodecProbe {
    unsigned long (*pngRuntimeVersion)() = RuntimePngVersion;
    bool (*jpegRoundTrip)() = JpegRoundTrip;
    bool (*pngRoundTrip)() = PngRoundTrip;

    // The version number of the libpng loaded at run time.
    static unsigned long RuntimePngVersion();
    // A tiny image through the encoder and back, in memory.
    static bool JpegRoundTrip();
    static bool PngRoundTrip();
};

// Empty when the codec libraries loaded at run time are the ones we were built
// with and encode and decode a small picture; otherwise the message that
// names the library to re-install.
std::string CheckImageCodecs(const ImageCodecProbe& probe = {});

}  // namespace trv
