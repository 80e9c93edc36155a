#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/pci/DeviceRecord.h"

namespace trv::dev {

namespace {

// Builds 128 bytes of VPD: identifier string, then the read-only tag, then
// the optional serial and vendor keywords. The vendor data bytes are: one
// unread byte, clock flag, memory code, then a byte that must be 0 or '0'.
std::vector<uint8_t> Vpd(const std::string& id, const std::string& serial, const std::string& vendor, uint8_t byte1 = 0)
{
    std::vector<uint8_t> v = {0x82, byte1, uint8_t(id.size())};
    v.insert(v.end(), id.begin(), id.end());
    v.insert(v.end(), {0x90, 0x00, 0x20});
    if (!serial.empty()) {
        v.insert(v.end(), {'S', 'N', uint8_t(serial.size())});
        v.insert(v.end(), serial.begin(), serial.end());
    }
    if (!vendor.empty()) {
        v.insert(v.end(), {'V', '0', uint8_t(vendor.size())});
        v.insert(v.end(), vendor.begin(), vendor.end());
    }
    v.resize(128, 0);
    return v;
}

}  // namespace

TEST(Vpd, ParsesIdentityAndCapabilities)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> vpd;
        bool ok;
        const char* product;
        const char* serial;
        uint32_t memory;
        uint32_t clock;
    } cases[] = {
        {"full", Vpd("TRV-04 HDMI", "K0000101", "x150"), true, "TRV-04 HDMI", "K0000101", 4096, 165000000},
        {"identifier of 25 keeps 19", Vpd(std::string(25, 'A'), "S1", "x040"), true, "AAAAAAAAAAAAAAAAAAA", "S1", 2048,
         0},
        {"no serial, no vendor", Vpd("ID", "", ""), true, "ID", "", 256, 0},
        {"memory codes", Vpd("ID", "", "x020"), true, "ID", "", 512, 0},
        {"unknown memory code", Vpd("ID", "", "x090"), true, "ID", "", 256, 0},
        {"vendor fourth byte '1' fails", Vpd("ID", "", "x0311"), false, "", "", 0, 0},
        {"byte 1 not zero fails", Vpd("ID", "", "", 0x10), false, "", "", 0, 0},
        {"identifier past the end fails", Vpd(std::string(126, 'B'), "", ""), false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        VpdInfo info;
        ASSERT_EQ(ParseVpd(c.vpd.data(), &info), c.ok) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(info.productName, c.product) << c.what;
        EXPECT_EQ(info.serial, c.serial) << c.what;
        EXPECT_EQ(info.memorySize, c.memory) << c.what;
        EXPECT_EQ(info.maxPixelClock, c.clock) << c.what;
    }
}

TEST(Vpd, MarkersMustBeInPlace)
{
    auto v = Vpd("ID", "", "");
    v[0] = 0x83;
    VpdInfo info;
    EXPECT_FALSE(ParseVpd(v.data(), &info));
    v = Vpd("ID", "", "");
    v[5] = 0x91;  // read-only tag
    EXPECT_FALSE(ParseVpd(v.data(), &info));
}

TEST(DeviceRecord, RoundTripsAndAlwaysTerminatesText)
{
    DeviceRecord r;
    r.deviceType = 3;
    DeviceRecord::SetText(r.productName, "TRV-04");
    DeviceRecord::SetText(r.serial, "K000M101-and-far-too-long");
    r.fpgaVersion = 0x1234;
    r.firmwareVersion = -1;
    uint8_t bytes[DeviceRecord::kSize];
    r.Encode(bytes);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 313);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[29], 'M');  // the serial's fifth character
    DeviceRecord back = DeviceRecord::Decode(bytes);
    EXPECT_STREQ(back.productName.data(), "TRV-04");
    EXPECT_STREQ(back.serial.data(), "K000M101-and-far-to");
    EXPECT_EQ(back.fpgaVersion, 0x1234);
    EXPECT_EQ(back.firmwareVersion, -1);

    std::fill(bytes, bytes + sizeof bytes, 'Z');
    back = DeviceRecord::Decode(bytes);
    EXPECT_EQ(std::string(back.deviceName.data()).size(), 259u);
}

}  // namespace trv::dev
