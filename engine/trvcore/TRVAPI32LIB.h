#pragma once

namespace trv {

// Stands for the initialised device library: constructing it initialises the
// library (card discovery), destroying it uninitialises it.
class TRVAPI32LIB {
public:
    // result: 0 or the negative code of the failed initialisation. The
    // version outputs are written only when all three are given.
    TRVAPI32LIB(int& result, int* major, int* minor, int* build);
    virtual ~TRVAPI32LIB();
    TRVAPI32LIB(const TRVAPI32LIB&) = delete;
    TRVAPI32LIB& operator=(const TRVAPI32LIB&) = delete;
};

}  // namespace trv
