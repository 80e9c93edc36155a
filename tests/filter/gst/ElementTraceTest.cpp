/*
 * Tests the trace records the mrvramsrc element writes to the shared-memory channel named DEBUG1,
 * with a TraceViewer in the test owning the ring on the other side. Records are matched to this
 * test by thread id for construction and getter calls, and by the pin's object value for streaming
 * records. Further tests check that without a viewer no trace objects appear, that an undersized
 * ring stays untouched, that instances closing the channel under a streaming one do no harm, and
 * that another user's ring and semaphore receive nothing. A test skips whenever the channel is
 * already held elsewhere.
 */
#include "GstTestHelpers.h"

#include "filter/trace/DebugTrace.h"
#include "filter/trace/TraceViewer.h"
#include "tests/support/OtherUser.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace trv::filter {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChannel = "DEBUG1";

// Opening read-only is enough to tell whether the name exists; any failure, including a refused
// permission, counts as absent.
bool ExistsShm(const std::string& name)
{
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool ExistsSemaphore(const std::string& name)
{
    // An oflag of 0 opens only an existing semaphore and never creates one.
    sem_t* sem = ::sem_open(name.c_str(), 0);
    if (sem == SEM_FAILED)
        return false;
    ::sem_close(sem);
    return true;
}

// The element's channel has a fixed name; a viewer someone runs on this
// machine would own it, and then these tests cannot take it.
std::unique_ptr<TraceViewer> TakeChannel(std::size_t ringBytes = trace_layout::kRingSize)
{
    // The viewer constructor throws when it cannot take the channel; null lets the caller skip
    // instead of fail.
    try {
        return std::make_unique<TraceViewer>(kChannel, ringBytes);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

// Sinks the floating reference so a single unref destroys the element; returns null if the factory
// is missing.
GstElement* NewSource()
{
    GstElement* src = gst_element_factory_make("mrvramsrc", nullptr);
    if (src)
        gst_object_ref_sink(src);
    return src;
}

// Records this thread wrote, as (function, text) pairs.
std::vector<std::pair<std::string, std::string>> OwnMessages(const std::vector<TraceRecord>& records)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : records)
        if (r.threadId == CurrentThreadId() && r.kind == trace_layout::kKindMessage)
            out.emplace_back(r.function, r.text);
    return out;
}

TEST(MrvRamSrcTrace, ElementWritesItsRecordsWhileAViewerExists)
{
    auto viewer = TakeChannel();
    if (!viewer)
        GTEST_SKIP() << "trace channel taken by another viewer";
    GstElement* src = NewSource();
    ASSERT_NE(src, nullptr);
    MRVRamShare* share = QueryMRVRamShare(src);
    ASSERT_NE(share, nullptr);
    // Called only for their trace records; the results are not needed.
    share->GetVideoWidth();
    share->GetVideoHeight();
    share->GetVideoPtr();
    gst_object_unref(src);

    std::vector<TraceRecord> records;
    // Reads up to 20 times 10 ms and stops once the closing record written when the element is
    // destroyed has arrived.
    for (int i = 0; i < 20; ++i) {
        auto more = viewer->Read(10ms);
        records.insert(records.end(), more.begin(), more.end());
        if (!records.empty() && records.back().kind == trace_layout::kKindClosing)
            break;
    }
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().kind, trace_layout::kKindOpened);
    EXPECT_EQ(records.front().text, "New debug process started");
    EXPECT_EQ(records.back().kind, trace_layout::kKindClosing);
    // Construction order of the objects, the three getter calls with the default size and a null
    // frame pointer, then the destructor.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CVCam::CVCam", "CVCam constructor"},
        {"MRVRamShare::MRVRamShare", "MRVRamShare"},
        {"CVCamStream::CVCamStream", "CVCamStream constructor"},
        {"CVCamStream::CVCamStream", "CVCamStream constructor end ..."},
        {"CVCam::CVCam", "CVCam constructor end ..."},
        {"CVCamStream::GetVideoWidth", "Get Video Width (=800)"},
        {"CVCamStream::GetVideoHeight", "Get Video Height (=600)"},
        {"CVCamStream::GetVideoPtr", "Get Video frame pointer (=0x00000000)"},
        {"CVCam::~CVCam", "CVCam Destructor"},
    };
    EXPECT_EQ(OwnMessages(records), expected);
    for (const auto& r : records) {
        if (r.kind != trace_layout::kKindMessage)
            continue;
        // Records from MRVRamShare functions carry one file name and all others the other; every
        // message must also carry a nonzero line.
        EXPECT_EQ(r.file, r.function.rfind("MRVRamShare", 0) == 0 ? ".\\MRVRamSrc_ShareInterface" : ".\\Filters");
        EXPECT_GT(r.line, 0u);
    }
}

TEST(MrvRamSrcTrace, StreamingTracesEachSampleAndTheBufferDecision)
{
    auto viewer = TakeChannel();
    if (!viewer)
        GTEST_SKIP() << "trace channel taken by another viewer";
    uint32_t pin = 0;
    {
        TestPipeline p("mrvramsrc name=src num-buffers=3 ! fakesink sync=false");
        // The pin traces as itself; its sharing interface is its first base.
        pin = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p.interfaces()->share));
        ASSERT_TRUE(p.play());
        ASSERT_EQ(p.waitForEnd(), GST_MESSAGE_EOS);
    }
    // Only this pin's records: other programs' elements may share the channel.
    std::vector<std::string> texts;
    // The pipeline is already destroyed, so ten 10 ms reads drain whatever it left in the ring.
    for (int i = 0; i < 10; ++i)
        for (const auto& r : viewer->Read(10ms))
            if (r.object == pin)
                texts.push_back(r.text);
    auto count = [&](const std::string& t) { return std::count(texts.begin(), texts.end(), t); };
    // Three per-sample records, one for each of the num-buffers=3 buffers.
    EXPECT_EQ(count("lDataLen = 480000 - Resolution req = 480000"), 3);
    // 1920000 is 800 x 600 x 4 bytes; it and the remaining decisions appear once per stream.
    EXPECT_EQ(count("pvi->bmiHeader.biSizeImage = 1920000"), 1);
    EXPECT_EQ(count("DecideBufferSize() - X=800, Y=600"), 1);
    EXPECT_EQ(count("Native format"), 1);
    EXPECT_EQ(count("Allocate frame1"), 1);
    EXPECT_EQ(count("Allocate frame2"), 1);
    EXPECT_EQ(count("OnThreadCreate()"), 1);
    EXPECT_EQ(count("SetMediaType()"), 1);
}

TEST(MrvRamSrcTrace, NoViewerMeansNoTraceObjects)
{
    // An existing ring means a viewer is present, in which case the element is allowed to trace.
    if (ExistsShm(DebugTrace::RingName(kChannel)))
        GTEST_SKIP() << "a viewer is running";
    {
        TestPipeline p("mrvramsrc name=src num-buffers=2 ! fakesink sync=false");
        ASSERT_TRUE(p.play());
        ASSERT_EQ(p.waitForEnd(), GST_MESSAGE_EOS);
        // A trace point after the stream has ended must still create nothing.
        p.interfaces()->share->GetVideoWidth();
    }
    if (ExistsShm(DebugTrace::RingName(kChannel)))
        GTEST_SKIP() << "a viewer appeared meanwhile";
    // The semaphore would exist had the element opened the channel for writing.
    EXPECT_FALSE(ExistsSemaphore(DebugTrace::SemaphoreName(kChannel)));
}

TEST(MrvRamSrcTrace, UndersizedViewerRingIsIgnored)
{
    // A 4096-byte ring is smaller than the layout the element expects, so it must write nothing
    // into it.
    auto viewer = TakeChannel(4096);
    if (!viewer)
        GTEST_SKIP() << "trace channel taken by another viewer";
    GstElement* src = NewSource();
    ASSERT_NE(src, nullptr);
    QueryMRVRamShare(src)->GetVideoWidth();
    gst_object_unref(src);
    // Every byte of the ring must still be zero; the index shows the first one that is not.
    for (std::size_t i = 0; i < viewer->size(); ++i)
        ASSERT_EQ(viewer->data()[i], 0) << i;
}

// Destroying one instance closes the module's channel while another streams
// and traces every sample: the streaming instance must carry on unharmed.
TEST(MrvRamSrcTrace, ClosingTheChannelUnderAStreamingInstanceIsSafe)
{
    auto viewer = TakeChannel();
    if (!viewer)
        GTEST_SKIP() << "trace channel taken by another viewer";
    // The capsfilter admits the default 800 width, so the stream runs all 200 buffers while the
    // loop below runs.
    TestPipeline p("mrvramsrc name=src num-buffers=200 ! video/x-raw,width=800 ! fakesink sync=false");
    ASSERT_TRUE(p.play());
    for (int i = 0; i < 20; ++i) {
        // Each source made and destroyed here closes the module's channel while the pipeline's
        // instance traces every sample.
        GstElement* other = NewSource();
        ASSERT_NE(other, nullptr);
        gst_object_unref(other);
        // Keeps the viewer draining the ring while the channel is closed under the stream.
        viewer->Read(1ms);
    }
    EXPECT_EQ(p.waitForEnd(), GST_MESSAGE_EOS);
}

// True when the file at path holds only zero bytes.
bool OnlyZeros(const std::string& path)
{
    // A file that cannot be opened counts as not all zero.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    // Reads at most one ring's worth of bytes from the start of the file.
    std::vector<uint8_t> bytes(trace_layout::kRingSize);
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    // A read error gives false; an empty file gives true, since no byte is nonzero.
    return n >= 0 && std::all_of(bytes.begin(), bytes.begin() + n, [](uint8_t b) { return b == 0; });
}

// Another user's ring and semaphore, open to all, under the element's names:
// the element traces nothing into them, and their owner cutting the ring
// short under a running pipeline harms nothing, since the element never
// mapped it.
TEST(MrvRamSrcTrace, AnotherUsersChannelGetsNothingAndCannotHurtTheElement)
{
    // Acting as another user needs root, and the files under the element's fixed names must not
    // land in a shared /dev/shm.
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    if (!NoPrivateShm().empty())
        GTEST_SKIP() << "plants files under the element's fixed names, so only in a /dev/shm of its own: "
                     << NoPrivateShm();
    const uid_t other = testsupport::OtherUid(0);
    const std::string ring = DebugTrace::RingPath(kChannel);
    const std::string sem = DebugTrace::SemaphorePath(kChannel);
    ASSERT_EQ(testsupport::AsUser(other,
                                  [&] {
                                      // O_EXCL makes the setup fail instead of reusing leftover
                                      // objects; fchmod sets 0666 whatever the umask removed.
                                      const int fd = ::open(ring.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
                                      const bool made = fd >= 0 && ::fchmod(fd, 0666) == 0 &&
                                                        ::ftruncate(fd, trace_layout::kRingSize) == 0;
                                      // The semaphore starts at 0, so any post by the element
                                      // would show in the count read at the end.
                                      sem_t* s = ::sem_open(DebugTrace::SemaphoreName(kChannel).c_str(),
                                                            O_CREAT | O_EXCL, 0666, 0);
                                      // The lambda reports 0 only if the ring and semaphore were
                                      // both made and opened to all users.
                                      return made && s != SEM_FAILED && ::chmod(sem.c_str(), 0666) == 0 ? 0 : 1;
                                  }),
              0);
    {
        TestPipeline p("mrvramsrc name=src num-buffers=20 ! fakesink sync=false");
        const FilterInterfaces* interfaces = p.interfaces();
        ASSERT_NE(interfaces, nullptr);
        // Construction has already happened, the point at which the element would write its start
        // record into an owned ring.
        EXPECT_TRUE(OnlyZeros(ring)) << "the element wrote its start record into another user's ring";
        // Were the ring mapped, the next trace point would die of SIGBUS.
        ASSERT_EQ(testsupport::AsUser(other, [&] { return ::truncate(ring.c_str(), 0) == 0 ? 0 : 1; }), 0);
        ASSERT_TRUE(p.play());
        EXPECT_EQ(p.waitForEnd(), GST_MESSAGE_EOS);
        // One more trace point after the stream ended, against the truncated ring.
        interfaces->share->GetVideoWidth();
    }
    sem_t* s = ::sem_open(DebugTrace::SemaphoreName(kChannel).c_str(), 0);
    ASSERT_NE(s, SEM_FAILED);
    int posts = -1;
    ::sem_getvalue(s, &posts);
    ::sem_close(s);
    // A count of 0 means the element never posted the other user's semaphore.
    EXPECT_EQ(posts, 0);
    ::unlink(ring.c_str());
    ::unlink(sem.c_str());
}

}  // namespace
}  // namespace trv::filter
