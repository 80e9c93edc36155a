#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace trv {

// Writers put a file together under a hidden name beside its final one,
// ".<name>.<process>-<count>.part", and then rename it over the final name.
// The rename replaces whatever stands there (a file, a link, a named pipe)
// without following or opening it, and a reader sees the old file or the new
// one, never a part.

// Creates a new temporary beside fileName with the given mode (less the
// umask), write-only and close-on-exec. O_EXCL: never through a link, never
// into a file someone else made. -1 with errno on failure; temporary holds
// its name on success.
int CreateTemporaryBeside(const std::string& fileName, mode_t mode, std::string& temporary);

// Gives the temporary the final name. On failure it is removed and errno
// tells why (a folder under the name, a name too long, another user's entry
// in a sticky folder).
bool RenameTemporary(const std::string& temporary, const std::string& fileName);

// The process a temporary's name carries (the name alone, no folder); 0 when
// the name is not one of ours.
pid_t TemporaryProcess(const std::string& name);

// Removes the folder's temporaries whose process is gone: a writer killed in
// the middle leaves its temporary behind. Only regular files of this user
// are touched; a process that still runs, or runs under another user, keeps
// its files. The number removed.
std::size_t RemoveStaleTemporaries(const std::string& folder);

}  // namespace trv
