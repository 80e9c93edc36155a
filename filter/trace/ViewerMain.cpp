// A minimal trace viewer: creates the channel (default "DEBUG1") and prints
// every record until interrupted. Usage: mrvtraceview [channel]
#include "filter/trace/TraceViewer.h"

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* channel = argc > 1 ? argv[1] : "DEBUG1";
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        trv::filter::TraceViewer viewer(channel);
        std::printf("waiting for records on %s\n", channel);
        std::fflush(stdout);
        while (!g_stop) {
            for (const auto& r : viewer.Read(std::chrono::milliseconds(200)))
                std::printf("%3d k%u t%u tid %u obj %08x %s:%u %s | %s\n", r.slot, r.kind, r.time, r.threadId, r.object,
                            r.file.c_str(), r.line, r.function.c_str(), r.text.c_str());
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mrvtraceview: %s\n", e.what());
        return 1;
    }
    return 0;
}
