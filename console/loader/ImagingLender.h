#pragma once
#include <functional>

namespace trv {
class KV_ImgSource;
}

namespace trv::console {

// The save worker's imaging binding as the image loader borrows it. The
// worker may be writing a recording with it, so the lender keeps the worker
// paused for as long as the loader holds the binding.
class ImagingLender {
public:
    virtual ~ImagingLender() = default;

    // Runs use with the binding, the save worker paused until it returns. A
    // pause that times out leaves as its exception, before use runs.
    virtual void Borrow(const std::function<void(KV_ImgSource&)>& use) = 0;
};

}  // namespace trv::console
