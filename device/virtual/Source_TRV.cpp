#include "device/virtual/Source_TRV.h"

#include "device/virtual/Input_TRV.h"
#include "device/virtual/VirtualDevice_TRV.h"
#include "trvapi32_errors.h"

namespace trv::dev {

Source_TRV::Source_TRV(Input_TRV* input, int sourceType) : input_(input), sourceType_(sourceType) {}

Source_TRV::~Source_TRV()
{
    while (OpenCount() > 0) {
        try {
            Close();
        } catch (...) {
            break;
        }
    }
}

int Source_TRV::OpenCount()
{
    MutexRequest lock(&mutex_);
    return openCount_;
}

SourceConnection* Source_TRV::Connection()
{
    return connection_.get();
}

int Source_TRV::Open()
{
    MutexRequest lock(&mutex_);
    if (openCount_ > 0)
        return ++openCount_;
    int result = input_->Open();
    if (result < 0)
        return result;
    VirtualDevice_TRV& device = input_->Device();
    try {
        result = device.Open();
    } catch (...) {
        input_->Close();
        throw;
    }
    if (result < 0) {
        input_->Close();
        return result;
    }
    try {
        result = CreateConnection();
    } catch (...) {
        // A connection that cannot be made gives its counts back as well.
        UndoOpen();
        throw;
    }
    if (result < 0) {
        UndoOpen();
        return result;
    }
    openCount_ = 1;
    return 1;
}

void Source_TRV::UndoOpen()
{
    connection_.reset();
    try {
        input_->Device().Close();
    } catch (...) {
    }
    input_->Close();
}

int Source_TRV::Close()
{
    MutexRequest lock(&mutex_);
    if (openCount_ == 0)
        return 0;
    if (openCount_ > 1)
        return --openCount_;
    openCount_ = 0;
    connection_.reset();
    try {
        input_->Device().Close();
    } catch (...) {
        input_->Close();
        throw;
    }
    input_->Close();
    return 0;
}

}  // namespace trv::dev
