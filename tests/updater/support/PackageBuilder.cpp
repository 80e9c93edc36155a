#include "tests/updater/support/PackageBuilder.h"

#include "updater/vxf/VXFReader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace trv::upd::test {

std::vector<std::uint8_t> BuildPackage(const std::vector<PackageBlock>& blocks)
{
    std::vector<std::uint8_t> out(vxf::kFileHeaderSize, 0);
    out[0] = 'V';
    out[1] = 'X';
    out[2] = 'F';
    out[3] = 0;
    for (std::size_t i = 4; i < vxf::kFileHeaderSumOffset; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7);
    vxf::PutLe32(out.data() + vxf::kFileHeaderSumOffset, VXFReader::Adler32(out.data(), vxf::kFileHeaderSumOffset));
    for (const PackageBlock& b : blocks) {
        std::uint8_t h[vxf::kBlockHeaderSize] = {};
        vxf::PutLe32(h + vxf::kDevTypeOffset, b.devTypeId);
        vxf::PutLe32(h + vxf::kBlockTypeOffset, b.blockType);
        vxf::PutLe16(h + vxf::kBuildOffset, b.build);
        h[vxf::kMinorOffset] = b.minor;
        h[vxf::kMajorOffset] = b.major;
        const auto size = static_cast<std::uint32_t>(b.payload.size());
        vxf::PutLe32(h + vxf::kSizeOffset, b.overrideSize ? b.claimedSize : size);
        vxf::PutLe32(h + vxf::kPayloadOffsetOffset, static_cast<std::uint32_t>(out.size() + vxf::kBlockHeaderSize));
        std::uint32_t sum = VXFReader::Adler32(b.payload.data(), b.payload.size());
        vxf::PutLe32(h + vxf::kPayloadSumOffset, b.badPayloadSum ? sum ^ 0x10001 : sum);
        std::uint32_t hsum = VXFReader::Adler32(h, vxf::kHeaderSumOffset);
        vxf::PutLe32(h + vxf::kHeaderSumOffset, b.badHeaderSum ? hsum + 1 : hsum);
        out.insert(out.end(), h, h + sizeof h);
        out.insert(out.end(), b.payload.begin(), b.payload.end());
    }
    return out;
}

std::vector<std::uint8_t> BytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

std::string TestDir(const std::string& name)
{
    const char* base = std::getenv("TRV_SIM_STATE_DIR");
    std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp/trv-upd-tests") / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string WriteDisplayPortPackage(const std::string& path, const std::string& program)
{
    std::vector<std::uint8_t> rbf(8000);
    for (size_t i = 0; i < rbf.size(); ++i)
        rbf[i] = static_cast<std::uint8_t>(i * 29 + 3);
    WriteFile(path, BuildPackage({
                        PackageBlock{3, VXF_BLOCK_CDF, 1, 0, 1,
                                     BytesOf("P ActionCode(Cfg)\n PartName(EP3C25F324) File(\"f.rbf\");\n")},
                        PackageBlock{3, VXF_BLOCK_JAM, 4, 1, 7, BytesOf(program)},
                        PackageBlock{3, VXF_BLOCK_RBF, 2, 5, 0, rbf},
                    }));
    return path;
}

}  // namespace trv::upd::test
