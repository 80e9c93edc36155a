#include "engine/save/SaverThread.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <utility>

#include "engine/records/RecordFormat.h"
#include "platform/clock/Sleeper.h"
#include "platform/file/RegularFile.h"

namespace trv {
namespace {

// Snapshot numbers run for the whole process and are never reused; the
// counter starts at 1 and counts before naming, so the first is "Snap_2".
std::atomic<int32_t> g_snapshotCounter{1};

// Record files go to the user's home folder until a prefix is set.
std::string HomePrefix()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return std::string(home && *home ? home : ".") + "/";
}

std::string FilePart(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

SaverThread::SaverThread(SnapshotStore* snapshots, GuiDispatcher* gui, UiPrompts* prompts, const ImageCodecProbe& probe)
    : ImageWriters(probe),
      RingStage(
          "Saver", [this](int32_t, int32_t) { return Step(); }, gui, prompts),
      snapshots_(snapshots),
      prefix_(HomePrefix())
{
}

SaverThread::~SaverThread()
{
    StopThread();
}

void SaverThread::SetFormat(int32_t code)
{
    std::lock_guard<std::mutex> guard(lock_);
    format_ = code;
    recordFailed_ = false;
}

void SaverThread::SetPrefix(std::string prefix)
{
    std::lock_guard<std::mutex> guard(lock_);
    prefix_ = std::move(prefix);
}

void SaverThread::SetSuffix(std::string suffix)
{
    std::lock_guard<std::mutex> guard(lock_);
    suffix_ = std::move(suffix);
}

std::string SaverThread::GetStatusText() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return statusText_;
}

void SaverThread::SetSnapshotAddedCallback(std::function<void()> callback)
{
    ScopedPause pause(*thread_);
    snapshotAdded_ = std::move(callback);
}

void SaverThread::SetGatherCallback(std::function<bool(FrameDescriptor&)> callback)
{
    ScopedPause pause(*thread_);
    gather_ = std::move(callback);
}

void SaverThread::SetGatherEndCallback(std::function<void()> callback)
{
    ScopedPause pause(*thread_);
    gatherEnd_ = std::move(callback);
}

void SaverThread::SetJpegQualityCallback(std::function<int32_t()> callback)
{
    ScopedPause pause(*thread_);
    jpegQualityCallback = std::move(callback);
}

void SaverThread::SetPngLevelCallback(std::function<int32_t()> callback)
{
    ScopedPause pause(*thread_);
    pngLevelCallback = std::move(callback);
}

void SaverThread::SetRecordFailedCallback(std::function<void(const std::string&)> callback)
{
    ScopedPause pause(*thread_);
    recordFailedCallback_ = std::move(callback);
}

// A flushed frame counts as recorded: the recording's stop waits for it.
void SaverThread::Skip(FrameDescriptor& frame)
{
    if (frame.flags & FRAME_RECORD)
        recordFramesDone_++;
    frame.flags &= ~(FRAME_RECORD | FRAME_SNAPSHOT);
}

bool SaverThread::SaveSnapshot(const SnapshotDescriptor& snapshot, int32_t code, const std::string& fileName)
{
    ScopedPause pause(*thread_);
    const std::optional<RecordFormatInfo> format = FindRecordFormat(code);
    if (!format)
        return true;
    const bool deep = snapshot.deep != 0;
    const uint64_t needed = static_cast<uint64_t>(std::max(snapshot.width, 0)) *
                            static_cast<uint64_t>(std::max(snapshot.height, 0)) * (deep ? 6 : 3);
    if (format->deep != deep || snapshot.pixels.size() < needed)
        return false;
    const uint8_t* pixels = snapshot.pixels.data();
    return WriteFormat(code, fileName, static_cast<uint8_t>(snapshot.colorSpace), deep ? pixels : nullptr,
                       deep ? nullptr : pixels, snapshot.width, snapshot.height);
}

bool SaverThread::Step()
{
    if (!OutputQueue()) {
        SleepMs(50);
        return true;
    }
    if (!held_) {
        if (inputQueue_.Count() == 0)
            busy_.store(false);
        held_ = inputQueue_.Pop(50);
        if (!held_)
            return true;
    }
    busy_.store(true);
    const bool record = (held_->flags & FRAME_RECORD) != 0;
    try {
        StepFrame(*held_);
    } catch (...) {
        // Whatever one frame raises, the ring must keep turning.
        held_->flags &= ~(FRAME_RECORD | FRAME_SNAPSHOT);
        PassOn();
    }
    // A frame kept for the next step (gather end) has not been recorded yet.
    if (record && !(held_ && (held_->flags & FRAME_RECORD)))
        recordFramesDone_++;
    return true;
}

void SaverThread::StepFrame(FrameDescriptor& frame)
{
    if (exportGathering_.load() && gather_) {
        const bool more = gather_(frame);
        exportGathering_.store(more);
        if (!more && gatherEnd_) {
            // The same frame comes round again at the next step, without gathering.
            thread_->SetAfterStep(gatherEnd_);
            return;
        }
    }
    if (snapshotRequest_.exchange(false))
        frame.flags |= FRAME_SNAPSHOT;
    if (frame.flags & FRAME_RECORD) {
        frame.flags &= ~FRAME_RECORD;
        Record(frame);
    }
    if (frame.flags & FRAME_SNAPSHOT) {
        frame.flags &= ~FRAME_SNAPSHOT;
        // A refused snapshot is dropped; the frame goes on at the next step.
        if (!MakeSnapshot(frame))
            return;
    }
    PassOn();
}

void SaverThread::Record(FrameDescriptor& frame)
{
    std::string name;
    int32_t code;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Frames flagged before a failed write stopped the recording are not
        // written: the recording ended at the frame that failed.
        if (recordFailed_)
            return;
        name = prefix_ + std::to_string(frame.frameNumber) + suffix_;
        statusText_ = "Recording (Frame " + std::to_string(frame.frameNumber) + "), '" + FilePart(name) + "'";
        code = format_;
    }
    const std::optional<RecordFormatInfo> format = FindRecordFormat(code);
    if (!format)
        return;
    // The 8-bit pixels are the 24-bit buffer, or the raw block of an RGB24
    // capture; the YCbCr writers take the 24-bit buffer only.
    const uint8_t* pixels8 = format->ycbcr ? frame.pixels24 : frame.Pixels8();
    const uint8_t* pixels16 = frame.pixels48;
    if (format->deep ? !pixels16 : !pixels8)
        return;
    if (WriteFormat(code, name, static_cast<uint8_t>(frame.colorSpace), format->deep ? pixels16 : nullptr,
                    format->deep ? nullptr : pixels8, frame.width, frame.height))
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (std::exchange(recordFailed_, true))
            return;
    }
    if (recordFailedCallback_) {
        // A name refused says which name, rather than an open or a write
        // failing on a file that is not there.
        std::string why;
        switch (LastNameRefusal()) {
            case NameRefusal::Temporary:
                why = "the temporary file '" + LastWriteTemporary() + "' could not be created";
                break;
            case NameRefusal::Replace:
                why = "the file could not be replaced";
                break;
            case NameRefusal::None:
                why = KV_ImgSource::ErrorText(LastWriteError());
                break;
        }
        if (LastWriteSystemError() != 0)
            why += ": " + SystemErrorText(LastWriteSystemError());
        recordFailedCallback_("Record stopped because frame " + std::to_string(frame.frameNumber) +
                              " could not be written to '" + LastWriteFile() + "' (" + why + ")");
    }
}

bool SaverThread::MakeSnapshot(const FrameDescriptor& frame)
{
    if (!snapshots_)
        return false;
    std::unique_ptr<SnapshotDescriptor> snapshot = snapshots_->NewSnapshot();
    if (!snapshot)
        return false;
    snapshot->bitsPerPixel = static_cast<uint16_t>(frame.bitsPerPixel);
    snapshot->colorSpace = frame.colorSpace;
    const bool deep = frame.pixels48 != nullptr;
    const uint8_t* source = deep ? frame.pixels48 : frame.Pixels8();
    const std::size_t size = static_cast<std::size_t>(std::max(frame.width, 0)) *
                             static_cast<std::size_t>(std::max(frame.height, 0)) * (deep ? 6 : 3);
    if (!source && size > 0)
        return false;
    try {
        snapshot->pixels.assign(source, source + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    snapshot->deep = deep ? 1 : 0;
    snapshot->name = "Snap_" + std::to_string(++g_snapshotCounter);
    snapshot->saved = 0;
    snapshot->width = frame.width;
    snapshot->height = frame.height;
    if (snapshots_->AddSnapshot(std::move(snapshot)) < 0)
        return false;
    if (snapshotAdded_)
        thread_->SetAfterStep(snapshotAdded_);
    return true;
}

void SaverThread::PassOn()
{
    // Before the ring is linked the frame stays in hand rather than get lost.
    if (RingStage::PassOn(held_))
        held_ = nullptr;
}

}  // namespace trv
