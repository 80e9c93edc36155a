#pragma once
#include "edid/api/ECPrimary.h"
#include "edid/core/ECEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A codec without window holding base blocks, driven the way the codec
// window drives it: snapshot, Set, then the rethink for entries that ask.
class BlockFixture : public ::testing::Test {
public:
    static constexpr const char* kDescriptors = ":/0/Version/18-Byte data blocks/";

protected:
    void SetUp() override { EC_SetOwner(codec.Handle(), this, &BlockFixture::Owner); }

    static std::vector<uint8_t> Base(uint8_t major = 1, uint8_t minor = 3)
    {
        std::vector<uint8_t> b(128, 0);
        const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(b.data(), header, 8);
        b[8] = 0x04;
        b[9] = 0x43;
        b[18] = major;
        b[19] = minor;
        b[23] = 0x78;
        for (int i = 38; i < 54; ++i)
            b[static_cast<size_t>(i)] = 0x01;
        for (int d : {72, 90, 108}) {
            b[static_cast<size_t>(d + 3)] = 0x10;  // dummy descriptors
        }
        Fix(b);
        return b;
    }
    static void Fix(std::vector<uint8_t>& b)
    {
        unsigned sum = 0;
        for (int i = 0; i < 127; ++i)
            sum += b[static_cast<size_t>(i)];
        b[127] = static_cast<uint8_t>(0u - sum);
    }
    // A base block with the 18 bytes as its first descriptor.
    static std::vector<uint8_t> WithDescriptor(const std::vector<uint8_t>& d, uint8_t minor = 3)
    {
        std::vector<uint8_t> b = Base(1, minor);
        std::memcpy(b.data() + 54, d.data(), 18);
        Fix(b);
        return b;
    }

    int Load(const std::vector<uint8_t>& b)
    {
        const int i = codec.AddBlock(b.data(), static_cast<int>(b.size()));
        return i;
    }
    ECEntry* Field(const std::string& path)
    {
        ECEntry* e = codec.GetCollection().GetRoot()->FindByPath(path);
        EXPECT_NE(e, nullptr) << path;
        return e;
    }
    bool Has(const std::string& path) { return codec.GetCollection().GetRoot()->FindByPath(path) != nullptr; }
    std::string Text(const std::string& path)
    {
        ECEntry* e = Field(path);
        return e ? e->GetKindText() : std::string();
    }
    void Set(const std::string& path, const ECVariant& value)
    {
        ECEntry* e = Field(path);
        if (!e)
            return;
        codec.GetCollection().SnapshotBlocks();
        e->SetValue(value);
        if (e->GetFlags() & ECT_RETHINK_ON_SET)
            CallRethinkFunction(e);
    }
    void SetInt(const std::string& path, int v) { Set(path, ECVariant::OfInt(v)); }
    void SetText(const std::string& path, const std::string& v) { Set(path, ECVariant::OfText(v)); }
    void SetReal(const std::string& path, double v) { Set(path, ECVariant::OfReal(v)); }
    uint8_t* Bytes(int block = 0) { return codec.GetCollection().GetBlock(block)->GetBytes(); }
    bool ChecksumGood(int block = 0)
    {
        unsigned sum = 0;
        for (int i = 0; i < 128; ++i)
            sum += Bytes(block)[i];
        return sum % 256 == 0;
    }
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> m;
        m.swap(messages);
        return m;
    }

    static void Owner(void* self, int, int, const char* text)
    {
        static_cast<BlockFixture*>(self)->messages.push_back(text ? text : "");
    }

    ECPrimary codec{0};
    std::vector<std::string> messages;
};
