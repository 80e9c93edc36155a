// Scans, TAP movement, vectors and array data, on the in-test chain model.
#include <gtest/gtest.h>

#include <random>

#include "tests/updater/stapl/TapModelPlatform.h"

namespace trv::stapl::test {
namespace {

// TDI bits of a value as the chain sees them, bit 0 first.
std::string Lsb(uint32_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back((v >> i) & 1 ? '1' : '0');
    return s;
}

long ExportOf(const TapModelPlatform& p, const std::string& key)
{
    for (const auto& [k, v] : p.exports)
        if (k == key)
            return v;
    ADD_FAILURE() << "no export " << key;
    return -999;
}

constexpr int kIdle = 1, kDrPause = 6, kIrPause = 13, kReset = 0;

TEST(JamScan, ReadsIdcodeAndSamplesTdoOnlyWhenAsked)
{
    TapModelPlatform p(
        "BOOLEAN ID[32]; BOOLEAN OK; BOOLEAN BAD;\n"
        "IRSCAN 10, $006;\n"
        "DRSCAN 32, $00000000, CAPTURE ID[31..0];\n"
        "EXPORT \"ID\", INT(ID);\n"
        "DRSCAN 32, $FFFFFFFF, COMPARE $020F30DD, $FFFFFFFF, OK;\n"
        "DRSCAN 32, $FFFFFFFF, COMPARE $020F30DC, $FFFFFFFF, BAD;\n"
        "EXPORT \"OK\", OK; EXPORT \"BAD\", BAD;\n"
        "DRSCAN 32, $FFFFFFFF, COMPARE $020F30DC, $FFFFFFFE, OK;\n"
        "EXPORT \"MASKED\", OK;\n");
    const JamResult r = p.run();
    ASSERT_EQ(r.status, JAMC_SUCCESS) << r.errorLine;
    EXPECT_EQ(ExportOf(p, "ID"), 0x020F30DD);
    EXPECT_EQ(ExportOf(p, "OK"), 1);
    EXPECT_EQ(ExportOf(p, "BAD"), 0);
    EXPECT_EQ(ExportOf(p, "MASKED"), 1);
    ASSERT_EQ(p.irScans.size(), 1u);
    EXPECT_EQ(p.irScans[0], Lsb(0x006, 10));
    ASSERT_EQ(p.drScans.size(), 4u);
    EXPECT_EQ(p.drScans[0], Lsb(0, 32));
    EXPECT_EQ(p.tdoReads, 4u * 32u) << "the IR scan needs no TDO";
    EXPECT_EQ(p.state, kReset) << "the run ends with the chain reset";
}

TEST(JamScan, PaddingTargetsOneDeviceOfTwo)
{
    // Device 0 sits at TDI, device 1 at TDO: the first bits shifted (PRE) pad device 1.
    TapModelPlatform p(
        "BOOLEAN X[16];\n"
        "PREIR 10; POSTIR 0; PREDR 1; POSTDR 0;\n"
        "IRSCAN 10, $00C;\n"
        "DRSCAN 16, $BEEF;\n"
        "DRSCAN 16, $0000, CAPTURE X;\n"
        "EXPORT \"X\", INT(X);\n"
        "PREIR 0; POSTIR 10, $3FF; PREDR 0; POSTDR 1, #1;\n"
        "IRSCAN 10, $006;\n",
        {ModelDevice{}, ModelDevice{}});
    const JamResult r = p.run();
    ASSERT_EQ(r.status, JAMC_SUCCESS) << r.errorLine;
    ASSERT_EQ(p.userRegisters.size(), 2u);
    EXPECT_EQ(p.userRegisters[0], 0xBEEF);
    EXPECT_EQ(ExportOf(p, "X"), 0xBEEF);
    ASSERT_EQ(p.irScans.size(), 2u);
    EXPECT_EQ(p.irScans[0], Lsb(0x3FF, 10) + Lsb(0x00C, 10));
    EXPECT_EQ(p.irScans[1], Lsb(0x006, 10) + Lsb(0x3FF, 10));
    EXPECT_EQ(p.drScans[0], "0" + Lsb(0xBEEF, 16));
}

TEST(JamScan, StopStatesWaitAndStateWalkTheShortestPaths)
{
    struct Case {
        const char* program;
        uint64_t clocks;
        int state;
        std::vector<long> delays;
    };
    const Case cases[] = {
        // 5 clocks to leave the unknown state, then Reset -> Idle, 100 waits, Idle -> DRPAUSE.
        {"WAIT IDLE, 100 CYCLES, 50 USEC, DRPAUSE;", 5 + 1 + 100 + 4, kDrPause, {50}},
        {"WAIT 20 USEC;", 5 + 1, kIdle, {20}},
        {"STATE IRPAUSE;", 5 + 6, kIrPause, {}},
        {"STATE IDLE DRPAUSE IDLE;", 5 + 1 + 4 + 3, kIdle, {}},
        // Reset -> IRSHIFT (5), 4 bits, IREXIT1 -> IRPAUSE (1).
        {"IRSTOP IRPAUSE; IRSCAN 4, #0101;", 5 + 5 + 4 + 1, kIrPause, {}},
        // From IRPAUSE a DR scan still passes Capture: IRPAUSE -> DRCAPTURE (4), -> DRSHIFT (1),
        // 3 bits, DREXIT1 -> DRPAUSE (1).
        {"IRSTOP IRPAUSE; DRSTOP DRPAUSE; IRSCAN 4, #0101; DRSCAN 3, #111;", 15 + 4 + 1 + 3 + 1, kDrPause, {}},
        {"TRST 3 CYCLES, 7 USEC;", 5 + 3, kReset, {7}},
    };
    for (const auto& c : cases) {
        TapModelPlatform p(c.program);
        p.resetJtag = false;
        const JamResult r = p.run();
        ASSERT_EQ(r.status, JAMC_SUCCESS) << c.program;
        EXPECT_EQ(p.clocks, c.clocks) << c.program;
        EXPECT_EQ(p.state, c.state) << c.program;
        EXPECT_EQ(p.delays, c.delays) << c.program;
    }
}

TEST(JamScan, FrequencyAndVectors)
{
    TapModelPlatform p(
        "BOOLEAN C[4]; BOOLEAN OK;\n"
        "FREQUENCY 1000000; FREQUENCY;\n"
        "VMAP \"TDI\", \"TMS\", \"TCK\", \"TDO\";\n"
        "VECTOR #0111, #0101, CAPTURE C;\n"
        "VECTOR #0111, #0001, COMPARE #1000, #1000, OK;\n"
        "EXPORT \"C\", INT(C); EXPORT \"OK\", OK;\n");
    p.vectorInputs = 0x8;
    const JamResult r = p.run();
    ASSERT_EQ(r.status, JAMC_SUCCESS) << r.errorLine;
    EXPECT_EQ(p.frequencies, (std::vector<long>{1000000, -1}));
    ASSERT_EQ(p.vectorMaps.size(), 1u);
    EXPECT_EQ(p.vectorMaps[0], (std::vector<std::string>{"TDI", "TMS", "TCK", "TDO"}));
    ASSERT_EQ(p.vectorWrites.size(), 2u);
    EXPECT_EQ(p.vectorWrites[0], std::make_pair(0x7u, 0x5u));
    EXPECT_EQ(ExportOf(p, "C"), 0x8);
    EXPECT_EQ(ExportOf(p, "OK"), 1);
    EXPECT_EQ(p.clocks, 0u);
}

std::string BitsOf(const std::vector<uint8_t>& bytes)
{
    std::string s;
    for (uint8_t b : bytes)
        for (int i = 0; i < 8; ++i)
            s.push_back((b >> i) & 1 ? '1' : '0');
    return s;
}

std::vector<uint8_t> Pattern(size_t n, unsigned seed)
{
    // Runs and repeats, like configuration data, so the compressed form has copies.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v;
    while (v.size() < n) {
        const int kind = static_cast<int>(rng() % 3);
        const size_t run = 1 + rng() % 40;
        for (size_t i = 0; i < run && v.size() < n; ++i)
            v.push_back(kind == 0 ? 0 : kind == 1 ? 0xFF : static_cast<uint8_t>(rng()));
    }
    return v;
}

TEST(JamData, HexBinaryAndCompressedDataReachTheChainBitForBit)
{
    for (size_t bytes : {size_t{5}, size_t{3000}, size_t{12000}}) {
        const std::vector<uint8_t> data = Pattern(bytes, static_cast<unsigned>(bytes));
        const std::string n = std::to_string(bytes * 8);
        for (const std::string& literal : {"$" + HexDigits(data), "@" + AcaEncode(data)}) {
            TapModelPlatform p("DATA D;\nBOOLEAN BITS[" + n + "] = " + literal +
                               ";\nENDDATA;\n"
                               "ACTION RUN = SHIFT;\n"
                               "PROCEDURE SHIFT USES D;\n  DRSCAN " +
                               n + ", BITS;\nENDPROC;\n");
            const JamResult r = p.run("RUN");
            ASSERT_EQ(r.status, JAMC_SUCCESS) << literal.substr(0, 20) << " line " << r.errorLine;
            ASSERT_EQ(p.drScans.size(), 1u);
            EXPECT_EQ(p.drScans[0], BitsOf(data)) << literal[0] << " " << bytes;
            EXPECT_EQ(p.outstandingBlocks(), 0u);
        }
    }
    TapModelPlatform p("BOOLEAN B[6] = #10 1 1 0 0;\nBOOLEAN S[4] = 1, 1, 0, 1;\nDRSCAN 6, B;\nDRSCAN 4, S;\n");
    ASSERT_EQ(p.run().status, JAMC_SUCCESS);
    EXPECT_EQ(p.drScans, (std::vector<std::string>{"001101", "1011"}));
}

TEST(JamData, CompressedDataThatPointsOutsideItsOutputIsRefused)
{
    // Length 4, then a copy from 1 byte back at position 0.
    std::string bits = Lsb(4, 32) + "1" + Lsb(8, 8);
    while (bits.size() % 6)
        bits.push_back('0');
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
    std::string aca;
    for (size_t i = 0; i < bits.size(); i += 6) {
        int v = 0;
        for (int b = 0; b < 6; ++b)
            v |= (bits[i + b] == '1') << b;
        aca.push_back(kChars[v]);
    }
    TapModelPlatform p("BOOLEAN B[32] = @" + aca + ";\n");
    const JamResult r = p.run();
    EXPECT_EQ(r.status, JAMC_SYNTAX_ERROR);
    EXPECT_EQ(p.outstandingBlocks(), 0u);
}

TEST(JamCrc, ChecksTheTextBeforeTheCrcStatement)
{
    uint16_t crc = kJamCrcInit;
    for (char c : std::string("123456789"))
        crc = JamCrcUpdate(crc, static_cast<uint8_t>(c));
    EXPECT_EQ(JamCrcFinal(crc), 0x906E) << "the standard check value of this CRC-16";

    const std::string text = "NOTE \"X\" \"CRC 1234;\";\n' CRC 0000;\nEXIT 0;\n";
    const std::string good = WithCrc(text);
    uint16_t expected = 0, actual = 0;
    {
        TapModelPlatform p(good);
        EXPECT_EQ(JamCheckCrc(p, static_cast<long>(good.size()), &expected, &actual), JAMC_SUCCESS);
        EXPECT_EQ(expected, actual);
        EXPECT_EQ(p.run().status, JAMC_SUCCESS);
    }
    {
        std::string bad = good;
        bad[text.size() - 3] = '1';  // EXIT 1
        TapModelPlatform p(bad);
        uint16_t e2 = 0, a2 = 0;
        EXPECT_EQ(JamCheckCrc(p, static_cast<long>(bad.size()), &e2, &a2), JAMC_CRC_ERROR);
        EXPECT_EQ(e2, expected);
        EXPECT_NE(a2, expected);
    }
    {
        TapModelPlatform p(text);
        EXPECT_EQ(JamCheckCrc(p, static_cast<long>(text.size()), &expected, &actual), JAMC_SUCCESS);
        EXPECT_EQ(expected, actual);
    }
}

}  // namespace
}  // namespace trv::stapl::test
