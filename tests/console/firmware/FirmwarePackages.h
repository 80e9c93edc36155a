#pragma once
// Firmware packages for the dialog's tests, written into a folder of the test's own.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/updater/support/PackageBuilder.h"
#include "updater/vxf/VxfFormat.h"

namespace fwtest {

using trv::upd::test::PackageBlock;

// The version word 2.0.10 as the card reports it (byte 0 major).
constexpr uint32_t kRequired = 0x000A0002;

// A package with the three blocks for one key, the Jam block carrying the
// given version; `blocks` lists which block types it holds.
inline std::vector<uint8_t> Package(uint32_t typeId, uint8_t major, uint8_t minor, uint16_t build,
                                    const std::vector<uint32_t>& blocks = {VXF_BLOCK_CDF, VXF_BLOCK_JAM, VXF_BLOCK_RBF},
                                    const std::string& jamProgram = "")
{
    std::vector<PackageBlock> list;
    for (uint32_t type : blocks) {
        PackageBlock b;
        b.devTypeId = typeId;
        b.blockType = type;
        b.major = type == VXF_BLOCK_JAM ? major : 1;
        b.minor = type == VXF_BLOCK_JAM ? minor : 1;
        b.build = type == VXF_BLOCK_JAM ? build : 1;
        b.payload = trv::upd::test::BytesOf(type == VXF_BLOCK_JAM ? jamProgram : "payload");
        list.push_back(b);
    }
    return trv::upd::test::BuildPackage(list);
}

// An empty folder of this name for the test's packages.
inline std::string FreshDir(const std::string& name)
{
    const std::string dir = trv::upd::test::TestDir(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string Put(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = dir + "/" + name;
    trv::upd::test::WriteFile(path, bytes);
    return path;
}

}  // namespace fwtest
