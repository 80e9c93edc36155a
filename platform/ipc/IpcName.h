#pragma once
#include <string>

namespace trv::ipc {

// Where a named kernel object lives. The device library's own objects (device
// table, per-card objects and their locks) are files in a folder private to
// the user, so users never share or block each other's: $XDG_RUNTIME_DIR/trv-ipc
// when XDG_RUNTIME_DIR names a folder of this user's that nobody else can
// write to (a logon session's folder), else /dev/shm/trv-ipc-<uid>. The
// folder is made 0700 and checked when an object in it is opened. Their names
// take a TRV_IPC_NAMESPACE prefix so parallel test runs never meet. Objects
// that outside programs must find by their exact name stay in /dev/shm.
// Either way the name is the given one with every "/" turned into ".".
enum class Scope { Library, Global };

std::string ObjectPath(const std::string& name, Scope scope = Scope::Library);

// Why the folder at path is not private to this user; empty when it is. It
// must be this user's, mode 0700 and no link (made so when missing), in a
// folder that no other user can change (owned by this user or root, open to
// others only with the sticky bit, as /tmp).
std::string NotPrivateFolder(const std::string& path);

// A mode as four octal digits ("0600").
std::string ModeText(unsigned mode);

// "user <name> (uid N)", or "uid N" when the user has no name.
std::string DescribeUser(unsigned uid);

}  // namespace trv::ipc
