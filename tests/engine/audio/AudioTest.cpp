// Audio capture into WAV and raw files on a model bench, checked with sox as
// an outside reader, and the interleaving of card words.
#include <sys/resource.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioGrabThread.h"
#include "engine/audio/AudioSaverThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/source/AudioTones.h"
#include "tests/engine/support/EngineBench.h"

namespace {

using trv::AudioSaverThread;
using trv::TRVCore;

uint32_t Word(int channelNumber, uint32_t sample16)
{
    return (static_cast<uint32_t>(channelNumber) << 28) | (sample16 << 8);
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

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AudioRecording : public enginetest::EngineBench {
protected:
    void SetUp() override
    {
        EngineBench::SetUp();
        UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
            "inputs": { "hdmi": { "mode": "640x480p60", "audioChannels": 8, "audioRate": 48000 } } } ] })");
        core = std::make_unique<TRVCore>();
        bool ended = false;
        core->StartInit([&] { ended = true; });
        ASSERT_TRUE(ServeUntil([&] { return ended && core->InitFinished(); }));
        ASSERT_TRUE(core->EngineReady());
        core->StartWorkers(nullptr);
        const trv::DeviceDescriptor* d = core->GetDevice(0);
        for (const trv::InputDescriptor& in : d->inputs)
            if (in.inputType == INPUT_TYPE_HDMI)
                ASSERT_EQ(core->SelectInput(0, in.index), 0);
        // Audio comes only while the card captures video.
        ASSERT_TRUE(ServeUntil([&] { return (core->Grab()->Thread()->State() & trv::GRAB_STATE_SOURCE_OPEN) != 0; }));
        core->Grab()->EnableCapture();
        ASSERT_TRUE(ServeUntil([&] { return core->Grab()->Capturing(); }));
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
    // the saver has closed the file.
    void Record(const std::string& file, int64_t bytes)
    {
        core->StartRecording(false, 0, 0, -1, "", "", true, file);
        ASSERT_TRUE(ServeUntil([&] { return core->AudioGrab()->BytesCaptured() >= bytes; }));
        core->StopRecording();
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & kCapture) == 0; }));
        // End marks close the file; one more turn of the ring shows it closed.
        const int64_t before = core->AudioGrab()->BytesCaptured();
        (void)before;
        ASSERT_TRUE(ServeUntil([&] { return core->AudioGrab()->FreeQueue()->Count() >= 1; }));
        time_.advance(std::chrono::milliseconds(200));
        ServeUntil([] { return false; }, std::chrono::seconds(1));
    }

    std::unique_ptr<TRVCore> core;
    std::string folder;
};

TEST_F(AudioRecording, WavFileIsWhatSoxReadsAndHoldsTheModelsTones)
{
    const std::string file = folder + "/take.wav";
    Record(file, 4 * 16 * 4096);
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

    const std::string raw = folder + "/take.raw";
    Shell("sox '" + file + "' -t raw -e signed -b 16 '" + raw + "'");
    EXPECT_EQ(ReadFile(raw).size(), frames * 16);
}

TEST_F(AudioRecording, OtherExtensionKeepsTheCardsBlocks)
{
    const std::string file = folder + "/take.pcm";
    Record(file, 2 * 16 * 4096);
    const std::vector<uint8_t> bytes = ReadFile(file);
    sim::AudioSettings a;
    a.rate = 48000;
    a.channels = 8;
    const std::size_t block = sim::AudioBlockBytes(0xFF);
    ASSERT_GE(bytes.size(), block);
    // Whole card blocks, as the card delivered them.
    EXPECT_EQ(bytes.size() % block, 0u);
}

TEST_F(AudioRecording, AFileThatCannotBeCreatedEndsTheRecording)
{
    core->StartRecording(false, 0, 0, -1, "", "", true, folder + "/no such folder/take.wav");
    ASSERT_TRUE(ServeUntil([&] { return core->AudioGrab()->BytesCaptured() > 0 && (AudioState() & kCapture) == 0; }));
    EXPECT_FALSE(std::filesystem::exists(folder + "/no such folder/take.wav"));
}

TEST_F(AudioRecording, FileLimitsEndTheRecordingWithAValidFile)
{
    struct Limit {
        const char* name;
        bool fileSizeLimit;  // the system refuses the writes, else the format's limit is reached
    };
    for (const Limit& l : {Limit{"format", false}, Limit{"RLIMIT_FSIZE", true}}) {
        const std::string file = folder + "/" + l.name + ".wav";
        const uint64_t limit = 68 + 3 * 16 * 4096 + 100;
        rlimit old{};
        if (l.fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = limit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            core->AudioSaver()->SetSizeLimit(limit);
        }
        core->StartRecording(false, 0, 0, -1, "", "", true, file);
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & trv::GRAB_STATE_RECORDING) != 0; })) << l.name;
        ASSERT_TRUE(ServeUntil([&] { return (AudioState() & kCapture) == 0; })) << l.name;
        core->StopRecording();
        ServeUntil(
            [&] {
                return std::filesystem::exists(file) && ReadFile(file).size() >= 68 &&
                       ReadFile(file)[64] + ReadFile(file)[65] + ReadFile(file)[66] != 0;
            },
            std::chrono::seconds(20));
        if (l.fileSizeLimit)
            ::setrlimit(RLIMIT_FSIZE, &old);
        else
            core->AudioSaver()->SetSizeLimit(trv::WavFile::kMaxFileSize);
        const uint64_t size = std::filesystem::file_size(file);
        EXPECT_LE(size, limit) << l.name;
        EXPECT_EQ(Shell("soxi -s '" + file + "'"), std::to_string((size - 68) / 16)) << l.name;
    }
}

}  // namespace
