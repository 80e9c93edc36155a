#include "updater/chain/MemFile.h"

#include "updater/common/LastErrorText.h"
#include "updater/vxf/VXFReader.h"

#include <cstring>
#include <memory>

namespace trv::upd {
namespace {

struct BlockBuffer {
    std::unique_ptr<std::uint8_t[]> data;
    std::uint32_t size = 0;
};

struct MemFiles {
    VXFReader* reader = nullptr;
    std::uint32_t devTypeId = 0;
    BlockBuffer cdf;  // handle 1
    BlockBuffer rbf;  // handle 3
    BlockBuffer* current = nullptr;
    std::uint32_t position = 0;
};

MemFiles& Files()
{
    static MemFiles files;
    return files;
}

bool ExtensionIs(const std::string& name, const char* ext)
{
    const auto dot = name.rfind('.');
    return dot != std::string::npos && strcasecmp(name.c_str() + dot, ext) == 0;
}

}  // namespace

void SetPackageSource(VXFReader* reader, std::uint32_t devTypeId) noexcept
{
    MemFiles& f = Files();
    f.reader = reader;
    f.devTypeId = devTypeId;
    f.cdf = BlockBuffer{};
    f.rbf = BlockBuffer{};
    f.current = nullptr;
    f.position = 0;
}

int MemFileOpen(const std::string& name, const char*)
{
    MemFiles& f = Files();
    if (!f.reader)
        return 0;
    int handle;
    std::uint32_t type;
    BlockBuffer* buffer;
    const char* failure;
    if (ExtensionIs(name, ".cdf")) {
        handle = 1;
        type = VXF_BLOCK_CDF;
        buffer = &f.cdf;
        failure = "Failed to read .CDF data";
    } else if (ExtensionIs(name, ".rbf")) {
        handle = 3;
        type = VXF_BLOCK_RBF;
        buffer = &f.rbf;
        failure = "Failed to read .RBF data";
    } else {
        return 0;
    }
    BlockBuffer read;
    if (f.reader->ReadBlockData(f.devTypeId, type, read.data, read.size) != VXF_OK)
        throw UpdaterError(failure);
    *buffer = std::move(read);
    f.current = buffer;
    f.position = 0;
    return handle;
}

void MemFileClose(int handle)
{
    MemFiles& f = Files();
    BlockBuffer* buffer = handle == 1 ? &f.cdf : handle == 3 ? &f.rbf : nullptr;
    if (!buffer)
        return;
    *buffer = BlockBuffer{};
    if (f.current == buffer)
        f.current = nullptr;
}

int MemFileSeek(long offset, int origin)
{
    MemFiles& f = Files();
    const long size = f.current ? static_cast<long>(f.current->size) : 0;
    long target;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = static_cast<long>(f.position) + offset;
            break;
        case 2:
            target = size - offset;
            break;
        default:
            return 1;
    }
    if (target < 0 || target > size)
        return 1;
    f.position = static_cast<std::uint32_t>(target);
    return 0;
}

std::uint32_t MemFileSize()
{
    const MemFiles& f = Files();
    return f.current ? f.current->size : 0;
}

int MemFileRead(void* buffer, std::uint32_t n)
{
    MemFiles& f = Files();
    if (!f.current || f.current->size - f.position < n)
        return 0;
    if (n)
        std::memcpy(buffer, f.current->data.get() + f.position, n);
    f.position += n;
    return 1;
}

bool MemFileReadLine(std::string& line)
{
    MemFiles& f = Files();
    line.clear();
    if (!f.current)
        return false;
    while (line.size() < kMemFileLineLimit) {
        if (f.position >= f.current->size)
            return false;
        const char c = static_cast<char>(f.current->data[f.position++]);
        line.push_back(c);
        if (c == '\n')
            return true;
    }
    return true;
}

}  // namespace trv::upd
