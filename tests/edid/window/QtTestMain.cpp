// One QApplication for every test of the program.
#include <clocale>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/thread/NamedThread.h"

int main(int argc, char** argv)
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
