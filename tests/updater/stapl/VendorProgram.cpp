#include "tests/updater/stapl/VendorProgram.h"

#include <cctype>
#include <random>

#include "tests/updater/stapl/AcaCodec.h"
#include "tests/updater/stapl/TapModelPlatform.h"

namespace trv::stapl::test {
namespace {

// Highest index first, as the language lists initial values.
std::string ListOf(const std::vector<long>& ascending)
{
    std::string s;
    for (size_t i = ascending.size(); i-- > 0;) {
        s += std::to_string(ascending[i]);
        if (i)
            s += ", ";
    }
    return s;
}

// Array data broken into indented lines of 76 characters, as the tools write it.
std::string Wrapped(const std::string& chars)
{
    std::string s;
    for (size_t i = 0; i < chars.size(); i += 76)
        s += "\r\n\t" + chars.substr(i, 76);
    return s;
}

}  // namespace

std::string VendorConfigureProgram(const std::vector<uint8_t>& image, const VendorProgramOptions& o)
{
    // The ones the tools put ahead of the image are part of the array.
    std::vector<uint8_t> data((o.leadingOnes + 7) / 8 + image.size(), 0);
    for (unsigned i = 0; i < o.leadingOnes; ++i)
        data[i / 8] = static_cast<uint8_t>(data[i / 8] | 1u << (i % 8));
    for (size_t i = 0; i < image.size() * 8; ++i)
        if ((image[i / 8] >> (i % 8)) & 1) {
            const size_t bit = o.leadingOnes + i;
            data[bit / 8] = static_cast<uint8_t>(data[bit / 8] | 1u << (bit % 8));
        }
    const size_t configBits = o.leadingOnes + image.size() * 8;
    const unsigned bscLength = o.boundaryCells * 3;
    const unsigned confDoneBit = (o.boundaryCells - o.confDoneCell) * 3 + 1;
    const bool flash = !o.flashImage.empty();
    const std::string flashBits = std::to_string(o.flashImage.size() * 8);

    std::vector<std::string> lines = {
        "NOTE \"CREATOR\" \"TRV-04 test image generator\";",
        "NOTE \"DATE\" \"2024/03/18\";",
        "NOTE \"DEVICE\" \"EP3C25\";",
        "NOTE \"FILE\" \"trv04_test.sof\";",
        "NOTE \"IDCODE\" \"020F30DD\";",
        "NOTE \"USERCODE\" \"FFFFFFFF\";",
        "NOTE \"SAVE_DATA\" \"DEVICE_DATA\";",
        "NOTE \"STAPL_VERSION\" \"JESD71\";",
        "NOTE \"JAM_VERSION\" \"2.0\";",
        "NOTE \"ALG_VERSION\" \"1\";",
        "",
        "ACTION CONFIGURE \"Configure the FPGA\" = PR_INIT_CONFIGURE, PR_EXECUTE;",
    };
    if (flash)
        lines.push_back(
            "ACTION PROGRAM \"Configure the FPGA and write its configuration flash\" = PR_INIT_PROGRAM, PR_EXECUTE, "
            "DO_VERIFY_FLASH RECOMMENDED;");
    const std::vector<std::string> body = {
        "",
        "DATA PARAMETERS;",
        "BOOLEAN DO_CONFIGURE = 0;",
        "BOOLEAN DO_WRITE_FLASH = 0;",
        "INTEGER BSC_LENGTH = " + std::to_string(bscLength) + ";",
        "INTEGER CONF_DONE_BIT = " + std::to_string(confDoneBit) + ";",
        "ENDDATA;",
        "",
        "DATA IDCODE_DATA;",
        "' Element 0 holds how many codes follow.",
        "INTEGER ID_TABLE[3] = " + ListOf({2, 0x020F30DD, 0x020F20DD}) + ";",
        "INTEGER DEVICE_NAME[6] = " + ListOf({'E', 'P', '3', 'C', '2', '5'}) + ";",
        "BOOLEAN IR_CAPTURE[10] = " + ListOf({1, 0, 1, 0, 1, 0, 1, 0, 1, 0}) + ";",
        "ENDDATA;",
        "",
        "DATA DEVICE_DATA;",
        "INTEGER CONFIG_BITS = " + std::to_string(configBits) + ";",
        "BOOLEAN CONFIG_DATA[" + std::to_string(configBits) + "] = @" + Wrapped(AcaEncode(data)) + ";",
        "ENDDATA;",
        "",
        "PROCEDURE PR_INIT_CONFIGURE USES PARAMETERS;",
        "\tLET DO_CONFIGURE = 1;",
        "ENDPROC;",
        "",
        "PROCEDURE PR_INIT_PROGRAM USES PARAMETERS;",
        "\tLET DO_CONFIGURE = 1;",
        "\tLET DO_WRITE_FLASH = 1;",
        "ENDPROC;",
        "",
        "PROCEDURE DO_CHECK_IDCODE USES IDCODE_DATA;",
        "\tBOOLEAN IR_OK;",
        "\tBOOLEAN ID_BITS[32];",
        "\tINTEGER I;",
        "\tINTEGER FOUND = 0;",
        "\tIRSCAN 10, $006, COMPARE IR_CAPTURE[9..0], $3FF, IR_OK;",
        "\tIF !IR_OK THEN EXIT 1;",
        "\tDRSCAN 32, $FFFFFFFF, CAPTURE ID_BITS[31..0];",
        "\tFOR I = 1 TO ID_TABLE[0];",
        "\t\tIF INT(ID_BITS[27..0]) == ID_TABLE[I] THEN LET FOUND = I;",
        "\tNEXT I;",
        "\tIF FOUND == 0 THEN EXIT 6;",
        "\tPRINT \"Device \", CHR$(DEVICE_NAME[0]), CHR$(DEVICE_NAME[1]), CHR$(DEVICE_NAME[2]), "
        "CHR$(DEVICE_NAME[3]), CHR$(DEVICE_NAME[4]), CHR$(DEVICE_NAME[5]), \" found\";",
        "ENDPROC;",
        "",
        "PROCEDURE DO_CONFIGURE_DEVICE USES DEVICE_DATA, PARAMETERS;",
        "\tINTEGER V1 = 0;",
        "\tINTEGER V2;",
        "\tBOOLEAN BSC[" + std::to_string(bscLength) + "];",
        "\tDRSTOP IDLE;",
        "\tIRSTOP IDLE;",
        "\t' PROGRAM, then the image",
        "\tIRSCAN 10, $002;",
        "\tWAIT IDLE, 10 CYCLES, 1 USEC, IDLE;",
        "\tLET V2 = CONFIG_BITS - 1;",
        "\tDRSCAN CONFIG_BITS, CONFIG_DATA[V2..V1];",
        "\t' CHECK_STATUS: CONF_DONE in the captured boundary-scan cells",
        "\tIRSCAN 10, $004;",
        "\tLET V2 = BSC_LENGTH - 1;",
        "\tDRSCAN BSC_LENGTH, BSC[V2..V1], CAPTURE BSC[V2..V1];",
        "\tIF !BSC[CONF_DONE_BIT] THEN EXIT 10;",
        "\t' STARTUP",
        "\tIRSCAN 10, $003;",
        "\tWAIT IDLE, 200 CYCLES, 20 USEC, IDLE;",
        "\tIRSCAN 10, $3FF;",
        "\tPRINT \"CONF_DONE\";",
        "ENDPROC;",
        "",
    };
    lines.insert(lines.end(), body.begin(), body.end());
    if (flash) {
        const std::vector<std::string> flashLines = {
            "DATA FLASH_DATA;",
            "INTEGER FLASH_BITS = " + flashBits + ";",
            "BOOLEAN FLASH_IMAGE[" + flashBits + "] = $" + HexDigits(o.flashImage) + ";",
            "BOOLEAN FLASH_READ[" + flashBits + "];",
            "ENDDATA;",
            "",
            "PROCEDURE SET_FLASH_ADDRESS;",
            "\tIRSCAN 10, $00C;",
            "\tDRSCAN 32, $00000000;",
            "ENDPROC;",
            "",
            "PROCEDURE DO_WRITE_FLASH_IMAGE USES FLASH_DATA, SET_FLASH_ADDRESS;",
            "\tCALL SET_FLASH_ADDRESS;",
            "\tIRSCAN 10, $00E;",
            "\tDRSCAN FLASH_BITS, FLASH_IMAGE[FLASH_BITS - 1..0];",
            "ENDPROC;",
            "",
            "PROCEDURE DO_VERIFY_FLASH USES FLASH_DATA, SET_FLASH_ADDRESS;",
            "\tCALL SET_FLASH_ADDRESS;",
            "\tIRSCAN 10, $00D;",
            "\tDRSCAN FLASH_BITS, FLASH_READ[FLASH_BITS - 1..0], CAPTURE FLASH_READ[FLASH_BITS - 1..0];",
            "\tIF FLASH_READ[FLASH_BITS - 1..0] != FLASH_IMAGE[FLASH_BITS - 1..0] THEN EXIT 11;",
            "ENDPROC;",
            "",
        };
        lines.insert(lines.end(), flashLines.begin(), flashLines.end());
    }
    lines.push_back(std::string("PROCEDURE PR_EXECUTE USES PARAMETERS, DO_CHECK_IDCODE, DO_CONFIGURE_DEVICE") +
                    (flash ? ", DO_WRITE_FLASH_IMAGE;" : ";"));
    lines.push_back("\tFREQUENCY 10000000;");
    lines.push_back("\tCALL DO_CHECK_IDCODE;");
    lines.push_back("\tIF DO_CONFIGURE THEN CALL DO_CONFIGURE_DEVICE;");
    if (flash)
        lines.push_back("\tIF DO_WRITE_FLASH THEN CALL DO_WRITE_FLASH_IMAGE;");
    lines.push_back("ENDPROC;");
    lines.push_back("");
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return WithCrc(text);
}

std::string DeclaredArrayChars(const std::string& program, const std::string& name)
{
    const size_t at = program.find(" " + name + "[");
    if (at == std::string::npos)
        return {};
    const size_t start = program.find("= @", at);
    const size_t end = program.find(';', start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    std::string chars;
    for (size_t i = start + 3; i < end; ++i)
        if (!std::isspace(static_cast<unsigned char>(program[i])))
            chars.push_back(program[i]);
    return chars;
}

std::vector<uint8_t> ConfigurationLikeImage(size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v;
    v.reserve(bytes);
    while (v.size() < bytes) {
        const size_t frame = 200 + rng() % 1800;
        const unsigned kind = rng() % 8;
        const size_t back = 1000 + rng() % 7000;
        for (size_t i = 0; i < frame && v.size() < bytes; ++i) {
            uint8_t b;
            if (kind < 4 && v.size() >= back)
                b = rng() % 64 ? v[v.size() - back] : static_cast<uint8_t>(rng());
            else if (kind == 4)
                b = 0x00;
            else if (kind == 5)
                b = 0xFF;
            else
                b = static_cast<uint8_t>(rng());
            v.push_back(b);
        }
    }
    v[0] &= 0xFE;
    return v;
}

}  // namespace trv::stapl::test
