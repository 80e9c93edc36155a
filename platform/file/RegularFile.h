#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <string>

namespace trv {

// Why OpenRegularFile gave no descriptor.
enum class FileRefusal {
    None,
    CannotOpen,  // errno says why
    NotRegular,  // a named pipe, a device, a socket or a folder
};

// Opens a file that a user named, close-on-exec, with the given open flags
// (O_RDONLY unless told; O_CREAT takes mode). Only a regular file is taken:
// open() itself waits for a writer on a named pipe, a read from one can wait
// for good, and a device such as /dev/zero never ends. The open does not
// block and the check is made on the open descriptor, so the name cannot be
// changed between the two; the descriptor blocks as usual afterwards. -1 when
// refused, with the reason in refusal (errno kept for CannotOpen).
int OpenRegularFile(const std::string& path, FileRefusal& refusal, int flags = O_RDONLY, mode_t mode = 0);

// "'<path>' is not a regular file": what a reader adds to its own message.
std::string NotRegularFileText(const std::string& path);

// The system's words for an errno value ("Permission denied"), safe from any thread.
std::string SystemErrorText(int error);

}  // namespace trv
