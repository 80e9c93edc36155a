// One QApplication for every test of the program.
#include "tests/support/QtTestRun.h"

int main(int argc, char** argv)
{
    return testsupport::RunTestsUnderOneApplication(argc, argv);
}
