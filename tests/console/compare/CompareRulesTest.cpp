// The frame-compare tab's rules without a window: presets, the key filter,
// mask validity and values, and what Start depends on.
#include <gtest/gtest.h>

#include "console/mainform/CompareRules.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace {

using namespace trv::console;

TEST(CompareRulesTest, PresetsFillTheFieldsAndCustomKeepsThem)
{
    const char* const expected[] = {"111111000000", "111111110000", "111111111100", "111111111111"};
    for (int item = 0; item < 4; ++item) {
        ASSERT_NE(MaskPresetText(item), nullptr) << item;
        EXPECT_STREQ(MaskPresetText(item), expected[item]) << item;
        EXPECT_TRUE(IsValidMask(MaskPresetText(item)));
    }
    EXPECT_EQ(MaskPresetText(kCustomMaskItem), nullptr);
    EXPECT_EQ(MaskPresetText(-1), nullptr);
    EXPECT_EQ(MaskPresetText(5), nullptr);
    EXPECT_STREQ(kMaskPresetItems[kCustomMaskItem], "<Custom...>");
}

TEST(CompareRulesTest, KeyFilterKeepsBinaryDigitsAndControlCharacters)
{
    struct Case {
        char16_t key;
        bool kept;
    };
    const Case cases[] = {{u'0', true}, {u'1', true}, {u'2', false}, {u'a', false}, {u' ', false}, {u'\b', true},
                          {0x16, true}, {0x03, true}, {27, true},    {28, false},   {0x7F, false}, {u'\u0661', false}};
    for (const Case& c : cases)
        EXPECT_EQ(KeepBinaryKey(c.key), c.kept) << static_cast<int>(c.key);
}

TEST(CompareRulesTest, OnlyTwelveBinaryDigitsMakeAMask)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"111111110000", true},
        {"000000000000", true},
        {"11111111000", false},
        {"1111111100000", false},
        {"", false},
        {"1111 1111 00", false},
        {"1111 1111 0000", false},
        {"11111111000x", false},
        {"\t11111110000", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidMask(c.text), c.valid) << '"' << c.text << '"';
}

TEST(CompareRulesTest, MasksReadMostSignificantFirstAndReachTheEngineShifted)
{
    EXPECT_EQ(ParseBinaryMask("111111110000"), 0xFF0);
    EXPECT_EQ(EngineComponentMask("111111110000"), 0xFF00);
    EXPECT_EQ(EngineComponentMask("111111111111"), 0xFFF0);
    EXPECT_EQ(EngineComponentMask("000000000001"), 0x0010);
    EXPECT_EQ(EngineComponentMask("100000000000"), 0x8000);
    EXPECT_EQ(ParseBinaryMask("1x0 1"), 0b101);
    EXPECT_EQ(ParseBinaryMask(""), 0);
}

TEST(CompareRulesTest, StartAndItsReasonFollowTheFirstRuleThatFails)
{
    auto ready = [] {
        CompareStartInputs in;
        in.referenceMode = true;
        in.referenceSelected = true;
        in.deviceSelected = true;
        in.deviceType = DEVICE_TYPE_HDMI_DVI;
        return in;
    };
    const char* const kNoSignal = "No Signal: Cannot start compare.";
    const char* const kNoReference = "No reference frame selected: Cannot start compare.";
    const char* const kFourCards = "OLVDS 'Compare to Reference' requires 'Pixel Analysis'";
    const char* const kRed = "Red bit-mask value is invalid: Cannot start compare.";
    const char* const kGreen = "Green bit-mask value is invalid: Cannot start compare.";
    const char* const kBlue = "Blue bit-mask value is invalid: Cannot start compare.";
    struct Case {
        const char* what;
        void (*change)(CompareStartInputs&);
        bool start;
        const char* message;  // nullptr: the label keeps its text
    };
    const Case cases[] = {
        {"all set", [](CompareStartInputs&) {}, true, ""},
        {"previous frame needs no reference",
         [](CompareStartInputs& in) {
             in.referenceMode = false;
             in.referenceSelected = false;
         },
         true, ""},
        {"no signal goes first",
         [](CompareStartInputs& in) {
             in.noSignal = true;
             in.referenceSelected = false;
             in.masksValid[0] = false;
         },
         false, kNoSignal},
        {"no reference", [](CompareStartInputs& in) { in.referenceSelected = false; }, false, kNoReference},
        {"no reference before a bad mask",
         [](CompareStartInputs& in) {
             in.referenceSelected = false;
             in.masksValid[2] = false;
         },
         false, kNoReference},
        {"red", [](CompareStartInputs& in) { in.masksValid[0] = false; }, false, kRed},
        {"green", [](CompareStartInputs& in) { in.masksValid[1] = false; }, false, kGreen},
        {"blue", [](CompareStartInputs& in) { in.masksValid[2] = false; }, false, kBlue},
        {"red named before blue",
         [](CompareStartInputs& in) {
             in.masksValid[0] = false;
             in.masksValid[2] = false;
         },
         false, kRed},
        {"four cards to a reference without pixel compare",
         [](CompareStartInputs& in) { in.deviceType = CARD_TYPE_LVDS_ARRAY4; }, false, kFourCards},
        {"four cards, rule named before a bad mask",
         [](CompareStartInputs& in) {
             in.deviceType = CARD_TYPE_LVDS_ARRAY4;
             in.masksValid[0] = false;
         },
         false, kFourCards},
        {"four cards with pixel compare",
         [](CompareStartInputs& in) {
             in.deviceType = CARD_TYPE_LVDS_ARRAY4;
             in.pixelCompare = true;
         },
         true, ""},
        {"four cards to the previous frame",
         [](CompareStartInputs& in) {
             in.deviceType = CARD_TYPE_LVDS_ARRAY4;
             in.referenceMode = false;
         },
         true, ""},
        {"two cards need no pixel compare", [](CompareStartInputs& in) { in.deviceType = CARD_TYPE_LVDS_ARRAY2; }, true,
         ""},
        {"no device", [](CompareStartInputs& in) { in.deviceSelected = false; }, false, kFourCards},
        {"comparing keeps the label", [](CompareStartInputs& in) { in.comparing = true; }, false, nullptr},
        {"comparing on four cards keeps the label",
         [](CompareStartInputs& in) {
             in.comparing = true;
             in.deviceType = CARD_TYPE_LVDS_ARRAY4;
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        CompareStartInputs in = ready();
        c.change(in);
        const CompareStartVerdict v = JudgeCompareStart(in);
        EXPECT_EQ(v.startEnabled, c.start) << c.what;
        if (c.message) {
            ASSERT_TRUE(v.message.has_value()) << c.what;
            EXPECT_EQ(*v.message, c.message) << c.what;
        } else {
            EXPECT_FALSE(v.message.has_value()) << c.what;
        }
    }
}

}  // namespace
