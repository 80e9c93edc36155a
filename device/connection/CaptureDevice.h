#pragma once

namespace trv::dev {
// What a connection needs of the virtual device it captures from.
class CaptureCard;

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // Cards taking part in the open input (cards 0 to n-1).
    virtual int ActiveCardCount() const = 0;
    virtual int GetCardCount() const = 0;
    // Raises EException(ERR_NO_SUCH_CARD) outside the list.
    virtual CaptureCard* GetCaptureCard(int index) = 0;
};

}  // namespace trv::dev
