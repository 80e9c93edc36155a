#include "tests/updater/stapl/ConfigureProgram.h"

#include "tests/updater/stapl/TapModelPlatform.h"

namespace trv::stapl::test {

std::string ConfigureProgram(const std::vector<uint8_t>& bitstream, const ConfigureOptions& o)
{
    const size_t total = o.preambleBits + bitstream.size() * 8;
    std::vector<uint8_t> stream((total + 7) / 8, 0);
    auto set = [&stream](size_t i) { stream[i / 8] = static_cast<uint8_t>(stream[i / 8] | (1u << (i % 8))); };
    for (size_t i = 0; i < o.preambleBits; ++i)
        set(i);
    for (size_t i = 0; i < bitstream.size() * 8; ++i)
        if ((bitstream[i / 8] >> (i % 8)) & 1)
            set(o.preambleBits + i);
    const size_t statusBits = size_t{o.boundaryCells} * 3;
    const size_t confDone = size_t{o.boundaryCells - o.confDoneCell} * 3 + 1;
    const std::string n = std::to_string(total);
    std::string p;
    p += "NOTE \"CREATOR\" \"TRV-04 updater tests\";\n";
    p += "NOTE \"DEVICE\" \"model FPGA\";\n";
    p += "NOTE \"STAPL_VERSION\" \"JESD71\";\n";
    p += "ACTION PROGRAM \"Configure the FPGA\" = DO_CONFIGURE, DO_CHECK_STATUS, DO_STARTUP;\n";
    p += "DATA CONFIG_DATA;\n";
    p += "BOOLEAN STREAM[" + n + "] = @" + AcaEncode(stream) + ";\n";
    p += "BOOLEAN STATUS[" + std::to_string(statusBits) + "];\n";
    p += "ENDDATA;\n";
    p += "PROCEDURE DO_CONFIGURE USES CONFIG_DATA;\n";
    p += "    FREQUENCY 10000000;\n";
    p += "    IRSCAN 10, $002;\n";
    p += "    DRSCAN " + n + ", STREAM[" + std::to_string(total - 1) + "..0];\n";
    p += "ENDPROC;\n";
    p += "PROCEDURE DO_CHECK_STATUS USES CONFIG_DATA;\n";
    p += "    IRSCAN 10, $004;\n";
    p += "    DRSCAN " + std::to_string(statusBits) + ", STATUS, CAPTURE STATUS;\n";
    p += "    IF !STATUS[" + std::to_string(confDone) + "] THEN EXIT 10;\n";
    p += "ENDPROC;\n";
    p += "PROCEDURE DO_STARTUP;\n";
    p += "    IRSCAN 10, $003;\n";
    p += "    WAIT IDLE, 200 CYCLES, 10 USEC;\n";
    p += "ENDPROC;\n";
    return WithCrc(p);
}

std::string FlashProgram(const std::vector<uint8_t>& image)
{
    const std::string n = std::to_string(image.size() * 8);
    std::string p;
    p += "NOTE \"CREATOR\" \"TRV-04 updater tests\";\n";
    p += "NOTE \"DEVICE\" \"configuration flash of the model FPGA\";\n";
    p += "ACTION PROGRAM \"Write the configuration flash\" = DO_WRITE_FLASH, DO_VERIFY_FLASH RECOMMENDED;\n";
    p += "ACTION VERIFY \"Compare the configuration flash\" = DO_VERIFY_FLASH;\n";
    p += "DATA FLASH_DATA;\n";
    p += "BOOLEAN IMAGE[" + n + "] = $" + HexDigits(image) + ";\n";
    p += "BOOLEAN MASK[" + n + "] = $" + std::string(image.size() * 2, 'F') + ";\n";
    p += "BOOLEAN SAME;\n";
    p += "ENDDATA;\n";
    p += "PROCEDURE SET_ADDRESS;\n";
    p += "    IRSCAN 10, $00C;\n";
    p += "    DRSCAN 32, $00000000;\n";
    p += "ENDPROC;\n";
    p += "PROCEDURE DO_WRITE_FLASH USES FLASH_DATA, SET_ADDRESS;\n";
    p += "    CALL SET_ADDRESS;\n";
    p += "    IRSCAN 10, $00E;\n";
    p += "    DRSCAN " + n + ", IMAGE;\n";
    p += "ENDPROC;\n";
    p += "PROCEDURE DO_VERIFY_FLASH USES FLASH_DATA, SET_ADDRESS;\n";
    p += "    CALL SET_ADDRESS;\n";
    p += "    IRSCAN 10, $00D;\n";
    p += "    DRSCAN " + n + ", MASK, COMPARE IMAGE, MASK, SAME;\n";
    p += "    IF !SAME THEN EXIT 11;\n";
    p += "    PRINT \"Flash verified\";\n";
    p += "ENDPROC;\n";
    return WithCrc(p);
}

std::vector<uint8_t> FlashImage(uint32_t fpgaVersion, uint32_t firmwareVersion)
{
    std::vector<uint8_t> image;
    for (uint32_t word : {0x46565254u, fpgaVersion, firmwareVersion})
        for (int b = 0; b < 4; ++b)
            image.push_back(static_cast<uint8_t>(word >> (8 * b)));
    return image;
}

}  // namespace trv::stapl::test
