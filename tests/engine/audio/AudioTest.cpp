// Audio capture into WAV and raw files on a model bench, checked with sox as
// an outside reader, and the interleaving of card words.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioGrabThread.h"
#include "engine/audio/AudioSaverThread.h"
#include "engine/core/ScopedPause.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/source/AudioTones.h"
#include "tests/engine/support/EngineBench.h"
#include "tests/engine/support/TemporaryNames.h"

namespace {

using trv::AudioSaverThread;
using trv::TRVCore;

uint32_t Word(int channelNumber, uint32_t sample16)
{
    return (static_cast<uint32_t>(channelNumber) << 28) | (sample16 << 8);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

TEST(InterleaveTest, CardWordsBecomeInterleavedSamples)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        int channels;
        int32_t result;
        std::vector<uint8_t> out;  // the first bytes of the output
    };
    const Case cases[] = {
        {"channel number 3 is channel 2",
         {Word(1, 0x1122), Word(2, 0x3344), Word(3, 0x00AB)},
         3,
         6,
         {0x22, 0x11, 0x44, 0x33, 0xAB, 0x00}},
        {"channel numbers 0 and 9 carry no sample",
         {Word(9, 0x5555), Word(0, 0x6666), Word(1, 0x0102)},
         1,
         2,
         {0x02, 0x01}},
        {"channels beyond the file's are skipped", {Word(1, 0x0102), Word(2, 0x0304)}, 1, 2, {0x02, 0x01}},
        {"two frames", {Word(1, 1), Word(2, 2), Word(1, 3), Word(2, 4)}, 2, 8, {1, 0, 2, 0, 3, 0, 4, 0}},
        {"no samples", {0, 0}, 8, 0, {}},
        {"unbalanced channels do not fit", std::vector<uint32_t>(8, Word(8, 0x7777)), 8, -4, {}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> in = Bytes(c.words);
        // Guard bytes after the buffer show any write outside it.
        std::vector<uint8_t> out(in.size() + 16, 0xEE);
        const int32_t size = static_cast<int32_t>(in.size());
        EXPECT_EQ(AudioSaverThread::Interleave(in.data(), size, c.channels, 16, out.data(), size), c.result) << c.name;
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(out[i], c.out[i]) << c.name << " byte " << i;
        for (std::size_t i = in.size(); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << c.name << ": written past the buffer";
    }
}

// A block the read filled only in part: the saver writes the bytes read, not
// the stale rest of the block, to raw and WAV files alike.
TEST(AudioSaverTest, OnlyTheBytesReadOfAShortBlockReachTheFile)
{
    trv::ManualGuiDispatcher gui;
    trv::ScopedGuiDispatcher scoped{&gui};
    simtest::TempStateDir dir;
    const std::vector<uint8_t> read = Bytes({Word(1, 0x0102), Word(2, 0x0304)});
    const std::vector<uint8_t> stale = Bytes({Word(1, 0x7777), Word(2, 0x7777)});
    struct Case {
        const char* name;
        std::size_t header;
        std::vector<uint8_t> written;
    };
    const Case cases[] = {
        {"short.pcm", 0, read},
        {"short.wav", 68, {0x02, 0x01, 0x04, 0x03}},
    };
    for (const Case& c : cases) {
        const std::string file = dir.path() + "/" + c.name;
        trv::AudioQueue back;
        AudioSaverThread saver;
        saver.SetOutputQueue(&back);
        saver.SetFile(file);
        trv::AudioBlockDescriptor block;
        block.channels = 2;
        block.sampleRate = 48000;
        block.capacity = static_cast<int32_t>(read.size() + stale.size());
        block.count = static_cast<int32_t>(read.size());
        block.data = read;
        block.data.insert(block.data.end(), stale.begin(), stale.end());
        block.data.resize(2 * block.data.size());
        for (uint32_t flags : {uint32_t{trv::AUDIO_BLOCK_RECORD}, uint32_t{trv::AUDIO_BLOCK_END}}) {
            block.flags = flags;
            saver.InputQueue()->Push(&block);
            saver.Step();
            ASSERT_EQ(back.Pop(0), &block);
        }
        const std::vector<uint8_t> bytes = ReadFile(file);
        ASSERT_EQ(bytes.size(), c.header + c.written.size()) << c.name;
        EXPECT_TRUE(
            std::equal(c.written.begin(), c.written.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.header)))
            << c.name;
    }
}

std::string Shell(const std::string& command)
{
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            text += buffer;
        ::pclose(p);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class AudioRecording : public enginetest::EngineBench {
protected:
    void SetUp() override
    {
        EngineBench::SetUp();
        UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
            "inputs": { "hdmi": { "mode": "640x480p60", "audioChannels": 8, "audioRate": 48000 } } } ] })");
        core = std::make_unique<TRVCore>();
        // Audio comes only while the card captures video.
        ASSERT_NO_FATAL_FAILURE(StartCapturing(*core, INPUT_TYPE_HDMI));
        folder = state_.path() + "/audio";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        if (core) {
            core->CloseDevice();
            core->StopWorkers();
            core.reset();
        }
        EngineBench::TearDown();
    }

    uint64_t AudioState() const { return core->AudioGrab()->Thread()->State(); }
    static constexpr uint64_t kCapture = trv::GRAB_STATE_RECORDING | trv::GRAB_STATE_LIVE;

    // Records until `bytes` of card data came, then stops and waits until
    // the saver has written every block the card delivered.
    void Record(const std::string& file, int64_t bytes)
    {
        core->StartRecording(false, 0, 0, -1, "", "", true, file);
        // The count starts again with the recording's capture.
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & trv::GRAB_STATE_RECORDING) != 0; }));
        ASSERT_TRUE(ServeUntil([&] { return core->AudioGrab()->BytesCaptured() >= bytes; }));
        core->StopRecording();
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & kCapture) == 0; }));
        // Every block of the ring back home: the saver has written all it was
        // given. The grab worker stays held between two steps for the whole
        // wait, or the end mark it sends every step would always be on its way.
        trv::ScopedPause pause(*core->AudioGrab()->Thread());
        ASSERT_TRUE(ServeUntil(
            [&] { return core->AudioGrab()->FreeQueue()->Count() == core->AudioGrab()->BlocksInExistence(); }));
    }

    // The WAV file's header holds its data size: the saver brings it up to
    // date after every block it writes, and at the close.
    static bool SizesIn(const std::string& file)
    {
        const std::vector<uint8_t> b = ReadFile(file);
        return b.size() >= 68 && (b[64] | b[65] | b[66] | b[67]) != 0;
    }

    std::unique_ptr<TRVCore> core;
    std::string folder;
};

TEST_F(AudioRecording, WavFileIsWhatSoxReadsAndHoldsTheModelsTones)
{
    const std::string file = folder + "/take.wav";
    // A recording replaces a file of the same name.
    std::ofstream(file) << std::string(300000, 'x');
    Record(file, 4 * 16 * 4096);
    ASSERT_TRUE(ServeUntil([&] { return SizesIn(file); }));
    EXPECT_EQ(Shell("soxi -t '" + file + "'"), "wav");
    EXPECT_EQ(Shell("soxi -c '" + file + "'"), "8");
    EXPECT_EQ(Shell("soxi -r '" + file + "'"), "48000");
    EXPECT_EQ(Shell("soxi -b '" + file + "'"), "16");
    const std::vector<uint8_t> bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 68u);
    const std::size_t frames = (bytes.size() - 68) / 16;
    EXPECT_EQ(Shell("soxi -s '" + file + "'"), std::to_string(frames));
    // Header fields sox does not show.
    auto le = [&](std::size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
        return v;
    };
    EXPECT_EQ(le(4, 4), bytes.size() - 8);
    EXPECT_EQ(le(20, 2), 0xFFFEu);
    EXPECT_EQ(le(28, 4), 16u * 48000u);
    EXPECT_EQ(le(32, 2), 16u);
    EXPECT_EQ(le(34, 2), 16u);
    EXPECT_EQ(le(38, 2), 16u);
    EXPECT_EQ(le(40, 4), 0x603Fu);
    EXPECT_EQ(le(64, 4), bytes.size() - 68);

    EXPECT_EQ((bytes.size() - 68) % 16, 0u) << "whole frames of eight channels";

    // The samples as sox reads them are the model's tones, block after block
    // from the start of the capture; the device library clears the samples
    // of the first sixteenth of a start's first block.
    const std::string raw = folder + "/take.raw";
    Shell("sox '" + file + "' -t raw -e signed -b 16 '" + raw + "'");
    const std::vector<uint8_t> pcm = ReadFile(raw);
    ASSERT_EQ(pcm.size(), frames * 16);
    ASSERT_GE(frames, 2u * sim::kAudioBlockSamples);
    sim::AudioSettings tones;
    tones.rate = 48000;
    tones.channels = 8;
    const std::size_t clearedWords = sim::AudioBlockBytes(0xFF) / 16 / 4;
    int wrong = 0;
    for (std::size_t i = 0; i < frames && wrong < 5; ++i) {
        for (int ch = 0; ch < 8; ++ch) {
            const std::size_t word = sim::kAudioHeaderWords + (i % sim::kAudioBlockSamples) * 8 + ch;
            const int16_t expected =
                i < sim::kAudioBlockSamples && word < clearedWords ? 0 : sim::ToneSample(tones, ch, i);
            const auto got = static_cast<int16_t>(pcm[16 * i + 2 * ch] | pcm[16 * i + 2 * ch + 1] << 8);
            if (got != expected) {
                ADD_FAILURE() << "frame " << i << " channel " << ch << ": " << got << ", expected " << expected;
                ++wrong;
            }
        }
    }
    EXPECT_NE(sim::ToneSample(tones, 0, sim::kAudioBlockSamples), 0) << "the check sees real tones";
}

// The saver held while blocks are read: the stop returns only once it has
// written every one of them and closed the file, so whoever looks then finds
// the whole file.
TEST_F(AudioRecording, StopReturnsOnceTheFileIsComplete)
{
    trv::GenericThread& saver = *core->AudioSaver()->Thread();
    trv::GenericThreadTimeouts limits = saver.Timeouts();
    limits.stepWait = testsupport::kSafetyNet;  // held longer than a halt would allow
    saver.SetTimeouts(limits);
    const int64_t block = static_cast<int64_t>(sim::AudioBlockBytes(0xFF));
    struct Case {
        const char* name;
        int64_t header;
        int64_t bytesPerBlock;  // of the file, for a card block
    };
    for (const Case& c :
         {Case{"held.wav", 68, 16 * static_cast<int64_t>(sim::kAudioBlockSamples)}, Case{"held.pcm", 0, block}}) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/" + c.name;
        core->StartRecording(false, 0, 0, -1, "", "", true, file);
        // The count starts again with the recording's capture.
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & trv::GRAB_STATE_RECORDING) != 0; }));
        // Held only now: before the recording the end marks would pile up
        // at it and leave the grab worker no block to read into.
        saver.Pause();
        const int64_t atHold = core->AudioGrab()->BytesCaptured();
        ASSERT_TRUE(ServeUntil([&] { return core->AudioGrab()->BytesCaptured() >= atHold + 2 * block; }));
        // Runs at the first GUI call the stop serves, which only a stop that
        // waits for the saver does; else right after it.
        bool stopWaited = false;
        gui_.post([&] {
            stopWaited = core->Stopping();
            saver.Resume();
        });
        core->StopRecording();
        const bool exists = std::filesystem::exists(file);
        const std::vector<uint8_t> bytes = ReadFile(file);
        gui_.processPending();  // a stop that did not wait leaves the closure queued
        EXPECT_TRUE(stopWaited);
        ASSERT_TRUE(exists);
        const int64_t captured = core->AudioGrab()->BytesCaptured();
        ASSERT_EQ(captured % block, 0);
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), c.header + captured / block * c.bytesPerBlock);
        if (c.header > 0) {
            ASSERT_GE(bytes.size(), 68u);
            EXPECT_EQ(bytes[64] | bytes[65] << 8 | bytes[66] << 16 | bytes[67] << 24,
                      static_cast<int>(bytes.size()) - 68);
        }
    }
}

TEST_F(AudioRecording, OtherExtensionKeepsTheCardsBlocks)
{
    const std::string file = folder + "/take.pcm";
    Record(file, 2 * static_cast<int64_t>(sim::AudioBlockBytes(0xFF)));
    const std::vector<uint8_t> bytes = ReadFile(file);
    sim::AudioSettings a;
    a.rate = 48000;
    a.channels = 8;
    const std::size_t block = sim::AudioBlockBytes(0xFF);
    ASSERT_GE(bytes.size(), 2 * block);
    // Whole card blocks, 32-bit words and headers included, as the device
    // library delivered them: the model's blocks from the start, the first
    // with only the channel numbers left in its first sixteenth.
    ASSERT_EQ(bytes.size() % block, 0u);
    std::vector<uint8_t> expected(block);
    for (std::size_t b = 0; b < bytes.size() / block; ++b) {
        sim::GenerateAudioBlock(a, 0xFF, b, expected.data(), block);
        if (b == 0)
            for (std::size_t w = 0; w < block / 16 / 4; ++w)
                expected[4 * w] = expected[4 * w + 1] = expected[4 * w + 2] = 0, expected[4 * w + 3] &= 0xF0;
        EXPECT_TRUE(
            std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(b * block)))
            << "block " << b;
    }
}

// Another user's link or a named pipe under the audio name: the recording
// goes into a new file of that name; the link's target is never written and
// nothing waits on the pipe.
TEST_F(AudioRecording, WhatStandsUnderTheAudioNameIsReplacedNeverFollowedOrWaitedOn)
{
    namespace fs = std::filesystem;
    // A shared sticky folder, as /tmp, where another user made the entries.
    const std::string shared = folder + "/shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string target = folder + "/victim.txt";
    const std::string victim = "thirty bytes of someone's file";
    std::ofstream(target) << victim;
    constexpr uid_t kOther = 40001;
    struct Case {
        const char* name;
        bool pipe;
    };
    for (const Case& c :
         {Case{"link.wav", false}, Case{"link.pcm", false}, Case{"pipe.wav", true}, Case{"pipe.pcm", true}}) {
        SCOPED_TRACE(c.name);
        const std::string file = shared + "/" + c.name;
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
        } else {
            fs::create_symlink(target, file);
        }
        if (::geteuid() == 0)
            ASSERT_EQ(::lchown(file.c_str(), kOther, kOther), 0);
        Record(file, 2 * static_cast<int64_t>(sim::AudioBlockBytes(0xFF)));
        EXPECT_EQ(core->AudioGrab()->StopReason(), "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_GT(fs::file_size(file), trv::WavFile::kHeaderSize) << "the recording is in the new file";
        EXPECT_EQ(ReadFile(target), std::vector<uint8_t>(victim.begin(), victim.end()));
    }
    // Nothing of the writers is left behind.
    for (const auto& entry : fs::directory_iterator(shared))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The file cannot be created: the audio worker ends the recording, and its
// stop reason names the file and gives the system's reason.
TEST_F(AudioRecording, AFileThatCannotBeCreatedEndsTheRecordingWithTheReason)
{
    std::filesystem::create_directory(folder + "/folder.wav");
    struct Case {
        std::string file;
        std::string why;
    };
    // Where the temporary could not be made the reason names it, else the file.
    const std::string missing = folder + "/no such folder/";
    const std::string pid = std::to_string(::getpid());
    const Case cases[] = {
        {missing + "take.wav", "the temporary file '" + missing + ".take.wav." + pid +
                                   "-N.part' could not be created: No such file or directory"},
        {missing + "take.pcm", "the temporary file '" + missing + ".take.pcm." + pid +
                                   "-N.part' could not be created: No such file or directory"},
        {folder + "/" + std::string(260, 'a') + ".wav", "File name too long"},
        {folder + "/" + std::string(260, 'a') + ".pcm", "File name too long"},
        {folder + "/folder.wav", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        core->StartRecording(false, 0, 0, -1, "", "", true, c.file);
        ASSERT_TRUE(
            ServeUntil([&] { return !core->AudioGrab()->StopReason().empty() && (AudioState() & kCapture) == 0; }));
        EXPECT_EQ(enginetest::CountMasked(core->AudioGrab()->StopReason()),
                  "Record stopped because the audio file '" + c.file + "' could not be created (" + c.why + ")");
        core->StopRecording();
        EXPECT_FALSE(core->IsRecording());
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/no such folder/take.wav"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/folder.wav"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary left: " << entry.path();
}

TEST_F(AudioRecording, FileLimitsEndTheRecordingWithAValidFile)
{
    constexpr uint64_t kBlockPcm = 16 * sim::kAudioBlockSamples;  // one card block as 8 x 16-bit frames
    struct Limit {
        const char* name;
        bool fileSizeLimit;  // the system refuses the writes, else the count reaches the format's limit
    };
    for (const Limit& l : {Limit{"format", false}, Limit{"RLIMIT_FSIZE", true}}) {
        SCOPED_TRACE(l.name);
        const std::string file = folder + "/" + l.name + ".wav";
        // Room for two blocks and a bit, either way.
        const uint64_t room = 68 + 2 * kBlockPcm + 100;
        const uint64_t countStart = trv::WavFile::kMaxFileSize - room;
        rlimit old{};
        if (l.fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = room;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            core->AudioSaver()->SetCountStart(countStart);
        }
        core->StartRecording(false, 0, 0, -1, "", "", true, file);
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & trv::GRAB_STATE_RECORDING) != 0; }));
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & kCapture) == 0; })) << "the recording ends by itself";
        EXPECT_EQ(core->AudioGrab()->StopReason(),
                  "Record stopped because the audio file '" + file + "' " +
                      (l.fileSizeLimit ? "could not be written (File too large)"
                                       : "reached the size a WAV file can hold (4 GiB)"));
        core->StopRecording();
        ASSERT_TRUE(ServeUntil([&] { return SizesIn(file); }));
        if (l.fileSizeLimit)
            ::setrlimit(RLIMIT_FSIZE, &old);
        else
            core->AudioSaver()->SetCountStart(0);
        const std::vector<uint8_t> bytes = ReadFile(file);
        auto le32 = [&](std::size_t at) {
            return static_cast<uint64_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
                   static_cast<uint64_t>(bytes[at + 3]) << 24;
        };
        if (l.fileSizeLimit) {
            // The block cut short by the limit is taken back: whole frames only.
            EXPECT_EQ(bytes.size(), 68 + 2 * kBlockPcm);
            EXPECT_EQ(le32(4), bytes.size() - 8);
            EXPECT_EQ(Shell("soxi -s '" + file + "'"), std::to_string((bytes.size() - 68) / 16));
        } else {
            // Every whole block that fitted is there, and the 32-bit sizes
            // hold the count without wrapping.
            EXPECT_EQ(bytes.size(), 68 + 2 * kBlockPcm);
            const uint64_t count = countStart + bytes.size();
            EXPECT_LE(count, trv::WavFile::kMaxFileSize);
            EXPECT_EQ(le32(4), count - 8);
            EXPECT_EQ(le32(64), count - 68);
        }
    }
}

}  // namespace
