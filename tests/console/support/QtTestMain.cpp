// One QApplication for every test of the program, as the console has one.
#include <clocale>

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/console/support/QtMessageCheck.h"

int main(int argc, char** argv)
{
    consoletest::InstallQtMessageCheck();
    QApplication app(argc, argv);
    // The console reads and writes numbers in the C locale whatever the desktop's.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A fault reported between the tests fails the program too.
    return consoletest::QtMessageFaults() > 0 ? 1 : result;
}
