#pragma once
#include <cstdint>
#include <string>

namespace trv {

// A WAV file (WAVE_FORMAT_EXTENSIBLE, PCM) being written: a 68-byte header
// at creation, sizes and format brought up to date after every write and
// when it is closed, so a recording cut off (the process killed, the power
// gone) still plays up to its last write. Writes go straight to the file, so
// a failed write is seen at once.
class WavFile {
public:
    static constexpr uint32_t kHeaderSize = 68;
    // The RIFF size fields are 32-bit: the file never grows past this.
    static constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

    // The file is put together under a temporary name beside name and then
    // renamed over it, so nothing that stood under the name is followed or
    // opened. Throws std::runtime_error with the message for the user; a
    // std::system_error when the system refused (its code says why), with
    // the temporary in refusedTemporary when given and it was the one refused.
    WavFile(bool write, bool overwrite, const std::string& name, std::string* refusedTemporary = nullptr);
    // Patches the header and closes the file.
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Bytes written; fewer than count on a failed write, which takes back
    // what it wrote so that the file ends on a whole write. The header then
    // holds the sizes and the format as they stand.
    int64_t Write(const void* data, int64_t count);

    void SetChannels(uint16_t channels) { channels_ = channels; }
    void SetSampleRate(uint32_t rate) { sampleRate_ = rate; }
    void SetBitsPerSample(uint16_t bits) { validBits_ = bits; }
    void SetChannelMask(uint32_t mask) { channelMask_ = mask; }
    uint16_t GetChannels() const { return channels_; }
    uint16_t GetBitsPerSample() const { return validBits_; }
    uint32_t GetChannelMask() const { return channelMask_; }
    uint64_t BytesWritten() const { return bytesWritten_; }
    // The system's error (errno) of the last write that fell short; 0 before any.
    int LastError() const { return lastError_; }
    // Counts bytes as written without writing them: a test starts the count
    // near the format's limit.
    void AddToCount(uint64_t bytes) { bytesWritten_ += bytes; }

private:
    // Writes the whole header with the current format and sizes in one write.
    void PatchHeader();

    int fd_ = -1;
    bool headerWritten_ = false;
    uint16_t channels_ = 2;
    uint16_t validBits_ = 16;
    uint32_t sampleRate_ = 44100;
    uint32_t channelMask_ = 0;
    uint64_t bytesWritten_ = 0;  // with the header
    int lastError_ = 0;
};

// Writes all of count bytes to a file descriptor; false on failure, with errno.
bool WriteAll(int fd, const void* data, std::size_t count);

}  // namespace trv
