/*
 * Keeps one process-wide reason behind a mutex, so any thread may note, read or clear it; each
 * note replaces the last.
 */
#include "platform/ipc/Refusals.h"

#include <mutex>

namespace trv::ipc {
namespace {

std::mutex gMutex;
std::string gLast;

}  // namespace

void NoteRefusal(const std::string& why)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLast = why;
}

std::string LastRefusal()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gLast;
}

void ClearRefusal()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLast.clear();
}

}  // namespace trv::ipc
