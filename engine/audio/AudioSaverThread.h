#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioGrabThread.h"
#include "engine/audio/WavFile.h"

namespace trv {

// The worker "AudioSaver": writes record blocks to the file named by the
// last SetFile, a WAV file for the extension ".wav" and otherwise the card's
// blocks unchanged; an end-marked block closes the file. Every block goes
// back to the audio grab worker.
class AudioSaverThread : public RingStage<AudioBlockDescriptor> {
public:
    explicit AudioSaverThread(GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    ~AudioSaverThread() override;

    void SetFile(const std::string& fileName);
    // Moves every queued block on, record flag cleared, with the worker paused.
    using RingStage::Flush;
    // Called from the saver's thread, once per file, when the recording file
    // cannot be created or written, or would outgrow its format; the reason
    // names the file and says why, in the system's words where it refused.
    void SetFailureCallback(std::function<void(const std::string& reason)> callback);
    // New WAV files count their bytes from this many past the header, so a
    // test can start a recording near the format's 4 GiB limit.
    void SetCountStart(uint64_t bytes);

    // Converts a block of card words into interleaved PCM in out (outSize
    // bytes) and appends it to the open file. 0, or -1 unsupported channel
    // mask, -2 unknown block type, -3 short write (the system's error kept
    // for the failure reason), -4 block does not fit, -5 no sample size, -6
    // the WAV file would outgrow its 32-bit sizes.
    int WriteBlock(int32_t blockType, const uint8_t* data, int32_t count);

    // The card words of one block as interleaved frames of the file's
    // channels; exposed for the fuzzer. Returns the bytes of whole frames, or
    // a negative code as WriteBlock; nothing is written past outSize.
    static int32_t Interleave(const uint8_t* data, int32_t count, int channels, int bits, uint8_t* out,
                              int32_t outSize);

    bool Step();

    // Record blocks done with so far (written, dropped or flushed), to be
    // matched with the grab worker's RecordBlocksSent.
    uint64_t RecordBlocksDone() const noexcept { return recordBlocksDone_.load(); }
    // Closes the open file now, with the worker paused. The engine ends a
    // recording so once every record block is done with: the grab worker's
    // end mark may come later, or not while the GUI thread waits (the grab
    // worker may be waiting on it with a state report).
    void CloseFile();

private:
    void Skip(AudioBlockDescriptor& block) override;
    void CloseFiles();
    // Empty when the file is open, else why it could not be created.
    std::string OpenFile(const AudioBlockDescriptor& block);
    void Fail(const std::string& what, const std::string& why);
    void GiveBack(AudioBlockDescriptor* block);

    std::string fileName_;
    bool newFileRequested_ = false;
    int rawFd_ = -1;
    std::unique_ptr<WavFile> wav_;
    std::vector<uint8_t> buffer_;
    uint64_t countStart_ = 0;
    bool failed_ = false;  // the current file failed; nothing more goes to it
    int writeError_ = 0;   // errno of the last write that fell short
    std::function<void(const std::string&)> failureCallback_;
    std::atomic<uint64_t> recordBlocksDone_{0};
};

}  // namespace trv
