#include "engine/trvcore/TRVAPI32LIB.h"

#include "trvapi32.h"

namespace trv {

TRVAPI32LIB::TRVAPI32LIB(int& result, int* major, int* minor, int* build)
{
    if (major && minor && build) {
        *major = 2;
        *minor = 0;
        *build = 9;
    }
    result = TRVAPI_Initialize();
}

TRVAPI32LIB::~TRVAPI32LIB()
{
    TRVAPI_Uninitialize();
}

}  // namespace trv
