#include "device/core/EException.h"
#include "device/core/Mutex.h"
#include "device/core/ErrorConversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

TEST(MutexRequest, NestedRequestsInOneThreadDoNotBlock)
{
    Mutex mutex;
    {
        MutexRequest outer(&mutex);
        MutexRequest inner(&mutex);
        bool other = true;
        std::thread([&] { other = mutex.Lock(1); }).join();
        EXPECT_FALSE(other);
    }
    bool other = false;
    std::thread([&] {
        other = mutex.Lock(0);
        if (other)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(CallConverted, TurnsEveryExceptionIntoItsCode)
{
    EXPECT_EQ(CallConverted([] { return 7; }), 7);
    EXPECT_EQ(CallConverted([]() -> int { throw EException(ERR_NO_SUCH_INPUT); }), ERR_NO_SUCH_INPUT);
    EXPECT_EQ(CallConverted([]() -> int { throw std::bad_alloc(); }), ERR_OUT_OF_RESOURCES);
    EXPECT_EQ(CallConverted([]() -> int { throw std::runtime_error("x"); }), ERR_UNKNOWN_EXCEPTION);
    EXPECT_EQ(CallConverted([]() -> int { throw 5; }), ERR_UNKNOWN_EXCEPTION);
    EXPECT_STREQ(EException(-4).what(), "");
}
