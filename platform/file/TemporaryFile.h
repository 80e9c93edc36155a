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
//
// A writer holds a lock on its temporary (an open-file-description lock, which
// the kernel drops when the last descriptor of the open file goes, so when its
// process ends however it ends). The lock, not the process id in the name,
// tells a cleaner the writer lives: ids mean nothing across pid namespaces or
// to another machine sharing the folder.

// Creates a new temporary beside fileName with the given mode (less the
// umask), write-only and close-on-exec, and locks it. O_EXCL: never through a
// link, never into a file someone else made; a name that is taken (the same
// process id in another pid namespace, a leftover) is passed over for the
// next. The lock lasts while the returned descriptor or a dup of it is open:
// keep one open until RenameTemporary is done. -1 with errno on failure,
// temporary then holds the last name tried; temporary holds its name on
// success.
int CreateTemporaryBeside(const std::string& fileName, mode_t mode, std::string& temporary);

// Gives the temporary the final name. On failure it is removed and errno
// tells why (a folder under the name, a name too long, another user's entry
// in a sticky folder).
bool RenameTemporary(const std::string& temporary, const std::string& fileName);

// The process a temporary's name carries (the name alone, no folder); 0 when
// the name is not one of ours. Only for messages: whether its writer lives
// is asked of the lock.
pid_t TemporaryProcess(const std::string& name);

// Removes the folder's temporaries whose writer is gone: a writer killed in
// the middle leaves its temporary behind. Only regular files of this user
// named as writers name them are touched, never through a link, and only
// while this holds the temporary's lock: a writer that runs (stopped, in
// another pid namespace, on another machine) keeps its file. Where the file
// system takes no locks nothing is removed. The number removed.
std::size_t RemoveStaleTemporaries(const std::string& folder);

}  // namespace trv
