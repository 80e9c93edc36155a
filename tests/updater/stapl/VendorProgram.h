#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace trv::stapl::test {

// A configuration program for the default chain's FPGA written the way FPGA
// vendor tools emit them: NOTE headers, actions made of an init procedure
// that sets flags and a common execute procedure, DATA blocks used through
// PROCEDURE ... USES, an IDCODE table ("count, then codes") and a device
// name spelled in ascending index order, both initialised by lists, an IR
// capture pattern in a Boolean list, the image as one compressed array opened
// by a few hundred ones, slices written high..low with variable bounds in
// DRSCAN and CAPTURE, the CONF_DONE check on the captured boundary-scan bit
// (exit code 10 when it stays low, 6 for an unknown IDCODE, 1 for a broken
// IR capture), CRLF line ends and a CRC.
//
// Action CONFIGURE configures the FPGA. With a flash image, action PROGRAM
// also writes it into the configuration flash through the model FPGA's flash
// instructions (a stand-in for the serial flash loader a real card would
// need) and reads it back as a RECOMMENDED step (exit code 11).
struct VendorProgramOptions {
    unsigned leadingOnes = 304;
    unsigned boundaryCells = 244;
    unsigned confDoneCell = 149;
    std::vector<uint8_t> flashImage;
};

std::string VendorConfigureProgram(const std::vector<uint8_t>& image, const VendorProgramOptions& options = {});

// The name of the compressed configuration array in those programs.
inline constexpr const char* kVendorConfigArray = "CONFIG_DATA";

// The data characters a program declares for an array ("NAME[...] = @...;"),
// whitespace dropped; empty when the program declares no such array.
std::string DeclaredArrayChars(const std::string& program, const std::string& name);

// Bytes that look like a configuration image to a compressor: frames of
// random bytes, runs of zeros and ones, and frames repeated, slightly
// changed, from up to 8000 bytes back. The first bit is zero, as the device
// class's images open.
std::vector<uint8_t> ConfigurationLikeImage(size_t bytes, unsigned seed);

}  // namespace trv::stapl::test
