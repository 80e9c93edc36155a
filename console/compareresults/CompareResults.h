#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace trv::console {

// The on-board CRC compare counters of the engine's video grab worker.
struct CrcCompareCounters {
    int32_t failedRed = 0;    // Cr
    int32_t failedGreen = 0;  // Y
    int32_t failedBlue = 0;   // Cb
    int32_t failedTotal = 0;
    int32_t checkedTotal = 0;
};

// The software pixel-compare counters of the engine's compare worker.
struct PixelCompareCounters {
    uint32_t framesFailedRed = 0;
    uint32_t framesFailedGreen = 0;
    uint32_t framesFailedBlue = 0;
    uint64_t pixelsFailedRed = 0;
    uint64_t pixelsFailedGreen = 0;
    uint64_t pixelsFailedBlue = 0;
    uint16_t failingBitsRed = 0;  // a set bit failed in some pixel; MSB aligned
    uint16_t failingBitsGreen = 0;
    uint16_t failingBitsBlue = 0;
    uint32_t framesFailedTotal = 0;
    uint32_t framesCheckedTotal = 0;
};

// One reading of what the compare results window shows. The workers go on
// counting while it is taken, so its values may come from different moments.
struct CompareSnapshot {
    std::optional<int> selectedDeviceType;  // none while no device is selected
    CrcCompareCounters crc;
    PixelCompareCounters pixel;
    // The card counted none of the frames it sent since the compare began:
    // it has no on-board CRC compare unit, and the CRC section is not shown.
    bool crcUnitSilent = false;
};

// What the compare results window reads of the engine.
class CompareResultsSource {
public:
    virtual ~CompareResultsSource() = default;
    virtual CompareSnapshot ReadCompareResults() const = 0;
};

// The compare modes the main form sets when a compare starts.
struct CompareModes {
    bool compareToReference = false;
    bool compareToPrevious = false;
    bool pixelCompare = false;
};

struct CompareSections {
    bool crc = false;
    bool pixel = false;
};

// The sections with results: the pixel one with the pixel compare; the CRC
// one with a compare to the previous frame, or to a reference on any device
// but a four-card array, and always while no device is selected.
CompareSections SectionsShown(const std::optional<int>& selectedDeviceType, const CompareModes& modes);

// A count shortened to "k", "M" or "B" (thousands, millions, billions;
// truncated) from a million on.
std::string FormatCount(uint64_t value);
// The n low bits of value, most significant first; empty for n above 32.
std::string FormatBitPattern(uint32_t value, int n);

// The results file: the CRC block and the pixel block of the shown sections,
// with raw counter values (CSV, CR LF line ends); empty with none shown.
std::string CompareResultsCsv(const CompareSections& shown, const CompareSnapshot& results);

}  // namespace trv::console
