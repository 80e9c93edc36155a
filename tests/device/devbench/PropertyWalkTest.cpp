// Every property id of every source kind through the exported API, on model
// cards: the protocol checks hold in front of the real registers as well.
#include <gtest/gtest.h>

#include "tests/device/cards/CardTestSupport.h"
#include "tests/device/devbench/PrivateNamespace.h"
#include "tests/device/connection/ExpectedProperties.h"
#include "trvapi32.h"

namespace trv::dev {

using namespace expected_properties;

namespace {

class PropertyWalk : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        cardtest::BenchFixture::SetUp();
        devbench::UsePrivateIpcNamespace();
    }
    void TearDown() override
    {
        TRVAPI_Uninitialize();
        cardtest::BenchFixture::TearDown();
    }
    // Walks every source of every API card; the input kinds seen.
    std::vector<int> WalkAll()
    {
        std::vector<int> inputs;
        int cardType = 0;
        for (int card = 0; TRVAPI_Device_Enum(card, &cardType) == 0; ++card) {
            int inputType = 0;
            for (int input = 0; TRVAPI_Device_EnumInputs(card, input, &inputType) == 0; ++input) {
                inputs.push_back(inputType);
                int sourceType = 0;
                for (int source = 0; TRVAPI_Device_EnumSources(card, input, source, &sourceType) == 0; ++source) {
                    SCOPED_TRACE(KindName({inputType, sourceType}));
                    void* handle = nullptr;
                    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(card, input, source, &handle), 1);
                    if (!handle)
                        continue;
                    const Getter get = [&](int id, int size, void* data) {
                        return TRVAPI_Property_Get(handle, id, size, data);
                    };
                    const Setter set = [&](int id, int size, const void* data) {
                        return TRVAPI_Property_Set(handle, id, size, data);
                    };
                    WalkEveryId({inputType, sourceType}, get, set);
                    WalkUnknownIds({inputType, sourceType}, get, set);
                    WalkRefusedValues({inputType, sourceType}, set);
                    WalkUnservedGroups(
                        {inputType, sourceType}, [&](int group) { return TRVAPI_Property_Update(handle, group); },
                        [&](int group) { return TRVAPI_Property_Commit(handle, group); });
                    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&handle), 0);
                }
            }
        }
        return inputs;
    }
};

}  // namespace

TEST_F(PropertyWalk, DefaultBench)
{
    UseBench("");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    EXPECT_EQ(WalkAll().size(), 7u);
}

TEST_F(PropertyWalk, ArrayOfFourLvdsCards)
{
    UseBench(R"({"cards": [{"model": "lvds", "serial": "L001M0301", "array": "A"},
                           {"model": "lvds", "serial": "L001S0302", "array": "A"},
                           {"model": "lvds", "serial": "L001S0303", "array": "A"},
                           {"model": "lvds", "serial": "L001S0304", "array": "A"}]})");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    EXPECT_EQ(WalkAll(), (std::vector<int>{INPUT_TYPE_OLVDS, INPUT_TYPE_Q2LVDS, INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS}));
}

}  // namespace trv::dev
