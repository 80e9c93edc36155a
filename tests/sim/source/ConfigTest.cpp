/*
 * The bench's JSON loader is checked here for two things. A bad source entry must fail with a
 * ConfigError whose message starts with the path of the field at fault. The cards of one array
 * must be ordered master first, then slaves by serial, all sharing the master's source. Each test
 * builds its bench in its own temporary state directory.
 */
#include <gtest/gtest.h>

#include "sim/core/Bench.h"
#include "sim/source/CardCapture.h"
#include "tests/sim/core/SimTestSupport.h"

namespace {

// Returns the ConfigError's message, or an empty string when the bench builds; any other exception
// passes on to the test.
std::string ErrorOf(const std::string& json, const std::string& stateDir)
{
    sim::BenchOptions options;
    options.stateDir = stateDir;
    try {
        sim::Bench::fromJson(json, options);
    } catch (const sim::ConfigError& e) {
        return e.what();
    }
    return "";
}

TEST(SourceConfig, BadEntriesNameTheirField)
{
    simtest::TempStateDir dir;
    // Each case's text is a prefix the error must start with; some carry the explanation after the
    // colon, such as the allowed values or the inputs the card has.
    struct Case {
        const char* inputs;
        const char* field;
    } cases[] = {
        {R"({ "hdmi": { "pattern": "stripes" } })", "cards[0].inputs.hdmi.pattern: expected one of bars, ramp"},
        {R"({ "hdmi": { "color": 3 } })", "cards[0].inputs.hdmi.color"},
        {R"({ "dvi": { "depth": 9 } })", "cards[0].inputs.dvi.depth"},
        {R"({ "hdmi": { "mode": "1x1p1" } })", "cards[0].inputs.hdmi.mode"},
        {R"({ "sdi": {} })", "cards[0].inputs.sdi: the card has no such input (expected hdmi, dvi)"},
        {R"({ "hdmi": { "audioChannels": 9 } })", "cards[0].inputs.hdmi.audioChannels"},
        {R"({ "hdmi": { "events": [ { "code": 68 } ] } })", "cards[0].inputs.hdmi.events[0].code"},
        {R"({ "hdmi": { "events": [ { "data": [1, 300] } ] } })", "cards[0].inputs.hdmi.events[0].data[1]"},
        {R"({ "hdmi": { "faults": [ { "at": 5 } ] } })", "cards[0].inputs.hdmi.faults[0].kind: missing"},
        {R"({ "hdmi": { "faults": [ { "kind": "sizeChange" } ] } })", "cards[0].inputs.hdmi.faults[0].mode: missing"},
        {R"({ "hdmi": { "faults": [ { "kind": "melt" } ] } })", "cards[0].inputs.hdmi.faults[0].kind: expected one of"},
        {R"({ "hdmi": { "split": "thirds" } })", "cards[0].inputs.hdmi.split"},
    };
    for (const Case& c : cases) {
        const std::string json =
            std::string(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": )") + c.inputs +
            " } ] }";
        const std::string error = ErrorOf(json, dir.path());
        // rfind at position 0 matches only at the start, so the message must begin with the field
        // path.
        EXPECT_EQ(error.rfind(c.field, 0), 0u) << c.inputs << " gave \"" << error << "\"";
    }
    // The LVDS depth case uses find, so its path may stand anywhere in the message.
    EXPECT_NE(
        ErrorOf(R"({ "cards": [ { "model": "lvds", "serial": "L001F0101", "inputs": { "lvds": { "depth": 12 } } } ] })",
                dir.path())
            .find("cards[0].inputs.lvds.depth"),
        std::string::npos);
}

TEST(SourceConfig, ArrayCardsShareTheMastersSourceInLibraryOrder)
{
    simtest::TempStateDir dir;
    sim::BenchOptions options;
    options.stateDir = dir.path();
    // Listed out of order: the master, then the slaves by serial.
    auto bench = sim::Bench::fromJson(R"({ "cards": [
        { "model": "lvds", "serial": "L001S0303", "array": "A" },
        { "model": "lvds", "serial": "L001M0301", "array": "A",
          "inputs": { "lvds": { "mode": "1920x1200p60", "split": "pairs" } } },
        { "model": "lvds", "serial": "l001s0302", "array": "A" },
        { "model": "lvds", "serial": "L001S0304", "array": "A" } ] })",
                                      options);
    // By listed card: S0303 is 2, the master 0, the lower-case s0302 1 and S0304 3, so the serial
    // order ignores case.
    const int expectedPosition[] = {2, 0, 1, 3};
    for (int i = 0; i < 4; ++i) {
        sim::CardCapture* capture = sim::CaptureOf(bench->card(i));
        ASSERT_NE(capture, nullptr);
        EXPECT_EQ(capture->position(), expectedPosition[i]);
        EXPECT_EQ(capture->cards(), 4);
        // Address equality: every card uses the master card's source object.
        EXPECT_EQ(&capture->activeSource(), &sim::CaptureOf(bench->card(1))->activeSource());
        // Each card measures its quarter of the line.
        EXPECT_EQ(bench->card(i).signal().hEnd - bench->card(i).signal().hStart + 1, 480);
    }
    // The pairs split is given only on the master's input, yet it is read back through card 0, a
    // slave.
    EXPECT_EQ(sim::CaptureOf(bench->card(0))->activeSource().settings().split, sim::ArraySplit::Pairs);
}

}  // namespace
