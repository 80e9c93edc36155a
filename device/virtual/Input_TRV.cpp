#include "device/virtual/Input_TRV.h"

#include "device/core/EException.h"
#include "device/virtual/Source_TRV.h"
#include "device/virtual/VirtualDevice_TRV.h"
#include "trvapi32_errors.h"

Input_TRV::Input_TRV(VirtualDevice_TRV* device, int inputType, int cardCount)
    : inputType_(inputType), cardCount_(cardCount), device_(device)
{
}

Input_TRV::~Input_TRV()
{
    sources_.clear();
}

ApiSource* Input_TRV::GetSource(int index)
{
    if (index < 0 || index >= GetSourceCount())
        throw EException(ERR_NO_SUCH_SOURCE);
    return sources_[static_cast<std::size_t>(index)].get();
}

void Input_TRV::AddSource(std::unique_ptr<Source_TRV> source)
{
    sources_.push_back(std::move(source));
}

int Input_TRV::OpenCount()
{
    MutexRequest lock(&mutex_);
    return openCount_;
}

int Input_TRV::Open()
{
    MutexRequest lock(&mutex_);
    if (openCount_ > 0)
        return ++openCount_;
    // Taken under the device's lock, so two inputs opening at once cannot
    // both become active.
    const int result = device_->AcquireInput(this, cardCount_);
    if (result < 0)
        return result;
    openCount_ = 1;
    return 1;
}

int Input_TRV::Close()
{
    MutexRequest lock(&mutex_);
    if (openCount_ == 0)
        return 0;
    if (openCount_ > 1)
        return --openCount_;
    device_->ReleaseInput(this);
    openCount_ = 0;
    return 0;
}
