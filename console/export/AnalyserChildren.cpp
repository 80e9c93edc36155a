#include "console/export/AnalyserChildren.h"

#include <algorithm>
#include <cstdio>

#include "platform/process/Process.h"

namespace trv::console {

std::string AnalyserSizeArgument(uint64_t blockSize)
{
    char text[24];
    std::snprintf(text, sizeof text, "$%.8llX", static_cast<unsigned long long>(blockSize));
    return text;
}

int AnalyserChildren::Start(const std::string& path, uint64_t blockSize, pid_t* pid)
{
    const int rc = SpawnProcess(path, {path, "-s", AnalyserSizeArgument(blockSize)}, pid);
    if (rc == 0)
        pids_.push_back(*pid);
    return rc;
}

void AnalyserChildren::ReapEnded()
{
    std::erase_if(pids_, [](pid_t p) { return TryWaitProcess(p); });
}

bool AnalyserChildren::Ended(pid_t pid)
{
    ReapEnded();
    return std::find(pids_.begin(), pids_.end(), pid) == pids_.end();
}

}  // namespace trv::console
