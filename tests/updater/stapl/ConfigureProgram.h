#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace trv::stapl::test {

// A STAPL program of ours in the style of vendor configuration files: action
// "program" shifts a preamble of ones and the bitstream into the model FPGA
// (PROGRAM instruction, compressed array data), checks CONF_DONE through
// CHECK_STATUS (exit code 10 when it stays low) and clocks STARTUP.
struct ConfigureOptions {
    unsigned preambleBits = 3181;
    unsigned boundaryCells = 244;
    unsigned confDoneCell = 149;
};

std::string ConfigureProgram(const std::vector<uint8_t>& bitstream, const ConfigureOptions& options = {});

// A STAPL program of ours that writes an image into the configuration flash
// beside the model FPGA (flash address 0x00C, read 0x00D, write 0x00E) with
// action "program": write, then the RECOMMENDED read-back (exit code 11 when
// the flash holds something else).
std::string FlashProgram(const std::vector<uint8_t>& image);

// The flash image header the model card reloads its versions from: "TRVF",
// FPGA version, firmware version, little-endian.
std::vector<uint8_t> FlashImage(uint32_t fpgaVersion, uint32_t firmwareVersion);

}  // namespace trv::stapl::test
