#include "updater/app/CommandLine.h"
#include "updater/common/LastErrorText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace trv::upd;

namespace {

struct Parsed {
    bool accepted;
    UpdaterOptions options;
    std::string text;
};

Parsed Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "/opt/TRVFwUpd32");
    Parsed p;
    p.accepted = ParseCommandLine(static_cast<int>(args.size()), args.data(), p.options);
    p.text = LastErrorText();
    return p;
}

}  // namespace

TEST(CommandLine, UsageErrors)
{
    struct Case {
        const char* name;
        std::vector<const char*> args;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"none", {}, "Missing arguments (31), "},
        {"one argument", {"-bus"}, "Missing arguments (31), "},
        {"no -dtid", {"-bus", "1", "-slot", "2", "-func", "0", "-f", "a.vxf"}, "Missing arguments (4), "},
        {"-v with -f and -dtid only", {"-v", "-f", "a.vxf", "-dtid", "3"}, "Missing arguments (24), "},
        {"unsupported", {"-bus", "1", "-Port", "2"}, "Unsupported Option '-port', "},
        {"duplicate with missing", {"-bus", "2", "-bus", "3", "-slot", "1"}, "Duplicate -bus argument, "},
        {"duplicate -f", {"-f", "a", "-F", "b"}, "Duplicate -f argument, "},
        {"value missing", {"-bus", "1", "-slot"}, "Parameter(s) missing, "},
        {"trailing -bus after a full line",
         {"-bus", "1", "-slot", "2", "-func", "0", "-f", "a.vxf", "-dtid", "3", "-bus"},
         "Parameter(s) missing, "},
        {"trailing -f after a full line",
         {"-bus", "1", "-slot", "2", "-func", "0", "-f", "a.vxf", "-dtid", "3", "-f"},
         "Parameter(s) missing, "},
        {"bad dtid and missing",
         {"-dtid", "9", "-bus", "1"},
         "Supported device types are TRV-04 DP (3), TRV-04 LVDS (4), TRV-04 KSTO (5)\r\n"},
        {"bus not a number",
         {"-bus", "x1", "-slot", "2", "-func", "0", "-f", "a.vxf", "-dtid", "3"},
         "Invalid -bus argument 'x1', "},
        {"func not a number",
         {"-bus", "1", "-slot", "2", "-func", "", "-f", "a.vxf", "-dtid", "3"},
         "Invalid -func argument '', "},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.args);
        EXPECT_FALSE(p.accepted) << c.name;
        EXPECT_EQ(p.text, c.text) << c.name;
    }
}

TEST(CommandLine, AcceptedLines)
{
    Parsed p = Parse({"-BUS", "5", "-Slot", "6", "-FUNC", "1", "-f", "/x/Fw.vxf", "-DTID", "4"});
    ASSERT_TRUE(p.accepted);
    EXPECT_EQ(p.options.bus, 5);
    EXPECT_EQ(p.options.slot, 6);
    EXPECT_EQ(p.options.function, 1);
    EXPECT_EQ(p.options.packagePath, "/x/Fw.vxf");
    EXPECT_EQ(p.options.devTypeId, 4);
    EXPECT_EQ(p.options.progressHandle, 0);
    EXPECT_FALSE(p.options.versionOnly);

    // A trailing -hb without value leaves a text that is never shown.
    p = Parse({"-bus", "1", "-slot", "2", "-func", "0", "-f", "a.vxf", "-dtid", "3", "-hb"});
    EXPECT_TRUE(p.accepted);
    EXPECT_EQ(p.text, "Parameter(s) missing, ");

    // A later duplicate after every required option: the first value stays.
    p = Parse({"-bus", "2", "-slot", "2", "-func", "0", "-f", "a.vxf", "-dtid", "3", "-bus", "3"});
    EXPECT_TRUE(p.accepted);
    EXPECT_EQ(p.options.bus, 2);

    // -v stands in for -bus; -hb may repeat, the last wins; a value that
    // looks like an option is still a value.
    p = Parse({"-v", "-f", "-dtid", "-slot", "1", "-func", "2", "-dtid", "5", "-hb", "7", "-hb", "9"});
    ASSERT_TRUE(p.accepted);
    EXPECT_TRUE(p.options.versionOnly);
    EXPECT_EQ(p.options.packagePath, "-dtid");
    EXPECT_EQ(p.options.devTypeId, 5);
    EXPECT_EQ(p.options.progressHandle, 9);

    // A device type outside 3 to 5 is reported but does not stop the run.
    p = Parse({"-bus", "1", "-slot", "2", "-func", "0", "-f", "a.vxf", "-dtid", "7"});
    EXPECT_TRUE(p.accepted);
    EXPECT_EQ(p.options.devTypeId, 7);
}
