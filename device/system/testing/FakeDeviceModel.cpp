#include "device/system/testing/FakeDeviceModel.h"

#include "device/core/EException.h"
#include "trvapi32_errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>

namespace fake {

Connection::Connection(Counters& counters) : counters_(counters), alive_(std::make_unique<int>(1))
{
    ++counters_.liveConnections;
}

Connection::~Connection()
{
    *alive_ = 0;
    --counters_.liveConnections;
}

int Connection::Touch()
{
    ++counters_.calls;
    // Give a concurrent release the chance to run while this call is inside.
    std::this_thread::yield();
    if (*alive_ != 1)
        ++counters_.callsOnDeadConnection;
    return 0;
}

int Connection::UpdateGroup(int group)
{
    Touch();
    return group == kGroup ? 0 : ERR_INVALID_PROPERTY_GROUP;
}
int Connection::CommitGroup(int group)
{
    Touch();
    return group == kGroup ? 0 : ERR_INVALID_PROPERTY_GROUP;
}

int Connection::GetProperty(int id, int size, void* buffer)
{
    Touch();
    if (id != kProperty)
        return ERR_INVALID_PROPERTY;
    if (size == 0)
        return 4;
    if (size < 4 || !buffer)
        return ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(buffer, &value_, 4);
    return 0;
}

int Connection::SetProperty(int id, int size, const void* buffer)
{
    Touch();
    if (id != kProperty)
        return ERR_INVALID_PROPERTY;
    if (size == 0)
        return 4;
    if (size < 4 || !buffer)
        return ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(&value_, buffer, 4);
    return 0;
}

int Connection::StartCapture()
{
    Touch();
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_)
        return ERR_CAPTURE_ALREADY_STARTED;
    started_ = true;
    return 0;
}

int Connection::GetBlock(int size, void* buffer, int* status, int* frameInfo)
{
    Touch();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer)
        return ERR_INVALID_PARAMETER;
    if (!started_)
        return ERR_CAPTURE_NOT_STARTED;
    if (size > 0)
        std::memset(buffer, 0xA5, static_cast<std::size_t>(size));
    if (status)
        *status = kBlockStatus;
    if (frameInfo)
        *frameInfo = kBlockFrameInfo;
    return size;
}

int Connection::StopCapture()
{
    Touch();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_)
        return ERR_CAPTURE_NOT_STARTED;
    started_ = false;
    return 0;
}

int Connection::HpdPulse(int milliseconds)
{
    Touch();
    return milliseconds >= 1 && milliseconds <= 500 ? 0 : ERR_INVALID_PARAMETER;
}

int Connection::HpdHigh()
{
    Touch();
    return 0;
}
int Connection::HpdLow()
{
    Touch();
    return 0;
}

int Connection::CompareFrame(int width, int height, const void* frameA, const void* frameB, void* diff)
{
    Touch();
    if (!frameA || !frameB || !diff || width * height < 8)
        return ERR_INVALID_PARAMETER;
    return 0;
}

int Source::Open()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (openCount_ > 0)
        return ++openCount_;
    if (openError_ < 0)
        return openError_;
    connection_ = std::make_unique<fake::Connection>(counters_);
    return ++openCount_;
}

int Source::Close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (openCount_ == 0)
        return 0;
    if (--openCount_ == 0)
        connection_.reset();
    return openCount_;
}

SourceConnection* Source::Connection()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_.get();
}

int Source::OpenCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openCount_;
}

Input::Input(int type, int openError, Counters& counters) : type_(type)
{
    // Every LVDS input has video and event log; the others audio as well.
    const bool lvds = type == 1 || type >= 4;
    std::vector<int> kinds = lvds ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2};
    for (int kind : kinds)
        sources_.push_back(std::make_unique<Source>(kind, openError, counters));
}

ApiSource* Input::GetSource(int index)
{
    if (index < 0 || index >= SourceCount())
        throw EException(ERR_NO_SUCH_SOURCE);
    return sources_[static_cast<std::size_t>(index)].get();
}

int Card::GetInfo(int, int size, void* buffer)
{
    const int needed = static_cast<int>(info_.serial.size()) + 1;
    if (size == 0)
        return needed;
    if (size < needed || !buffer)
        return ERR_INVALID_PARAMETER;
    std::memcpy(buffer, info_.serial.c_str(), static_cast<std::size_t>(needed));
    return 0;
}

CardDevice* ApiDevice::GetCard(int index)
{
    if (index < 0 || index >= GetCardCount())
        throw EException(ERR_NO_SUCH_CARD);
    return cards_[static_cast<std::size_t>(index)];
}

ApiInput* ApiDevice::GetInput(int index)
{
    if (index < 0 || index >= InputCount())
        throw EException(ERR_NO_SUCH_INPUT);
    return inputs_[static_cast<std::size_t>(index)].get();
}

void ApiDevice::AddCard(CardDevice* card)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto pos = cards_.end();
    for (auto it = cards_.begin() + (cards_.empty() ? 0 : 1); it != cards_.end(); ++it) {
        if (lower((*it)->SerialNumber()) > lower(card->SerialNumber())) {
            pos = it;
            break;
        }
    }
    cards_.insert(pos, card);
}

void ApiDevice::CreateInputs()
{
    int openError = 0;
    for (CardDevice* c : cards_)
        if (auto* fc = dynamic_cast<Card*>(c); fc && fc->OpenError() < 0)
            openError = fc->OpenError();
    auto add = [&](int type) { inputs_.push_back(std::make_unique<Input>(type, openError, counters_)); };
    switch (type_) {
        case 3:
            add(3);
            add(0);
            break;
        case 4:
            add(2);
            break;
        case 2:
            if (cards_.size() == 2) {
                add(4);
                add(7);
                type_ = 5;
            }
            if (cards_.size() == 4) {
                add(5);
                add(8);
                type_ = 6;
            }
            add(1);
            add(6);
            break;
        default:
            break;
    }
}

namespace {

class Found final : public FoundDevice {
public:
    explicit Found(std::size_t index, int type) : index(index), type_(type) {}
    int DeviceType() const override { return type_; }
    std::size_t index;

private:
    int type_;
};

class Enumerator final : public DeviceEnumerator {
public:
    std::vector<std::unique_ptr<Found>> devices;
};

}  // namespace

std::unique_ptr<DeviceEnumerator> Factory::CreateEnumerator(int index, const FoundCallback& onFound)
{
    if (index > 1)
        return nullptr;
    auto enumerator = std::make_unique<Enumerator>();
    if (index == 0) {
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            enumerator->devices.push_back(std::make_unique<Found>(i, cards_[i].deviceType));
            onFound(*enumerator->devices.back());
        }
    }
    return enumerator;
}

std::unique_ptr<CardDevice> Factory::CreatePhysicalDevice(FoundDevice& device)
{
    auto& found = static_cast<Found&>(device);
    if (static_cast<int>(found.index) == failAt)
        throw EException(failCode);
    return std::make_unique<Card>(cards_[found.index]);
}

std::unique_ptr<ApiCard> Factory::CreateVirtualDevice(int deviceType, CardRole)
{
    return std::make_unique<ApiDevice>(deviceType, counters);
}

}  // namespace fake
