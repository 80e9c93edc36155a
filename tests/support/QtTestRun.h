#pragma once
// Runs a test program's tests under one QApplication, as the console has
// one, in the C locale for numbers whatever the desktop's.
#include <clocale>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/thread/NamedThread.h"

namespace testsupport {

inline int RunTestsUnderOneApplication(int& argc, char** argv)
{
    int result = 0;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setQuitOnLastWindowClosed(false);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // As the console does: the pooled workers of painting finish leaving.
    trv::WaitForThreadsNamed("Thread (pooled)", 2000);
    return result;
}

}  // namespace testsupport
