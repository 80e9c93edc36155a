#include "GstTestHelpers.h"
#include "tests/support/PrivateShm.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// The element's trace channel has fixed names in /dev/shm, and some tests
// plant files there as other users: the program gets a /dev/shm of its own
// where the machine permits, so it never meets a viewer or an element of
// another program. Made before main, while the program has one thread.
const std::string g_privateShm = testsupport::PrivateShm("16m");

// GStreamer comes up once for the whole program and goes down at its end, so
// the leak checker sees only what the tests leave behind.
class GstEnvironment : public ::testing::Environment {
public:
    void SetUp() override { gst_init(nullptr, nullptr); }
    void TearDown() override { gst_deinit(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

}  // namespace

namespace trv::filter {

const std::string& NoPrivateShm()
{
    return g_privateShm;
}

}  // namespace trv::filter
