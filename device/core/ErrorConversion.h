#pragma once
#include "device/core/EException.h"
#include "trvapi32_errors.h"

#include <new>

// Runs body and turns whatever it raises into the code the API reports: an
// EException its own code, an allocation failure -16, anything else -46.
// (Access violations have no C++ form: callers check pointers themselves and
// return -47 where the fault would have been.)
template <class Body>
int CallConverted(Body&& body) noexcept
{
    try {
        return body();
    } catch (const EException& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_RESOURCES;
    } catch (...) {
        return ERR_UNKNOWN_EXCEPTION;
    }
}
