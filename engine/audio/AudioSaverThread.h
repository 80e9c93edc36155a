#pragma once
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
class AudioSaverThread {
public:
    explicit AudioSaverThread(GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    ~AudioSaverThread();
    AudioSaverThread(const AudioSaverThread&) = delete;
    AudioSaverThread& operator=(const AudioSaverThread&) = delete;

    void Start();
    void StopThread();
    GenericThread* Thread() const noexcept { return thread_.get(); }
    AudioQueue* InputQueue() noexcept { return &input_; }
    void SetOutputQueue(AudioQueue* queue) { output_.store(queue); }

    void SetFile(const std::string& fileName);
    void Flush();
    // Called from the saver's thread when the recording file cannot be
    // created or written, or would outgrow its format.
    void SetFailureCallback(std::function<void()> callback);
    // The largest file the saver writes; the WAV format's limit unless a
    // test lowers it.
    void SetSizeLimit(uint64_t bytes);

    // Converts a block of card words into interleaved PCM in out (outSize
    // bytes) and appends it to the open file. 0, or -1 unsupported channel
    // mask, -2 unknown block type, -3 short write, -4 block does not fit,
    // -5 no sample size.
    int WriteBlock(int32_t blockType, const uint8_t* data, int32_t count);

    // The card words of one block as interleaved frames of the file's
    // channels; exposed for the fuzzer. Returns the bytes of whole frames, or
    // a negative code as WriteBlock; nothing is written past outSize.
    static int32_t Interleave(const uint8_t* data, int32_t count, int channels, int bits, uint8_t* out,
                              int32_t outSize);

    bool Step();

private:
    void CloseFiles();
    bool OpenFile(const AudioBlockDescriptor& block);
    void Fail();
    void GiveBack(AudioBlockDescriptor* block);

    std::string fileName_;
    bool newFileRequested_ = false;
    int rawFd_ = -1;
    uint64_t rawBytes_ = 0;
    std::unique_ptr<WavFile> wav_;
    std::unique_ptr<GenericThread> thread_;
    std::vector<uint8_t> buffer_;
    uint64_t sizeLimit_ = WavFile::kMaxFileSize;
    bool failed_ = false;  // the current file failed; nothing more goes to it
    std::function<void()> failureCallback_;
    AudioQueue input_;
    std::atomic<AudioQueue*> output_{nullptr};
};

}  // namespace trv
