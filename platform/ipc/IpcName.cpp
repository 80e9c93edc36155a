#include "platform/ipc/IpcName.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trv::ipc {
namespace {

std::string Flat(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += (c == '/') ? '.' : c;
    return out;
}

// A folder variable that names an existing folder of this user's that no one
// else can write to: another user could otherwise rename our folder in it
// away and put one of theirs in its place.
std::string SafeParent(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/')
        return {};
    struct stat st {};
    if (stat(value, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0)
        return {};
    return value;
}

std::string FolderCandidate()
{
    const std::string run = SafeParent("XDG_RUNTIME_DIR");
    return run.empty() ? "/dev/shm/trv-ipc-" + std::to_string(geteuid()) : run + "/trv-ipc";
}

}  // namespace

std::string ModeText(unsigned mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

std::string DescribeUser(unsigned uid)
{
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (getpwuid_r(uid_t(uid), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return "user " + std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    return "uid " + std::to_string(uid);
}

std::string NotPrivateFolder(const std::string& path)
{
    // The folder it is in must be no one else's to change, or another user
    // could move ours aside and put theirs in its place: owned by this user
    // or root, and open to others only with the sticky bit (as /tmp).
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat up {};
    if (stat(parent.c_str(), &up) == 0) {
        if (up.st_uid != geteuid() && up.st_uid != 0)
            return "is in " + parent + ", which belongs to " + DescribeUser(up.st_uid);
        if ((up.st_mode & 022) != 0 && (up.st_mode & S_ISVTX) == 0)
            return "is in " + parent + ", which others may change (mode " + ModeText(up.st_mode) + ")";
    }
    if (mkdir(path.c_str(), 0700) == 0) {
        chmod(path.c_str(), 0700);  // whatever the umask left
        return {};
    }
    if (errno != EEXIST)
        return std::string("cannot be created: ") + std::strerror(errno);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return std::string("cannot be examined: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != geteuid())
        return "belongs to " + DescribeUser(st.st_uid) + ", not to you";
    if ((st.st_mode & 077) != 0)
        return "has mode " + ModeText(st.st_mode) + ", not 0700";
    return {};
}

std::string ObjectPath(const std::string& name, Scope scope)
{
    if (scope == Scope::Global)
        return "/dev/shm/" + Flat(name);
    std::string prefix;
    if (const char* ns = std::getenv("TRV_IPC_NAMESPACE"))
        prefix = ns;
    // The folder is checked (and made) when an object in it is opened.
    return FolderCandidate() + "/" + Flat(prefix + name);
}

}  // namespace trv::ipc
