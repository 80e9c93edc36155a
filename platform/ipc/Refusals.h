#pragma once
#include <string>

namespace trv::ipc {

// The last reason this process refused a folder or shared object of its own
// (another user's, a link, a wrong mode), so a program's start-up error can
// say why and not only that it failed. Each refusal is also written to stderr
// by the part that made it.
void NoteRefusal(const std::string& why);
// Empty when nothing was refused since the last ClearRefusal.
std::string LastRefusal();
void ClearRefusal();

}  // namespace trv::ipc
