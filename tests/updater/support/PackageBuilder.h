#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace trv::upd::test {

// Builds firmware packages for tests: correct sums unless a block asks for a
// damaged one.
struct PackageBlock {
    std::uint32_t devTypeId = 3;
    std::uint32_t blockType = 1;
    std::uint16_t build = 0;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::vector<std::uint8_t> payload;
    bool badHeaderSum = false;
    bool badPayloadSum = false;
    // When set, the header claims this payload size instead of the real one.
    bool overrideSize = false;
    std::uint32_t claimedSize = 0;
};

std::vector<std::uint8_t> BuildPackage(const std::vector<PackageBlock>& blocks);
std::vector<std::uint8_t> BytesOf(const std::string& text);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Writes a package for the DisplayPort card to path: its chain description,
// an 8000-byte bitstream and the given STAPL program. Returns path.
std::string WriteDisplayPortPackage(const std::string& path, const std::string& program);
// A private folder for one test's files, under TRV_SIM_STATE_DIR or /tmp.
std::string TestDir(const std::string& name);

}  // namespace trv::upd::test
