#include "updater/common/Progress.h"

#include "platform/clock/Sleeper.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trv::upd {
namespace {

enum class Sink { None, Pipe, Socket, Other };

int g_handle = 0;
Sink g_sink = Sink::None;
// A private non-blocking description of the caller's pipe: the caller's own
// description (which other processes may share) keeps its flags.
int g_pipeFd = -1;

void PutLe32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void OpenSink(int handle)
{
    if (g_pipeFd >= 0)
        close(g_pipeFd);
    g_pipeFd = -1;
    g_sink = Sink::None;
    struct stat st {};
    if (handle <= 0 || fstat(handle, &st) != 0)
        return;
    if (S_ISSOCK(st.st_mode)) {
        g_sink = Sink::Socket;
    } else if (S_ISFIFO(st.st_mode)) {
        const std::string path = "/proc/self/fd/" + std::to_string(handle);
        g_pipeFd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        g_sink = g_pipeFd >= 0 ? Sink::Pipe : Sink::None;
    } else {
        g_sink = Sink::Other;
    }
}

void WriteRecord(std::uint32_t code, std::int32_t value)
{
    unsigned char record[kProgressRecordSize];
    PutLe32(record, kProgressMagic);
    PutLe32(record + 4, code);
    PutLe32(record + 8, static_cast<std::uint32_t>(value));
    // A record is smaller than the pipe's atomic size: it goes in whole or,
    // when the pipe is full, not at all.
    ssize_t n;
    do {
        switch (g_sink) {
            case Sink::Pipe:
                n = write(g_pipeFd, record, sizeof record);
                break;
            case Sink::Socket:
                n = send(g_handle, record, sizeof record, MSG_DONTWAIT | MSG_NOSIGNAL);
                break;
            case Sink::Other:
                n = write(g_handle, record, sizeof record);
                break;
            default:
                return;
        }
    } while (n < 0 && errno == EINTR);
}

}  // namespace

void SetProgressHandle(int handle) noexcept
{
    g_handle = handle;
    OpenSink(handle);
}

int ProgressHandle() noexcept
{
    return g_handle;
}

void PostProgress(std::uint32_t code, std::int32_t value)
{
    if (g_handle > 0)
        WriteRecord(code, value);
    SleepMs(kProgressPauseMs);
}

void PostHeartbeat()
{
    PostProgress(FUPD_HEARTBEAT, 1);
}

}  // namespace trv::upd
