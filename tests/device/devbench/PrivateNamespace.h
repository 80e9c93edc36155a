#pragma once
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace trv::dev {

namespace devbench {

// Names the shared device table and card objects for this process alone
// (children it forks share them), so copies of the test program running in
// other build folders at the same time never see its cards.
inline void UsePrivateIpcNamespace()
{
    static const std::string name = [] {
        const char* base = std::getenv("TRV_IPC_NAMESPACE");
        return std::string(base ? base : "trvtest_") + "p" + std::to_string(getpid()) + "_";
    }();
    setenv("TRV_IPC_NAMESPACE", name.c_str(), 1);
}

}  // namespace devbench

}  // namespace trv::dev
