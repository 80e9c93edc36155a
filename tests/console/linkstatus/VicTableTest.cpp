// The table of known timings, checked row by row against itself, against
// the blanking arithmetic and against the outside edid-decode tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/linkstatus/VicTable.h"

namespace {

using trv::console::kVicNames;
using trv::console::kVicTimings;
using trv::console::LookupVic;
using trv::console::VicName;
using trv::console::VicTiming;

// Rows for the other field lengths the standard allows for 240p and 288p:
// the timing of the name's main row with one or two lines more or fewer.
const std::set<size_t> kOtherFieldLengthRows = {15, 16, 21, 45, 46, 50};

std::vector<int> VicsOfName(const std::string& name)
{
    std::vector<int> vics;
    std::string list = name.substr(6, name.size() - 8);  // "(VIC: " ... ") "
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        vics.push_back(std::stoi(item));
    return vics;
}

// One timing as edid-decode prints it for "--vic N".
struct OutsideTiming {
    int hActive = 0, vActive = 0;
    bool interlaced = false;
    double rate = 0, pixelClock = 0;
    int hFront = 0, hSync = 0, hBack = 0;
    char hPol = '?';
    int vFront = 0, vSync = 0, vBack = 0;
    char vPol = '?';
    bool halfLine = false;  // the fields differ by half a line
};

constexpr const char* kEdidDecode = "/usr/bin/edid-decode";

bool ReadOutside(int vic, OutsideTiming& t)
{
    // The command holds a number we formatted and a fixed path only.
    const std::string command = std::string(kEdidDecode) + " --vic " + std::to_string(vic);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string out;
    char buffer[1024];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);

    std::stringstream lines(out);
    std::string head, hLine, vLine;
    std::getline(lines, head);
    std::getline(lines, hLine);
    std::getline(lines, vLine);
    char scan = ' ';
    int number = 0;
    if (std::sscanf(head.c_str(), " VIC %d: %dx%d%c %lf", &number, &t.hActive, &t.vActive, &scan, &t.rate) != 5 ||
        number != vic)
        return false;
    t.interlaced = scan == 'i';
    const size_t mhzAt = head.rfind(" MHz");
    if (mhzAt == std::string::npos)
        return false;
    const size_t clockAt = head.rfind(' ', mhzAt - 1) + 1;
    t.pixelClock = std::stod(head.substr(clockAt, mhzAt - clockAt));
    if (std::sscanf(hLine.c_str(), " Hfront %d Hsync %d Hback %d Hpol %c", &t.hFront, &t.hSync, &t.hBack, &t.hPol) !=
            4 ||
        std::sscanf(vLine.c_str(), " Vfront %d Vsync %d Vback %d Vpol %c", &t.vFront, &t.vSync, &t.vBack, &t.vPol) != 4)
        return false;
    t.halfLine = vLine.find("+0.5") != std::string::npos;
    return true;
}

double Relative(double a, double b)
{
    return std::fabs(a - b) / b;
}

}  // namespace

TEST(VicTable, EveryRowMatchesItself)
{
    for (size_t i = 0; i < kVicTimings.size(); ++i) {
        const VicTiming& row = kVicTimings[i];
        EXPECT_EQ(LookupVic(row), VicName(row.nameIndex)) << "row " << i;
        EXPECT_LE(LookupVic(row).size(), 13u);
    }
}

TEST(VicTable, OnePercentOffInClockOrRateMatchesNoRow)
{
    for (size_t i = 0; i < kVicTimings.size(); ++i) {
        VicTiming m = kVicTimings[i];
        const double clock = m.pixelClock;
        for (double factor : {0.01, -0.01}) {
            m.pixelClock = clock + clock * factor;
            EXPECT_EQ(LookupVic(m), "(VIC: NONE) ") << "row " << i << " clock " << m.pixelClock;
        }
        m.pixelClock = clock * 1.0099;
        EXPECT_EQ(LookupVic(m), VicName(m.nameIndex)) << "row " << i;
        m.pixelClock = clock;
        const double rate = m.frameRate;
        m.frameRate = rate - rate * 0.01;
        EXPECT_EQ(LookupVic(m), "(VIC: NONE) ") << "row " << i << " rate " << m.frameRate;
    }
}

TEST(VicTable, AnyOtherDifferenceMatchesNoRow)
{
    VicTiming m = kVicTimings[38];  // 1920 x 1080p 60 Hz
    ASSERT_EQ(LookupVic(m), "(VIC: 16) ");
    m.pixelClock = 147.0;
    EXPECT_EQ(LookupVic(m), "(VIC: NONE) ");
    int VicTiming::*fields[] = {&VicTiming::hActive,    &VicTiming::vActive,     &VicTiming::hTotal,
                                &VicTiming::vTotal,     &VicTiming::hFrontPorch, &VicTiming::hSyncWidth,
                                &VicTiming::hBackPorch, &VicTiming::vFrontPorch, &VicTiming::vSyncWidth,
                                &VicTiming::vBackPorch};
    for (auto field : fields) {
        m = kVicTimings[38];
        m.*field += 1;
        EXPECT_EQ(LookupVic(m), "(VIC: NONE) ");
    }
    for (auto flag : {&VicTiming::interlaced, &VicTiming::hSyncPositive, &VicTiming::vSyncPositive}) {
        m = kVicTimings[38];
        m.*flag ^= 1;
        EXPECT_EQ(LookupVic(m), "(VIC: NONE) ");
    }
}

TEST(VicTable, NameIndexesOutsideTheListGiveTheErrorName)
{
    EXPECT_EQ(VicName(0), "(VIC: NONE) ");
    EXPECT_EQ(VicName(42), "(VIC: 35,36) ");
    EXPECT_EQ(VicName(43), "(VIC: ERROR) ");
    EXPECT_EQ(VicName(-1), "(VIC: ERROR) ");
    for (const char* name : kVicNames)
        EXPECT_LE(std::string(name).size(), 13u);
}

TEST(VicTable, ActivePorchesAndSyncAddUpToTheTotalOnEveryRow)
{
    for (size_t i = 0; i < kVicTimings.size(); ++i) {
        const VicTiming& r = kVicTimings[i];
        EXPECT_EQ(r.hActive + r.hFrontPorch + r.hSyncWidth + r.hBackPorch, r.hTotal) << "row " << i;
        // Vertical values of an interlaced row are per field; its total is the frame's.
        const int field = (r.interlaced ? r.vActive / 2 : r.vActive) + r.vFrontPorch + r.vSyncWidth + r.vBackPorch;
        // An interlaced frame may have one line more than its two fields.
        EXPECT_NEAR(r.interlaced ? 2 * field : field, r.vTotal, r.interlaced ? 1 : 0) << "row " << i;
        EXPECT_NEAR(r.pixelClock * 1e6 / (double(r.hTotal) * r.vTotal) * (r.interlaced ? 2 : 1), r.frameRate,
                    r.frameRate * 0.001)
            << "row " << i;
    }
}

TEST(VicTable, EveryRowAgreesWithEdidDecodeForEachVicOfItsName)
{
    if (access(kEdidDecode, X_OK) != 0)
        GTEST_SKIP() << "edid-decode is not installed";
    for (size_t i = 0; i < kVicTimings.size(); ++i) {
        const VicTiming& r = kVicTimings[i];
        for (int vic : VicsOfName(VicName(r.nameIndex))) {
            SCOPED_TRACE("row " + std::to_string(i) + ", VIC " + std::to_string(vic));
            static std::map<int, OutsideTiming> read;
            if (!read.count(vic))
                ASSERT_TRUE(ReadOutside(vic, read[vic]));
            const OutsideTiming& t = read[vic];
            EXPECT_EQ(r.hActive, t.hActive);
            EXPECT_EQ(r.interlaced != 0, t.interlaced);
            EXPECT_EQ(r.hFrontPorch, t.hFront);
            EXPECT_EQ(r.hSyncWidth, t.hSync);
            EXPECT_EQ(r.hBackPorch, t.hBack);
            EXPECT_EQ(r.hSyncPositive ? 'P' : 'N', t.hPol);
            EXPECT_EQ(r.vSyncPositive ? 'P' : 'N', t.vPol);
            EXPECT_LT(Relative(r.pixelClock, t.pixelClock), 1e-4);
            EXPECT_EQ(r.vActive, t.vActive);
            EXPECT_EQ(r.vSyncWidth, t.vSync);
            if (kOtherFieldLengthRows.count(i)) {
                // Within the lookup's tolerance of the main row's rate.
                EXPECT_LT(Relative(r.frameRate, t.rate), 0.01);
                EXPECT_NE(r.vFrontPorch, t.vFront);
                continue;
            }
            EXPECT_LT(Relative(r.frameRate, t.rate), 1e-4);
            EXPECT_EQ(r.vFrontPorch, t.vFront);
            EXPECT_EQ(r.vBackPorch, t.vBack);
            const int field = (t.interlaced ? t.vActive / 2 : t.vActive) + t.vFront + t.vSync + t.vBack;
            EXPECT_EQ(r.vTotal, t.interlaced ? 2 * field + (t.halfLine ? 1 : 0) : field);
        }
    }
}
