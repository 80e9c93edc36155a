#pragma once
// The property ids each source kind answers, with access and size, written
// out independently of the descriptor rows the library uses.
#include "device/connection/InputKinds.h"
#include "device/connection/PropertyIds.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace trv::dev {

namespace expected_properties {

enum Access { RO, WO, RW, ACTION };

struct Expected {
    int id;
    Access access;
    int size;
};

inline void AddRange(std::vector<Expected>& list, int first, int last, Access access, int size = 4)
{
    for (int id = first; id <= last; ++id)
        list.push_back({id, access, size});
}

inline std::vector<Expected> ExpectedVideo(int inputType)
{
    std::vector<Expected> list = {{PROP_TIMER, RO, 4}};
    AddRange(list, 1, 4, RO);
    AddRange(list, 2000, 2019, RO);
    AddRange(list, 3000, 3003, RO);
    list.push_back({3100, WO, 4});
    list.push_back({3101, RW, 4});
    AddRange(list, 3102, 3105, WO);
    AddRange(list, 4100, 4103, WO);
    AddRange(list, 5000, 5004, RO);
    list.push_back({5100, ACTION, 0});
    AddRange(list, 5101, 5107, WO);
    AddRange(list, 10000, 10002, RO);
    AddRange(list, 12000, 12008, RO);
    list.push_back({12010, RO, 4});
    AddRange(list, 13000, 13002, RO);
    AddRange(list, 13003, 13006, RO, 8);
    AddRange(list, 13007, 13010, RO);
    AddRange(list, 13100, 13104, WO);
    list.push_back({13105, ACTION, 0});
    if (IsDigitalInput(inputType)) {
        list.push_back({6000, RO, 4});
        AddRange(list, 6200, 6203, RW, 128);
        list.insert(list.end(), {{8001, RO, 17}, {8002, RO, 29}, {8004, RO, 14}, {8005, RO, 32}});
    }
    if (IsTmdsInput(inputType))
        list.push_back({12009, RO, 4});
    if (IsLvdsInput(inputType)) {
        AddRange(list, 7101, 7103, WO);
        AddRange(list, 7105, 7106, WO);
        for (int lane = 0; lane < 5; ++lane)
            AddRange(list, 7110 + 10 * lane, 7116 + 10 * lane, WO);
    }
    if (IsLvdsArrayInput(inputType))
        list.push_back({7104, WO, 4});
    return list;
}

inline std::vector<Expected> ExpectedAudio()
{
    std::vector<Expected> list = {{PROP_TIMER, RO, 4}, {4, RO, 4}, {3000, RO, 4}, {3004, RO, 4}};
    AddRange(list, 3106, 3113, WO);
    list.insert(list.end(), {{8003, RO, 14}, {8007, RO, 5}});
    AddRange(list, 11000, 11003, RO);
    return list;
}

inline std::vector<Expected> ExpectedEventLog()
{
    return {{PROP_TIMER, RO, 4}, {4, RO, 4}, {3000, RO, 4}};
}

struct SourceKind {
    int inputType;
    int sourceType;
};

inline std::vector<SourceKind> AllSourceKinds()
{
    std::vector<SourceKind> kinds;
    for (int input : {INPUT_TYPE_DVI, INPUT_TYPE_DLVDS, INPUT_TYPE_DP, INPUT_TYPE_HDMI, INPUT_TYPE_QLVDS,
                      INPUT_TYPE_OLVDS, INPUT_TYPE_SLVDS, INPUT_TYPE_D2LVDS, INPUT_TYPE_Q2LVDS}) {
        kinds.push_back({input, SOURCE_TYPE_VIDEO});
        if (IsDigitalInput(input))
            kinds.push_back({input, SOURCE_TYPE_AUDIO});
        kinds.push_back({input, SOURCE_TYPE_EVENT_LOG});
    }
    return kinds;
}

inline std::vector<Expected> ExpectedFor(const SourceKind& kind)
{
    switch (kind.sourceType) {
        case SOURCE_TYPE_VIDEO:
            return ExpectedVideo(kind.inputType);
        case SOURCE_TYPE_AUDIO:
            return ExpectedAudio();
        default:
            return ExpectedEventLog();
    }
}

// A value each settable property accepts.
inline int ValidValue(int id)
{
    switch (id) {
        case PROP_LVDS_MAP_MODE:
            return LVDS_MAP_VESA_8;
        case PROP_LVDS_COLOR_DEPTH:
            return 8;
        default:
            return 1;
    }
}

// Served by the LVDS input connections, which drive the LVDS registers.
inline bool ActsOnLvdsRegisters(int id)
{
    return id == PROP_LVDS_SYNC_SOURCE || id == PROP_LVDS_CONTROL_BIT5 || id == PROP_LVDS_CONTROL_BIT6;
}

// Reads that need a running capture.
inline bool NeedsCapture(int id)
{
    return id == PROP_BUFFER_CAPACITY || id == PROP_BUFFER_FILL;
}

// "HDMI_Video" and the like.
inline std::string KindName(const SourceKind& kind)
{
    static const char* const inputs[] = {"DVI", "DLVDS", "DP", "HDMI", "QLVDS", "OLVDS", "SLVDS", "D2LVDS", "Q2LVDS"};
    static const char* const sources[] = {"Video", "Audio", "EventLog"};
    return std::string(inputs[kind.inputType]) + "_" + sources[kind.sourceType];
}

using Getter = std::function<int(int id, int size, void* buffer)>;
using Setter = std::function<int(int id, int size, const void* buffer)>;
using GroupCall = std::function<int(int group)>;

// Access, size query, short size and null buffer of every id the kind
// answers, then a get or set that passes them.
inline void WalkEveryId(const SourceKind& kind, const Getter& getProperty, const Setter& setProperty)
{
    for (const Expected& row : ExpectedFor(kind)) {
        SCOPED_TRACE(row.id);
        std::vector<uint8_t> buffer(std::max(row.size, 8) + 8, 0);
        const int four = ValidValue(row.id);
        std::memcpy(buffer.data(), &four, 4);
        switch (row.access) {
            case RO:
                EXPECT_EQ(setProperty(row.id, row.size, buffer.data()), ERR_READ_ONLY);
                EXPECT_EQ(setProperty(row.id, 0, nullptr), ERR_READ_ONLY);
                break;
            case WO:
            case ACTION:
                EXPECT_EQ(getProperty(row.id, row.size, buffer.data()), ERR_WRITE_ONLY);
                EXPECT_EQ(getProperty(row.id, 0, nullptr), ERR_WRITE_ONLY);
                break;
            case RW:
                break;
        }
        if (row.access == ACTION) {
            EXPECT_EQ(setProperty(row.id, 0, nullptr), 0);
            EXPECT_EQ(setProperty(row.id, 3, nullptr), 0);
            continue;
        }
        const bool get = row.access != WO;
        auto call = [&](int size, void* data) {
            return get ? getProperty(row.id, size, data) : setProperty(row.id, size, data);
        };
        EXPECT_EQ(call(0, nullptr), row.size);
        EXPECT_EQ(call(0, buffer.data()), row.size);
        EXPECT_EQ(call(row.size - 1, buffer.data()), ERR_INVALID_PARAMETER);
        EXPECT_EQ(call(-1, buffer.data()), ERR_INVALID_PARAMETER);
        EXPECT_EQ(call(row.size, nullptr), ERR_INVALID_PARAMETER);
        EXPECT_EQ(call(row.size + 4, nullptr), ERR_INVALID_PARAMETER);
        // EDID blocks 2 and 3 exist only on the larger EEPROM.
        const bool mayLackBlock = row.id == PROP_EDID_BLOCK_2 || row.id == PROP_EDID_BLOCK_3;
        auto passes = [&](int result, int expected) {
            return result == expected || (mayLackBlock && result == ERR_UNSUPPORTED_EDID_BLOCK);
        };
        if (get) {
            const int result = getProperty(row.id, row.size, buffer.data());
            EXPECT_PRED2(passes, result, NeedsCapture(row.id) ? ERR_CAPTURE_NOT_STARTED : 0);
        }
        if (row.access != RO && !ActsOnLvdsRegisters(row.id)) {
            EXPECT_PRED2(passes, setProperty(row.id, row.size + 4, buffer.data()), 0);
        }
    }
}

// Ids of other kinds and gaps between ids answer -21.
inline void WalkUnknownIds(const SourceKind& kind, const Getter& getProperty, const Setter& setProperty)
{
    const std::vector<Expected> known = ExpectedFor(kind);
    auto isKnown = [&](int id) {
        return std::any_of(known.begin(), known.end(), [id](const Expected& e) { return e.id == id; });
    };
    // Ids of every kind, plus gaps between them.
    std::vector<int> probes = {-1, 0, 6, 9999, 12011, 13011, 13106, 7100, 7107, 7117, 7157, 8000, 8006, 6204, 3114};
    for (const SourceKind& other : AllSourceKinds())
        for (const Expected& e : ExpectedFor(other))
            probes.push_back(e.id);
    int value = 1;
    for (int id : probes) {
        if (isKnown(id))
            continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(getProperty(id, 4, &value), ERR_INVALID_PROPERTY);
        EXPECT_EQ(setProperty(id, 4, &value), ERR_INVALID_PROPERTY);
        EXPECT_EQ(getProperty(id, 0, nullptr), ERR_INVALID_PROPERTY);
    }
}

// Group numbers the kind does not serve answer -20 both ways.
inline void WalkUnservedGroups(const SourceKind& kind, const GroupCall& update, const GroupCall& commit)
{
    std::vector<int> served;
    if (kind.sourceType == SOURCE_TYPE_VIDEO) {
        served = {2, 3, 5, 10, 12, 13};
        if (IsLvdsInput(kind.inputType))
            served.push_back(7);
    } else if (kind.sourceType == SOURCE_TYPE_AUDIO) {
        served = {3, 11};
    } else {
        served = {3};
    }
    for (int group = -1; group <= 100; ++group) {
        if (std::find(served.begin(), served.end(), group) != served.end())
            continue;
        if (group == 7 && IsLvdsInput(kind.inputType))
            continue;
        SCOPED_TRACE(group);
        EXPECT_EQ(update(group), ERR_INVALID_PROPERTY_GROUP);
        EXPECT_EQ(commit(group), ERR_INVALID_PROPERTY_GROUP);
    }
}

// Values outside a property's allowed set answer -2.
inline void WalkRefusedValues(const SourceKind& kind, const Setter& setProperty)
{
    struct Bad {
        int id;
        int value;
    };
    const Bad cases[] = {{3100, 7}, {3100, 0},  {3101, 2}, {3101, -1}, {3102, 0},  {3103, 0},  {4100, 2},  {4100, 0},
                         {4101, 0}, {4103, 2},  {5101, 2}, {13100, 3}, {13100, 0}, {13101, 0}, {13101, 3}, {7101, 2},
                         {7102, 7}, {7102, 41}, {7103, 9}, {7104, 2},  {7105, -1}, {7106, 2},  {3106, 2},  {3113, -1}};
    const std::vector<Expected> known = ExpectedFor(kind);
    for (const Bad& bad : cases) {
        if (std::none_of(known.begin(), known.end(), [&](const Expected& e) { return e.id == bad.id; }))
            continue;
        SCOPED_TRACE(bad.id);
        EXPECT_EQ(setProperty(bad.id, 4, &bad.value), ERR_INVALID_PARAMETER);
    }
}

}  // namespace expected_properties

}  // namespace trv::dev
