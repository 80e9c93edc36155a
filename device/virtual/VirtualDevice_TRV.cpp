#include "device/virtual/VirtualDevice_TRV.h"

#include "device/connection/CaptureCard.h"
#include "device/core/EException.h"
#include "device/physical/PhysicalDevice_TRV.h"
#include "device/virtual/Input_TRV.h"
#include "device/virtual/PhysicalCaptureCard.h"
#include "trvapi32_errors.h"

#include <exception>
#include <strings.h>

VirtualDevice_TRV::VirtualDevice_TRV(int type) : type_(type) {}

VirtualDevice_TRV::~VirtualDevice_TRV()
{
    // Open sources close with their inputs and give back their device counts.
    inputs_.clear();
    while (OpenCount() > 0) {
        try {
            Close();
        } catch (...) {
        }
    }
}

void VirtualDevice_TRV::AddCard(CardDevice* card)
{
    auto* captureCard = dynamic_cast<CaptureCard*>(card);
    if (!captureCard) {
        auto* physical = dynamic_cast<PhysicalDevice_TRV*>(card);
        if (!physical)
            throw EException(ERR_INVALID_PARAMETER);
        ownedCards_.push_back(std::make_unique<PhysicalCaptureCard>(*physical));
        captureCard = ownedCards_.back().get();
    }
    const int position = FindInsertPosition(*card);
    if (position < 0)
        cards_.push_back(captureCard);
    else
        cards_.insert(cards_.begin() + position, captureCard);
}

int VirtualDevice_TRV::FindInsertPosition(const CardDevice& card) const
{
    const std::string serial = card.SerialNumber();
    for (int i = 1; i < GetCardCount(); ++i)
        if (strcasecmp(cards_[static_cast<std::size_t>(i)]->SerialNumber().c_str(), serial.c_str()) > 0)
            return i;
    return -1;
}

CardDevice* VirtualDevice_TRV::GetCard(int index)
{
    CaptureCard* card = GetCaptureCard(index);
    // Callers see the card they added.
    if (auto* physical = dynamic_cast<PhysicalCaptureCard*>(card))
        return &physical->Card();
    return card;
}

CaptureCard* VirtualDevice_TRV::GetCaptureCard(int index)
{
    if (index < 0 || index >= GetCardCount())
        throw EException(ERR_NO_SUCH_CARD);
    return cards_[static_cast<std::size_t>(index)];
}

ApiInput* VirtualDevice_TRV::GetInput(int index)
{
    if (index < 0 || index >= GetInputCount())
        throw EException(ERR_NO_SUCH_INPUT);
    return inputs_[static_cast<std::size_t>(index)].get();
}

void VirtualDevice_TRV::AddInput(std::unique_ptr<Input_TRV> input)
{
    inputs_.push_back(std::move(input));
}

int VirtualDevice_TRV::UpdateFirmware(const char* packagePath)
{
    // Opens, closes and other updates of this device wait for the whole update.
    MutexRequest lock(&mutex_);
    std::vector<PhysicalDevice_TRV*> cards;
    for (CaptureCard* card : cards_) {
        auto* physical = dynamic_cast<PhysicalCaptureCard*>(card);
        if (!physical)
            return ERR_NOT_SUPPORTED;
        cards.push_back(&physical->Card());
    }
    return fanOut_.Run(cards, packagePath);
}

int VirtualDevice_TRV::AcquireInput(Input_TRV* input, int cardCount)
{
    MutexRequest lock(&mutex_);
    if (activeInput_ && activeInput_ != input)
        return ERR_INPUT_CONFLICT;
    activeInput_ = input;
    activeCardCount_ = cardCount;
    return 0;
}

int VirtualDevice_TRV::ReleaseInput(Input_TRV* input)
{
    MutexRequest lock(&mutex_);
    if (activeInput_ != input)
        return ERR_INPUT_CONFLICT;
    activeInput_ = nullptr;
    return 0;
}

Input_TRV* VirtualDevice_TRV::ActiveInput()
{
    MutexRequest lock(&mutex_);
    return activeInput_;
}

int VirtualDevice_TRV::OpenCount()
{
    MutexRequest lock(&mutex_);
    return openCount_;
}

int VirtualDevice_TRV::Open()
{
    MutexRequest lock(&mutex_);
    if (openCount_ > 0)
        return ++openCount_;
    openCount_ = 1;
    for (CaptureCard* card : cards_) {
        int result;
        try {
            result = card->Open();
        } catch (...) {
            Close();
            throw;
        }
        if (result < 0) {
            Close();
            return result;
        }
    }
    return 1;
}

int VirtualDevice_TRV::Close()
{
    MutexRequest lock(&mutex_);
    if (openCount_ == 0)
        return 0;
    if (openCount_ > 1)
        return --openCount_;
    openCount_ = 0;
    // Every card is closed even when one of them raises; the first error goes on.
    std::exception_ptr error;
    for (CaptureCard* card : cards_) {
        try {
            card->Close();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
    return 0;
}
