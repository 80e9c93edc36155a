// Every property id of every source kind through the protocol checks, from
// an expectation list written out independently of the descriptor rows.
#include "ExpectedProperties.h"
#include "device/connection/testing/FakeCaptureCard.h"

#include "device/connection/ConnectionFactory.h"
#include "device/connection/InputKinds.h"
#include "device/connection/PropertyIds.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace trv::dev {

using namespace expected_properties;

namespace {

class PropertyProtocol : public ::testing::TestWithParam<SourceKind> {
protected:
    void SetUp() override
    {
        const SourceKind kind = GetParam();
        device_ = std::make_unique<fakecard::Device>(InputCardCount(kind.inputType));
        auto& eeproms = device_->cards[0]->port.eeproms;
        eeproms[kind.inputType] = std::make_unique<fakecard::Eeprom>(4);
        connection_ = CreateConnection_TRV04(kind.inputType, kind.sourceType, device_.get());
        ASSERT_TRUE(connection_);
        ASSERT_EQ(connection_->Open(), 0);
    }

    std::unique_ptr<fakecard::Device> device_;
    std::unique_ptr<Connection_TRV> connection_;
};

std::string ParamName(const ::testing::TestParamInfo<SourceKind>& info)
{
    return KindName(info.param);
}

}  // namespace

TEST_P(PropertyProtocol, EveryIdAnswersAccessSizeAndBufferChecks)
{
    Connection_TRV& c = *connection_;
    WalkEveryId(
        GetParam(), [&](int id, int size, void* data) { return c.GetProperty(id, size, data); },
        [&](int id, int size, const void* data) { return c.SetProperty(id, size, data); });
}

TEST_P(PropertyProtocol, IdsOfNoTableOfTheKindAreUnknown)
{
    Connection_TRV& c = *connection_;
    WalkUnknownIds(
        GetParam(), [&](int id, int size, void* data) { return c.GetProperty(id, size, data); },
        [&](int id, int size, const void* data) { return c.SetProperty(id, size, data); });
}

TEST_P(PropertyProtocol, GroupsTheKindDoesNotServeAreRefused)
{
    Connection_TRV& c = *connection_;
    WalkUnservedGroups(
        GetParam(), [&](int group) { return c.UpdateGroup(group); }, [&](int group) { return c.CommitGroup(group); });
}

TEST_P(PropertyProtocol, ValuesOutsideTheAllowedSetAreRefused)
{
    Connection_TRV& c = *connection_;
    WalkRefusedValues(GetParam(), [&](int id, int size, const void* data) { return c.SetProperty(id, size, data); });
}

INSTANTIATE_TEST_SUITE_P(AllSources, PropertyProtocol, ::testing::ValuesIn(AllSourceKinds()), ParamName);

}  // namespace trv::dev
