// Short video descriptors and extended audio formats of today's EDIDs.
#include "CeaHarness.h"
#include "EdidDecodeCheck.h"

#include "edid/cea/CeaTables.h"
#include "edid/core/ECFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSvds = DataBlockPath(0) + "/Short video descriptor count";
const std::string kSad = DataBlockPath(0) + "/Audio Data Block count/Audio Format";

// A base block announcing one extension, for the outside decoder.
std::vector<uint8_t> BaseBlock()
{
    std::vector<uint8_t> b(128, 0);
    const uint8_t head[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x43, 0, 0, 0, 0, 0, 0, 1, 30, 1, 3};
    std::copy(std::begin(head), std::end(head), b.begin());
    b[126] = 1;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    b[127] = static_cast<uint8_t>(-sum);
    return b;
}

struct ToolVic {
    int width;
    int height;
    bool interlaced;
    double rate;
    std::string aspect;
};

std::map<int, ToolVic> ParseListVics(const std::string& text)
{
    std::map<int, ToolVic> vics;
    const std::regex row(R"(VIC\s+(\d+):\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz\s+(\d+:\d+))");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            vics[std::stoi(m[1])] = ToolVic{std::stoi(m[2]), std::stoi(m[3]), m[4] == "i", std::stod(m[5]), m[6]};
    }
    return vics;
}

TEST(CeaVics, EveryRowMatchesTheOutsideTable)
{
    if (!edidtest::EdidDecodeInstalled())
        GTEST_SKIP() << "edid-decode is not installed";
    const std::map<int, ToolVic> tool = ParseListVics(edidtest::EdidDecodeListVics());
    ASSERT_EQ(tool.size(), static_cast<size_t>(kCeaVicCount));
    // "720(1440)x480i 59.94Hz/60Hz 4:3": the width in brackets is the one sent.
    const std::regex name(
        R"(^(\d+)(?:\((\d+)\))?x(\d+)([pi]) (?:\(1250 total\) )?([\d./]+)Hz(?:/(\d+)Hz)? (\d+:\d+)$)");
    for (const CeaVic& row : kCeaVics) {
        SCOPED_TRACE(ECFormat("VIC %d: %s", row.Vic, row.Name));
        ASSERT_EQ(tool.count(row.Vic), 1u);
        const ToolVic& t = tool.at(row.Vic);
        std::smatch m;
        const std::string text = row.Name;
        ASSERT_TRUE(std::regex_match(text, m, name));
        EXPECT_EQ(std::stoi(m[2].matched ? m[2] : m[1]), t.width);
        EXPECT_EQ(std::stoi(m[3]), t.height);
        EXPECT_EQ(m[4] == "i", t.interlaced);
        EXPECT_EQ(m[7], t.aspect);
        // Each rate the name gives ("59.94Hz/60Hz", "119.88/120Hz") is within
        // 0.1 Hz of the tool's, or its 1000/1001 twin.
        std::vector<double> rates;
        std::istringstream parts(m[5].str() + (m[6].matched ? "/" + m[6].str() : ""));
        for (std::string r; std::getline(parts, r, '/');)
            rates.push_back(std::stod(r));
        bool near = false;
        for (double r : rates)
            near = near || std::fabs(r - t.rate) < 0.1 || std::fabs(r * 1.001 - t.rate) < 0.1;
        EXPECT_TRUE(near) << t.rate;
    }
}

// The meaning of an SVD byte by the standard's rule, for the table below.
struct SvdMeaning {
    int vic;  // 0: reserved
    bool native;
};

SvdMeaning StandardSvd(int byte)
{
    if (byte >= 129 && byte <= 192)
        return {byte - 128, true};
    if (byte == 0 || byte == 128 || byte >= 254)
        return {0, false};
    return {byte, false};
}

std::string NameOf(int vic)
{
    for (const CeaVic& row : kCeaVics)
        if (row.Vic == vic)
            return row.Name;
    return "Index reference out of range";
}

// Bytes 1 to 255 in video blocks of 31 SVDs, three blocks to an EDID.
std::vector<std::vector<int>> SvdBlocks()
{
    std::vector<std::vector<int>> blocks;
    for (int b = 1; b <= 255; b += 31) {
        std::vector<int> svds;
        for (int v = b; v <= 255 && v < b + 31; ++v)
            svds.push_back(v);
        blocks.push_back(svds);
    }
    return blocks;
}

TEST(CeaVics, SvdBytesFollowTheStandardRule)
{
    const auto blocks = SvdBlocks();
    for (size_t first = 0; first < blocks.size(); first += 3) {
        std::vector<std::vector<uint8_t>> dataBlocks;
        for (size_t k = first; k < blocks.size() && k < first + 3; ++k) {
            std::vector<uint8_t> db{static_cast<uint8_t>(0x40 | blocks[k].size())};
            for (int v : blocks[k])
                db.push_back(static_cast<uint8_t>(v));
            dataBlocks.push_back(db);
        }
        CeaHarness h;
        ASSERT_EQ(h.Add(MakeCea(dataBlocks)), 0);
        for (size_t k = 0; k < dataBlocks.size(); ++k) {
            const std::string svds = DataBlockPath(static_cast<int>(k)) + "/Short video descriptor count";
            for (size_t i = 0; i + 1 < dataBlocks[k].size(); ++i) {
                const int byte = dataBlocks[k][i + 1];
                const SvdMeaning want = StandardSvd(byte);
                const std::string svd = svds + ECFormat("/Short video desc %zu", i);
                EXPECT_EQ(h.Text(svd + "/Native mode"), want.native ? "Yes" : "No") << "byte " << byte;
                EXPECT_EQ(h.Text(svd + "/Video mode"), NameOf(want.vic)) << "byte " << byte;
            }
        }
        // The outside decoder reads the same VIC and native flag, byte by byte
        // (it lists nothing for the reserved byte 128).
        if (!edidtest::EdidDecodeInstalled())
            continue;
        std::vector<uint8_t> edid = BaseBlock();
        const std::vector<uint8_t> cea = h.Bytes();
        edid.insert(edid.end(), cea.begin(), cea.end());
        std::istringstream out(edidtest::EdidDecodeCheck(edid));
        const std::regex line(R"(^    (?:VIC\s+(\d+):.*?( \(native\))?|Unknown \(VIC (\d+)\))$)");
        std::vector<SvdMeaning> read;
        bool inVideo = false;
        for (std::string l; std::getline(out, l);) {
            if (l.rfind("  Video Data Block:", 0) == 0) {
                inVideo = true;
                continue;
            }
            std::smatch m;
            if (inVideo && std::regex_match(l, m, line))
                read.push_back(m[1].matched ? SvdMeaning{std::stoi(m[1]), m[2].matched} : SvdMeaning{0, false});
            else if (l.rfind("    ", 0) != 0)
                inVideo = false;
        }
        std::vector<SvdMeaning> ours;
        for (const auto& db : dataBlocks)
            for (size_t i = 1; i < db.size(); ++i)
                if (db[i] != 128) {
                    SvdMeaning s = StandardSvd(db[i]);
                    if (CeaVicItem(s.vic) < 0)
                        s.vic = 0;  // a VIC the table has no row for reads as unknown
                    ours.push_back(s);
                }
        ASSERT_EQ(read.size(), ours.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].vic, ours[i].vic) << "svd " << i;
            EXPECT_EQ(read[i].native, ours[i].native) << "svd " << i;
        }
    }
}

TEST(CeaVics, EditsKeepTheNativeFlagWhereItExists)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        const char* field;
        int value;
        std::vector<uint8_t> after;
        const char* message;
    };
    const Case cases[] = {
        {"VIC 1-64 keeps native", {0x41, 0x90}, "Video mode", CeaVicItem(4), {0x41, 0x84}, nullptr},
        {"VIC above 64 drops native",
         {0x41, 0x90},
         "Video mode",
         CeaVicItem(97),
         {0x41, 0x61},
         "Native mode dropped - only VICs 1-64 can be marked native"},
        {"VIC 193 and up", {0x41, 0x10}, "Video mode", CeaVicItem(219), {0x41, 0xDB}, nullptr},
        {"native set", {0x41, 0x10}, "Native mode", 1, {0x41, 0x90}, nullptr},
        {"native cleared", {0x41, 0x90}, "Native mode", 0, {0x41, 0x10}, nullptr},
        {"no native above 64", {0x41, 0xDB}, "Native mode", 1, {0x41, 0xDB}, "Out of range - Possible range VIC 1-64"},
        {"not a list item",
         {0x41, 0x10},
         "Video mode",
         kCeaVicCount,
         {0x41, 0x10},
         "Out of range - Possible range 0-153"},
    };
    for (const Case& c : cases) {
        CeaHarness h;
        ASSERT_EQ(h.Add(MakeCea({c.block})), 0) << c.what;
        h.SetInt(kSvds + "/Short video desc 0/" + c.field, c.value);
        const auto bytes = h.Bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 6), c.after) << c.what;
        EXPECT_EQ(h.HasMessage(c.message ? c.message : ""), c.message != nullptr) << c.what;
        EXPECT_TRUE(ChecksumGood(bytes)) << c.what;
    }
}

TEST(CeaAudio, ExtendedFormatsAndTheirThirdByte)
{
    // Audio format 15, 8 channels, 32-48 kHz; byte 2 bits 2-0 = 101b.
    struct Case {
        int code;
        const char* name;
        std::vector<std::pair<const char*, const char*>> fields;
        const char* reserved;
        uint8_t byte0 = 0x7F;
    };
    const Case cases[] = {
        {0, "RESERVED", {}, "Bad"},
        {1, "HE-AAC", {}, "Bad"},
        {3, "MPEG Surround", {}, "Bad"},
        {4, "MPEG-4 HE AAC", {{"1024_TL frame length", "Yes"}, {"960_TL frame length", "No"}}, "Bad"},
        {5, "MPEG-4 HE AAC v2", {{"1024_TL frame length", "Yes"}, {"960_TL frame length", "No"}}, "Bad"},
        {6,
         "MPEG-4 AAC LC",
         {{"1024_TL frame length", "Yes"}, {"960_TL frame length", "No"}, {"22.2ch System H", "Yes"}},
         "Good"},
        {7, "DRA", {}, "Bad"},
        {8,
         "MPEG-4 HE AAC + MPEG Surround",
         {{"1024_TL frame length", "Yes"}, {"Explicitly signaled MPEG Surround data", "Yes"}},
         "Good"},
        {9, "RESERVED", {}, "Bad"},
        {10, "MPEG-4 AAC LC + MPEG Surround", {{"Explicitly signaled MPEG Surround data", "Yes"}}, "Good"},
        {11, "MPEG-H 3D Audio", {{"Low Complexity Profile", "Yes"}}, "Bad"},
        {12, "AC-4", {{"Audio format dependent value", "5"}}, "Good"},
        {13,
         "L-PCM 3D Audio",
         {{"24 bits per sample", "Yes"}, {"20 bits per sample", "No"}, {"16 bits per sample", "Yes"}},
         "Good"},
        // L-PCM 3D keeps channel count bits in bit 7 of bytes 0 and 1.
        {13, "L-PCM 3D Audio", {{"16 bits per sample", "Yes"}}, "Good", 0xFF},
        {14, "RESERVED", {}, "Bad"},
        {31, "RESERVED", {}, "Bad"},
    };
    for (const Case& c : cases) {
        CeaHarness h;
        const uint8_t b2 = static_cast<uint8_t>(c.code << 3 | 0x05);
        ASSERT_EQ(h.Add(MakeCea({{0x23, c.byte0, c.byte0 == 0xFF ? uint8_t{0x87} : uint8_t{0x07}, b2}})), 0);
        const std::string ext = kSad + "/Extended audio format";
        EXPECT_EQ(h.Text(ext), c.name) << c.code;
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(h.Text(ext + "/" + field), value) << c.code << " " << field;
        if (c.fields.empty())
            EXPECT_FALSE(h.Find(ext)->HasChildren()) << c.code;
        EXPECT_EQ(h.Text(kSad + "/Reserved bits"), c.reserved) << c.code;
    }

    // Choosing a format writes its code, keeps bits 2-0 and rebuilds the fields.
    CeaHarness h;
    ASSERT_EQ(h.Add(MakeCea({{0x23, 0x7F, 0x07, 0x0D}})), 0);
    const std::string ext = kSad + "/Extended audio format";
    h.SetInt(ext, 10);
    EXPECT_EQ(h.Bytes()[7], 12 << 3 | 0x05);
    EXPECT_EQ(h.Text(ext), "AC-4");
    EXPECT_EQ(h.Text(ext + "/Audio format dependent value"), "5");
    h.SetInt(ext, kCeaExtAudioCount);
    EXPECT_TRUE(h.HasMessage("Out of range - Possible range 0-11"));
    EXPECT_EQ(h.Bytes()[7], 12 << 3 | 0x05);
}

}  // namespace
