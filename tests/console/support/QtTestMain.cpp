// One QApplication for every test of the program, as the console has one.
#include <clocale>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/thread/NamedThread.h"
#include "tests/console/support/QtMessageCheck.h"

int main(int argc, char** argv)
{
    consoletest::InstallQtMessageCheck();
    int result = 0;
    {
        QApplication app(argc, argv);
        // The console reads and writes numbers in the C locale whatever the desktop's.
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setQuitOnLastWindowClosed(false);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // As the console does: the pooled workers of painting finish leaving.
    trv::WaitForThreadsNamed("Thread (pooled)", 2000);
    // A fault reported between the tests fails the program too.
    return consoletest::QtMessageFaults() > 0 ? 1 : result;
}
