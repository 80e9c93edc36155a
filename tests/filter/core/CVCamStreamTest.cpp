#include "filter/core/CVCamStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace trv::filter {
namespace {

class FakeAllocator final : public SampleAllocator {
public:
    HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override
    {
        last = request;
        ++calls;
        if (failWith != S_OK)
            return failWith;
        *actual = request;
        if (shortBy)
            actual->cbBuffer -= shortBy;
        return S_OK;
    }
    AllocatorProperties last;
    int calls = 0;
    HRESULT failWith = S_OK;
    int32_t shortBy = 0;
};

MediaType TypeOfSize(int32_t width, int32_t height)
{
    MediaType t = DefaultMediaType();
    t.format.bmiHeader.biWidth = width;
    t.format.bmiHeader.biHeight = height;
    t.format.bmiHeader.biSizeImage = BitmapSize(t.format.bmiHeader);
    t.lSampleSize = t.format.bmiHeader.biSizeImage;
    return t;
}

// Connects the pin as the element does: the current type becomes the
// connection type, then the buffers are decided.
HRESULT Connect(CVCamStream& pin, FakeAllocator& allocator)
{
    MediaType t;
    EXPECT_EQ(pin.GetMediaType(0, &t), S_OK);
    EXPECT_EQ(pin.SetMediaType(t), S_OK);
    AllocatorProperties request;
    return pin.DecideBufferSize(allocator, &request);
}

// Writes a frame whose pixel at (x, y) is y * 65536 + x and publishes it.
void DeliverRamp(CVCamStream& pin)
{
    const int32_t w = pin.GetVideoWidth(), h = pin.GetVideoHeight();
    uint32_t* p = pin.GetVideoPtr();
    ASSERT_NE(p, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p[y * w + x] = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
    pin.SwapVideoPtr();
}

// Connects the pin at width x height and hands over a ramp.
void ConnectWithRamp(CVCamStream& pin, FakeAllocator& allocator, int32_t width, int32_t height)
{
    ASSERT_EQ(pin.SetFormat(TypeOfSize(width, height)), S_OK);
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    DeliverRamp(pin);
}

// A sample of width x height pixels, followed by a guard zone it must not touch.
std::vector<uint32_t> Sample(CVCamStream& pin, int32_t width, int32_t height)
{
    constexpr uint32_t kGuard = 0xCCCCCCCC;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<uint32_t> sample(pixels + 16, kGuard);
    EXPECT_EQ(pin.FillBuffer(reinterpret_cast<uint8_t*>(sample.data()), pixels * 4, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::vector<uint32_t>(sample.begin() + static_cast<std::ptrdiff_t>(pixels), sample.end()),
              std::vector<uint32_t>(16, kGuard));
    sample.resize(pixels);
    return sample;
}

// The ramp of DeliverRamp as a sample shows it: pixel (x, y) shows ramp pixel at(x, y).
std::vector<uint32_t> RampSample(int32_t width, int32_t height,
                                 const std::function<std::pair<uint32_t, uint32_t>(uint32_t, uint32_t)>& at)
{
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const auto [rx, ry] = at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            v.push_back(ry << 16 | rx);
        }
    return v;
}

TEST(CVCamStream, ConnectsAt800x600WithThreeFrameSizedSamples)
{
    CVCamStream pin;
    EXPECT_EQ(pin.GetVideoPtr(), nullptr);  // no buffers before the connection
    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    EXPECT_EQ(allocator.last.cBuffers, 3);
    EXPECT_EQ(allocator.last.cbBuffer, 800 * 600 * 4);
    EXPECT_EQ(pin.GetVideoWidth(), 800);
    EXPECT_EQ(pin.GetVideoHeight(), 600);
    EXPECT_NE(pin.GetVideoPtr(), nullptr);
}

TEST(CVCamStream, SetFormatGivesTheProducerBuffersOfTheNewSizeAtOnce)
{
    CVCamStream pin;
    ASSERT_EQ(pin.SetFormat(TypeOfSize(1920, 1080)), S_OK);
    EXPECT_EQ(pin.GetVideoWidth(), 1920);
    EXPECT_EQ(pin.GetVideoHeight(), 1080);
    uint32_t* back = pin.GetVideoPtr();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0], 0u);
    EXPECT_EQ(back[1920 * 1080 - 1], 0u);
    // The same size again keeps the buffers and what the producer wrote.
    back[0] = 42;
    ASSERT_EQ(pin.SetFormat(TypeOfSize(1920, 1080)), S_OK);
    EXPECT_EQ(pin.GetVideoPtr(), back);
    EXPECT_EQ(back[0], 42u);

    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    EXPECT_EQ(pin.GetVideoPtr(), back);  // the connection keeps them
    EXPECT_EQ(allocator.last.cbBuffer, 1920 * 1080 * 4);
    MediaType got;
    ASSERT_EQ(pin.GetFormat(&got), S_OK);
    EXPECT_EQ(got.format.bmiHeader.biWidth, 1920);
}

// The producer's buffer follows the connection's size when it differs (a
// connection made before the producer's SetFormat reached it); the picture
// handed over last stays.
TEST(CVCamStream, ConnectionOfAnotherSizeReplacesTheProducersBuffer)
{
    CVCamStream pin;
    ASSERT_EQ(pin.SetFormat(TypeOfSize(64, 32)), S_OK);
    DeliverRamp(pin);
    MediaType connection;
    ASSERT_EQ(pin.GetMediaType(0, &connection), S_OK);
    ASSERT_EQ(pin.SetMediaType(connection), S_OK);
    ASSERT_EQ(pin.SetFormat(TypeOfSize(32, 16)), S_OK);
    EXPECT_EQ(pin.GetVideoWidth(), 32);
    FakeAllocator allocator;
    AllocatorProperties request;
    ASSERT_EQ(pin.DecideBufferSize(allocator, &request), S_OK);
    EXPECT_EQ(pin.GetVideoWidth(), 64);
    EXPECT_EQ(pin.GetVideoHeight(), 32);
    EXPECT_EQ(allocator.last.cbBuffer, 64 * 32 * 4);
    const std::vector<uint32_t> ramp = RampSample(64, 32, [](uint32_t x, uint32_t y) { return std::pair{x, y}; });
    EXPECT_EQ(Sample(pin, 64, 32), ramp);
    DeliverRamp(pin);
    DeliverRamp(pin);
    EXPECT_EQ(Sample(pin, 64, 32), ramp);
}

TEST(CVCamStream, SetFormatWhileConnectedAsksForReconnection)
{
    CVCamStream pin;
    int reconnects = 0;
    pin.SetReconnectHandler([&] { ++reconnects; });
    ASSERT_EQ(pin.SetFormat(TypeOfSize(640, 480)), S_OK);
    EXPECT_EQ(reconnects, 0);
    pin.SetConnected(true);
    ASSERT_EQ(pin.SetFormat(TypeOfSize(320, 240)), S_OK);
    EXPECT_EQ(reconnects, 1);
}

TEST(CVCamStream, SetFormatRefusesTypesItCannotStream)
{
    CVCamStream pin;
    MediaType caps;
    VideoStreamConfigCaps unused;
    ASSERT_EQ(pin.GetStreamCaps(0, &caps, &unused), S_OK);
    EXPECT_EQ(pin.SetFormat(caps), E_INVALIDARG);  // the 24-bit capability type
    EXPECT_EQ(pin.SetFormat(TypeOfSize(0, 600)), E_INVALIDARG);
    EXPECT_EQ(pin.SetFormat(TypeOfSize(800, -600)), E_INVALIDARG);
    MediaType got;
    ASSERT_EQ(pin.GetFormat(&got), S_OK);
    EXPECT_TRUE(SameMediaType(got, DefaultMediaType()));
}

TEST(CVCamStream, MediaTypeEnumerationAndCheck)
{
    CVCamStream pin;
    MediaType t;
    EXPECT_EQ(pin.GetMediaType(-1, &t), E_INVALIDARG);
    EXPECT_EQ(pin.GetMediaType(1, &t), VFW_S_NO_MORE_ITEMS);
    ASSERT_EQ(pin.GetMediaType(0, &t), S_OK);
    EXPECT_TRUE(SameMediaType(t, DefaultMediaType()));
    EXPECT_EQ(pin.CheckMediaType(t), S_OK);
    EXPECT_EQ(pin.CheckMediaType(TypeOfSize(640, 480)), E_INVALIDARG);
    EXPECT_EQ(pin.SetMediaType(TypeOfSize(640, 480)), E_INVALIDARG);
}

TEST(CVCamStream, CapabilitiesAndPropertySet)
{
    CVCamStream pin;
    int count = 0, size = 0;
    EXPECT_EQ(pin.GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(size, 128);
    EXPECT_EQ(pin.GetNumberOfCapabilities(nullptr, &size), E_POINTER);
    MediaType t;
    VideoStreamConfigCaps c;
    ASSERT_EQ(pin.GetStreamCaps(7, &t, &c), S_OK);
    EXPECT_EQ(t.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(c.InputSize.cx, 800);
    EXPECT_EQ(pin.Set(AMPROPSETID_Pin, 0, nullptr, 0, nullptr, 0), E_NOTIMPL);
    uint32_t returned = 0;
    EXPECT_EQ(pin.Get(AMPROPSETID_Pin, 0, nullptr, 0, nullptr, 0, &returned), S_OK);
    EXPECT_EQ(returned, 16u);
}

TEST(CVCamStream, AllocatorFailuresFailTheDecision)
{
    {
        CVCamStream pin;
        FakeAllocator allocator;
        allocator.shortBy = 4;
        EXPECT_EQ(Connect(pin, allocator), E_FAIL);
    }
    {
        CVCamStream pin;
        FakeAllocator allocator;
        allocator.failWith = E_INVALIDARG;
        EXPECT_EQ(Connect(pin, allocator), E_INVALIDARG);
    }
}

TEST(CVCamStream, BuffersStartBlack)
{
    CVCamStream pin;
    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    std::vector<uint8_t> sample(800 * 600 * 4, 0x5A);
    ASSERT_EQ(pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr), S_OK);
    for (uint8_t b : sample)
        ASSERT_EQ(b, 0);
}

TEST(CVCamStream, TimeStampsAdvanceByTheFrameTimeFromZero)
{
    CVCamStream pin;
    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    pin.OnThreadCreate();
    std::vector<uint8_t> sample(800 * 600 * 4);
    for (int64_t k = 0; k < 4; ++k) {
        int64_t start = -1, end = -1;
        ASSERT_EQ(pin.FillBuffer(sample.data(), sample.size(), &start, &end), S_OK);
        EXPECT_EQ(start, k * 166666);
        EXPECT_EQ(end, (k + 1) * 166666);
    }
    pin.OnThreadCreate();
    int64_t start = -1, end = -1;
    pin.FillBuffer(sample.data(), sample.size(), &start, &end);
    EXPECT_EQ(start, 0);
}

struct CopyCase {
    const char* what;
    uint8_t flip;
    std::size_t samplePixels;
    int32_t width = 8;
};

class CVCamStreamCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CVCamStreamCopy, CopiesRowsInOrderAndNeverPastTheSample)
{
    const CopyCase& c = GetParam();
    const int32_t w = c.width, h = 6;
    CVCamStream pin;
    FakeAllocator allocator;
    ConnectWithRamp(pin, allocator, w, h);
    pin.SetVideoFlip(c.flip);
    // A guard zone after the sample catches any write past its end.
    constexpr uint32_t kGuard = 0xCCCCCCCC;
    std::vector<uint32_t> sample(c.samplePixels + 16, kGuard);
    ASSERT_EQ(pin.FillBuffer(reinterpret_cast<uint8_t*>(sample.data()), c.samplePixels * 4, nullptr, nullptr), S_OK);
    const std::size_t frame = static_cast<std::size_t>(w) * h;
    const std::size_t copied =
        c.flip ? std::min<std::size_t>(h, c.samplePixels / w) * w : std::min(frame, c.samplePixels);
    for (std::size_t i = 0; i < sample.size(); ++i) {
        if (i < copied) {
            const uint32_t y = static_cast<uint32_t>(i / w), x = static_cast<uint32_t>(i % w);
            const uint32_t srcRow = c.flip ? static_cast<uint32_t>(h - 1) - y : y;
            ASSERT_EQ(sample[i], srcRow << 16 | x) << c.what << " pixel " << i;
        } else {
            ASSERT_EQ(sample[i], kGuard) << c.what << " pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CVCamStreamCopy,
                         ::testing::Values(CopyCase{"plain", 0, 48}, CopyCase{"flip", 1, 48},
                                           CopyCase{"plain short sample", 0, 20}, CopyCase{"flip short sample", 1, 20},
                                           CopyCase{"flip tiny sample", 1, 3}, CopyCase{"plain larger sample", 0, 60},
                                           // rows longer than the flipped copy's pieces
                                           CopyCase{"flip wide rows", 1, 6 * 300, 300},
                                           CopyCase{"flip wide rows short sample", 1, 4 * 300 + 7, 300}),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// After a new size the front keeps the last picture handed over until the
// producer hands over one of that size: a sample of the old size shows it as
// it was, one of the new size shows it fitted (each pixel the one nearest its
// centre), never a frame nobody wrote. The producer writes whole frames of
// the new size meanwhile (a buffer too small shows under AddressSanitizer).
TEST(CVCamStream, ANewSizeShowsTheLastPictureUntilTheProducerDeliversAtIt)
{
    using Pixel = std::pair<uint32_t, uint32_t>;
    struct Case {
        const char* what;
        int32_t width, height;  // the new size
        bool connect;           // the stream renegotiated before the next frame
        uint8_t flip;
        std::function<Pixel(uint32_t, uint32_t)> shown;  // of the 16 x 8 ramp
    };
    const Case cases[] = {
        {"the stream still at the old size", 8, 4, false, 0,
         [](uint32_t x, uint32_t y) {
             return Pixel{x, y};
         }},
        {"smaller", 8, 4, true, 0,
         [](uint32_t x, uint32_t y) {
             return Pixel{2 * x + 1, 2 * y + 1};
         }},
        {"larger", 32, 16, true, 0,
         [](uint32_t x, uint32_t y) {
             return Pixel{x / 2, y / 2};
         }},
        {"smaller, flipped", 8, 4, true, 1,
         [](uint32_t x, uint32_t y) {
             return Pixel{2 * x + 1, 6 - 2 * y};
         }},
        {"wider only", 24, 8, true, 0,
         [](uint32_t x, uint32_t y) {
             return Pixel{(2 * x + 1) * 16 / 48, y};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVCamStream pin;
        FakeAllocator allocator;
        ConnectWithRamp(pin, allocator, 16, 8);
        pin.SetVideoFlip(c.flip);
        ASSERT_EQ(pin.SetFormat(TypeOfSize(c.width, c.height)), S_OK);
        EXPECT_EQ(pin.GetVideoWidth(), c.width);
        EXPECT_EQ(pin.GetVideoHeight(), c.height);
        if (c.connect)
            ASSERT_EQ(Connect(pin, allocator), S_OK);
        const int32_t w = c.connect ? c.width : 16, h = c.connect ? c.height : 8;
        EXPECT_EQ(Sample(pin, w, h), RampSample(w, h, c.shown));

        pin.SetVideoFlip(0);
        DeliverRamp(pin);
        DeliverRamp(pin);  // into the buffer the first one's swap gave back
        if (!c.connect) {
            EXPECT_EQ(Sample(pin, 16, 8), RampSample(16, 8,
                                                     [&](uint32_t x, uint32_t y) {
                                                         return Pixel{(2 * x + 1) * 8 / 32, (2 * y + 1) * 4 / 16};
                                                     }))
                << "the new frame, fitted to the old samples";
            ASSERT_EQ(Connect(pin, allocator), S_OK);
        }
        EXPECT_EQ(Sample(pin, c.width, c.height), RampSample(c.width, c.height, [](uint32_t x, uint32_t y) {
                      return Pixel{x, y};
                  }));
    }
}

// A sample may repeat the bytes of an earlier copy only while a copy now
// would give the same bytes; a refused repeat stamps nothing.
TEST(CVCamStream, RepeatStandsOnlyWhileACopyWouldGiveTheSameBytes)
{
    struct Case {
        const char* what;
        std::function<void(CVCamStream&, FakeAllocator&)> change;
        bool repeats;
    };
    const Case cases[] = {
        {"nothing", [](CVCamStream&, FakeAllocator&) {}, true},
        {"flip set to what it was", [](CVCamStream& pin, FakeAllocator&) { pin.SetVideoFlip(0); }, true},
        {"the same type again", [](CVCamStream& pin, FakeAllocator&) { pin.SetFormat(TypeOfSize(16, 8)); }, true},
        {"a frame handed over",
         [](CVCamStream& pin, FakeAllocator&) {
             uint32_t* p = pin.GetVideoPtr();
             std::fill(p, p + 16 * 8, 0x00ABCDEFu);
             pin.SwapVideoPtr();
         },
         false},
        {"flip set", [](CVCamStream& pin, FakeAllocator&) { pin.SetVideoFlip(1); }, false},
        // The front keeps the picture until the producer hands over one of the new size.
        {"a new size", [](CVCamStream& pin, FakeAllocator&) { pin.SetFormat(TypeOfSize(8, 4)); }, true},
        {"a new size, then its connection",
         [](CVCamStream& pin, FakeAllocator& allocator) {
             pin.SetFormat(TypeOfSize(8, 8));
             Connect(pin, allocator);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVCamStream pin;
        FakeAllocator allocator;
        ConnectWithRamp(pin, allocator, 16, 8);
        std::vector<uint8_t> first(16 * 8 * 4, 0x5A), now(first.size(), 0x5A);
        int64_t start = -1, end = -1, repeatStart = -1, repeatEnd = -1;
        uint64_t picture = 0;
        ASSERT_EQ(pin.FillBuffer(first.data(), first.size(), &start, &end, &picture), S_OK);
        c.change(pin, allocator);
        const HRESULT repeat = pin.RepeatBuffer(first.size(), picture, &repeatStart, &repeatEnd);
        int64_t copyStart = -1;
        ASSERT_EQ(pin.FillBuffer(now.data(), now.size(), &copyStart, nullptr), S_OK);
        EXPECT_EQ(repeat, c.repeats ? S_OK : S_FALSE);
        EXPECT_EQ(now == first, c.repeats) << "the case shows what it claims";
        if (c.repeats) {
            EXPECT_EQ(repeatStart, end);
            EXPECT_EQ(repeatEnd, end + 166666);
            EXPECT_EQ(copyStart, repeatEnd);
        } else {
            EXPECT_EQ(copyStart, end) << "a refused repeat stamps nothing";
        }
    }
}

// Between a new size for the producer and the stream's renegotiation the
// last picture is held; samples stamped as any other.
TEST(CVCamStream, HoldsTheLastPictureOnlyUntilTheStreamCaughtUp)
{
    CVCamStream pin;
    ASSERT_EQ(pin.SetFormat(TypeOfSize(16, 8)), S_OK);
    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    int64_t start = -1, end = -1;
    EXPECT_EQ(pin.HoldBuffer(16 * 8 * 4, &start, &end), S_FALSE) << "the frames fit";
    std::vector<uint8_t> sample(16 * 8 * 4);
    ASSERT_EQ(pin.FillBuffer(sample.data(), sample.size(), &start, &end), S_OK);

    ASSERT_EQ(pin.SetFormat(TypeOfSize(8, 4)), S_OK);
    int64_t heldStart = -1, heldEnd = -1;
    EXPECT_EQ(pin.HoldBuffer(16 * 8 * 4, &heldStart, &heldEnd), S_OK);
    EXPECT_EQ(heldStart, end);
    EXPECT_EQ(heldEnd, end + 166666);
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    start = -1;
    EXPECT_EQ(pin.HoldBuffer(8 * 4 * 4, &start, &end), S_FALSE);
    EXPECT_EQ(start, -1) << "nothing stamped";
}

// The delivery handler runs after each swap, when the new front is the one a
// copy takes, and without the pin's locks: it may call the pin.
TEST(CVCamStream, EachSwapCallsTheDeliveryHandlerAfterwards)
{
    CVCamStream pin;
    ASSERT_EQ(pin.SetFormat(TypeOfSize(4, 2)), S_OK);
    std::vector<uint64_t> seen;
    pin.SetDeliveryHandler([&] {
        std::vector<uint8_t> sample(4 * 2 * 4);
        pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr);
        seen.push_back(pin.Deliveries() * 1000 + sample[0]);
    });
    for (uint8_t v = 1; v <= 3; ++v) {
        uint32_t* p = pin.GetVideoPtr();
        std::fill(p, p + 8, v);
        pin.SwapVideoPtr();
    }
    EXPECT_EQ(seen, (std::vector<uint64_t>{1001, 2002, 3003}));
}

// The producer fills whole frames of one value and swaps; every sample must
// then hold one frame's value throughout, never a mix of two.
TEST(CVCamStream, SwapNeverTearsASample)
{
    constexpr int32_t w = 256, h = 128;
    CVCamStream pin;
    ASSERT_EQ(pin.SetFormat(TypeOfSize(w, h)), S_OK);
    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (uint32_t value = 1; !stop.load(); ++value) {
            uint32_t* p = pin.GetVideoPtr();
            std::fill(p, p + w * h, value);
            pin.SwapVideoPtr();
        }
    });
    std::vector<uint32_t> sample(w * h);
    int torn = 0;
    for (int i = 0; i < 300; ++i) {
        pin.FillBuffer(reinterpret_cast<uint8_t*>(sample.data()), sample.size() * 4, nullptr, nullptr);
        for (uint32_t v : sample)
            if (v != sample[0]) {
                ++torn;
                break;
            }
    }
    stop = true;
    producer.join();
    EXPECT_EQ(torn, 0);
}

// A streaming thread that copies without pause must still let the producer
// swap after at most the copies already under way.
TEST(CVCamStream, BusyStreamingNeverStarvesTheProducer)
{
    constexpr int32_t w = 512, h = 256;
    CVCamStream pin;
    ASSERT_EQ(pin.SetFormat(TypeOfSize(w, h)), S_OK);
    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread streamer([&] {
        std::vector<uint8_t> sample(w * h * 4);
        while (!stop.load()) {
            pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr);
            copies.fetch_add(1);
        }
    });
    while (copies.load() == 0)
        std::this_thread::yield();
    std::vector<int> waited;
    for (int i = 0; i < 101; ++i) {
        const int before = copies.load();
        pin.SwapVideoPtr();
        waited.push_back(copies.load() - before);
    }
    stop = true;
    streamer.join();
    // The copy in progress, one that began just before the producer asked,
    // and one count still in flight. A producer the scheduler preempts
    // between its reads sees more now and then; a starved one on every swap.
    std::nth_element(waited.begin(), waited.begin() + 50, waited.end());
    EXPECT_LE(waited[50], 3);
}

TEST(CVCamStream, LockVideoHoldsOffTheCopyAndIsRecursive)
{
    CVCamStream pin;
    FakeAllocator allocator;
    ASSERT_EQ(Connect(pin, allocator), S_OK);
    pin.LockVideo();
    pin.SwapVideoPtr();  // takes the lock again on the same thread
    std::atomic<bool> copied{false};
    std::thread streamer([&] {
        std::vector<uint8_t> sample(16);
        pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr);
        copied = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(copied.load());
    pin.UnlockVideo();
    streamer.join();
    EXPECT_TRUE(copied.load());
}

}  // namespace
}  // namespace trv::filter
