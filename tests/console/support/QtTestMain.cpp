// One QApplication for every test of the program, as the console has one.
#include "tests/console/support/QtMessageCheck.h"
#include "tests/support/QtTestRun.h"

int main(int argc, char** argv)
{
    consoletest::InstallQtMessageCheck();
    const int result = testsupport::RunTestsUnderOneApplication(argc, argv);
    // A fault reported between the tests fails the program too.
    return consoletest::QtMessageFaults() > 0 ? 1 : result;
}
