#include "engine/audio/AudioSaverThread.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

#include "platform/file/RegularFile.h"
#include "platform/file/TemporaryFile.h"

namespace trv {
namespace {

constexpr uint32_t kChannelMask = 0x603F;

bool IsWavName(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav";
}

// Why the file could not be created, naming its temporary when that was the
// name refused.
std::string CreationRefusal(const std::string& temporary, int error)
{
    if (temporary.empty())
        return SystemErrorText(error);
    return "the temporary file '" + temporary + "' could not be created: " + SystemErrorText(error);
}

}  // namespace

AudioSaverThread::AudioSaverThread(GuiDispatcher* gui, UiPrompts* prompts)
    : RingStage(
          "AudioSaver", [this](int32_t, int32_t) { return Step(); }, gui, prompts,
          [this] { std::vector<uint8_t>().swap(buffer_); })
{
}

AudioSaverThread::~AudioSaverThread()
{
    StopThread();
    CloseFiles();
}

void AudioSaverThread::SetFile(const std::string& fileName)
{
    ScopedPause pause(*thread_);
    newFileRequested_ = true;
    fileName_ = fileName;
}

void AudioSaverThread::SetFailureCallback(std::function<void(const std::string&)> callback)
{
    ScopedPause pause(*thread_);
    failureCallback_ = std::move(callback);
}

void AudioSaverThread::SetCountStart(uint64_t bytes)
{
    ScopedPause pause(*thread_);
    countStart_ = bytes;
}

void AudioSaverThread::CloseFile()
{
    ScopedPause pause(*thread_);
    CloseFiles();
}

void AudioSaverThread::Skip(AudioBlockDescriptor& block)
{
    if (block.flags & AUDIO_BLOCK_RECORD)
        recordBlocksDone_++;
    block.flags &= ~AUDIO_BLOCK_RECORD;
}

void AudioSaverThread::CloseFiles()
{
    wav_.reset();
    if (rawFd_ >= 0) {
        ::close(rawFd_);
        rawFd_ = -1;
    }
    failed_ = false;
}

void AudioSaverThread::GiveBack(AudioBlockDescriptor* block)
{
    if (block->flags & AUDIO_BLOCK_RECORD)
        recordBlocksDone_++;
    block->flags &= ~AUDIO_BLOCK_RECORD;
    PassOn(block);
}

void AudioSaverThread::Fail(const std::string& what, const std::string& why)
{
    failed_ = true;
    if (failureCallback_)
        failureCallback_("Record stopped because the audio file '" + fileName_ + "' " + what + " (" + why + ")");
}

std::string AudioSaverThread::OpenFile(const AudioBlockDescriptor& block)
{
    if (IsWavName(fileName_)) {
        std::string refused;
        try {
            wav_ = std::make_unique<WavFile>(true, true, fileName_, &refused);
        } catch (const std::system_error& e) {
            return CreationRefusal(refused, e.code().value());
        } catch (const std::exception& e) {
            return e.what();
        }
        wav_->SetChannels(static_cast<uint16_t>(block.channels));
        wav_->SetSampleRate(static_cast<uint32_t>(block.sampleRate));
        wav_->SetBitsPerSample(static_cast<uint16_t>(block.bitsPerSample));
        wav_->AddToCount(countStart_);
        return {};
    }
    // As the WAV file: a new temporary takes the name, whatever stood there.
    std::string temporary;
    const int fd = CreateTemporaryBeside(fileName_, 0644, temporary);
    if (fd < 0)
        return CreationRefusal(temporary, errno);
    if (!RenameTemporary(temporary, fileName_)) {
        const int error = errno;
        ::close(fd);
        return SystemErrorText(error);
    }
    rawFd_ = fd;
    return {};
}

bool AudioSaverThread::Step()
{
    AudioBlockDescriptor* block = inputQueue_.Pop(50);
    if (!block)
        return true;
    if (!(block->flags & AUDIO_BLOCK_RECORD)) {
        if (block->flags & AUDIO_BLOCK_END)
            CloseFiles();
        PassOn(block);
        return true;
    }
    if (newFileRequested_) {
        // Also forgets a failure of the last file.
        CloseFiles();
        newFileRequested_ = false;
    }
    if (!failed_ && !wav_ && rawFd_ < 0) {
        const std::string why = OpenFile(*block);
        if (!why.empty()) {
            // Audio would be lost while the recording looks confirmed.
            Fail("could not be created", why);
            GiveBack(block);
            return true;
        }
    }
    if (!failed_) {
        const int32_t capacity = std::max(block->capacity, 0);
        if (buffer_.size() != static_cast<std::size_t>(capacity))
            buffer_.assign(static_cast<std::size_t>(capacity), 0);
        // Only what the read delivered: the rest of the block is stale.
        const int result = WriteBlock(block->blockType, block->data.data(), std::clamp(block->count, 0, capacity));
        if (result == -3)
            Fail("could not be written", SystemErrorText(writeError_));
        else if (result == -6)
            Fail("reached the size a WAV file can hold", "4 GiB");
    }
    GiveBack(block);
    return true;
}

int32_t AudioSaverThread::Interleave(const uint8_t* data, int32_t count, int channels, int bits, uint8_t* out,
                                     int32_t outSize)
{
    if (bits <= 0)
        return -5;
    const int d = (bits + 7) / 8;
    if (channels <= 0 || d > 3)
        return -1;
    const int64_t frame = static_cast<int64_t>(channels) * d;
    int64_t offsets[8];
    for (int k = 0; k < 8; ++k)
        offsets[k] = static_cast<int64_t>(k) * d;
    if (outSize > 0)
        std::memset(out, 0, static_cast<std::size_t>(outSize));
    for (int32_t w = 0; w + 4 <= count; w += 4) {
        const uint32_t word = static_cast<uint32_t>(data[w]) | (static_cast<uint32_t>(data[w + 1]) << 8) |
                              (static_cast<uint32_t>(data[w + 2]) << 16) | (static_cast<uint32_t>(data[w + 3]) << 24);
        const int number = static_cast<int>(word >> 28);
        if (number < 1 || number > 8 || number - 1 >= channels)
            continue;
        int64_t& at = offsets[number - 1];
        // A block whose channels are unbalanced must not run past the buffer.
        if (at + d > outSize)
            return -4;
        const uint32_t value = word & 0x00FFFF00u;
        for (int i = 0; i < d; ++i)
            out[at + i] = static_cast<uint8_t>(value >> (8 * (3 - d + i)));
        at += frame;
    }
    int64_t largest = 0;
    for (int k = 0; k < std::min(channels, 8); ++k)
        largest = std::max(largest, offsets[k]);
    const int64_t length = largest - frame + d;
    if (length > count)
        return -4;
    return static_cast<int32_t>(std::max<int64_t>(length, 0));
}

int AudioSaverThread::WriteBlock(int32_t blockType, const uint8_t* data, int32_t count)
{
    if (rawFd_ >= 0) {
        if (!WriteAll(rawFd_, data, static_cast<std::size_t>(std::max(count, 0)))) {
            writeError_ = errno;
            return -3;
        }
        return 0;
    }
    if (!wav_)
        return 0;
    const int bits = wav_->GetBitsPerSample();
    if (bits == 0)
        return -5;
    if (blockType != AUDIO_BLOCK_TYPE_CARD)
        return -2;
    if (wav_->GetChannelMask() == 0)
        wav_->SetChannelMask(kChannelMask);
    if (wav_->GetChannelMask() != kChannelMask)
        return -1;
    if (buffer_.size() < static_cast<std::size_t>(std::max(count, 0)))
        buffer_.assign(static_cast<std::size_t>(count), 0);
    const int32_t length =
        Interleave(data, count, wav_->GetChannels(), bits, buffer_.data(), static_cast<int32_t>(buffer_.size()));
    if (length < 0)
        return length;
    // The RIFF sizes are 32-bit: the file ends, still valid, before it
    // would outgrow them.
    if (wav_->BytesWritten() + static_cast<uint64_t>(length) > WavFile::kMaxFileSize)
        return -6;
    if (wav_->Write(buffer_.data(), length) != length) {
        writeError_ = wav_->LastError();
        return -3;
    }
    return 0;
}

}  // namespace trv
