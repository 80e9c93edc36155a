#pragma once

namespace consoletest {

// Fails the running test on a Qt message that shows a fault of the console's
// painting ("QBackingStore::endPaint() called with active painter": a paint
// left its painter active). A message outside any test fails the program:
// QtMessageFaults() counts them, and the test main returns non-zero. Every
// message still reaches the previous handler, so it shows in the log.
void InstallQtMessageCheck();
int QtMessageFaults();

}  // namespace consoletest
