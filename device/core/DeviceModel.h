#pragma once
// The parts of the device model the system manager and the API layer hold.
// The card classes (physical and virtual devices, inputs, sources,
// connections) implement these; the manager sees nothing else of them.
#include <memory>
#include <string>

namespace trv::dev {

// The capture and property interface of one open source; every handle call
// of the API ends in one of these. Errors come back as ERR_* codes or as
// EException.
class SourceConnection {
public:
    virtual ~SourceConnection() = default;
    virtual int UpdateGroup(int group) = 0;
    virtual int CommitGroup(int group) = 0;
    virtual int GetProperty(int id, int size, void* buffer) = 0;
    virtual int SetProperty(int id, int size, const void* buffer) = 0;
    virtual int StartCapture() = 0;
    virtual int GetBlock(int size, void* buffer, int* status, int* frameInfo) = 0;
    virtual int StopCapture() = 0;
    virtual int HpdPulse(int milliseconds) = 0;
    virtual int HpdHigh() = 0;
    virtual int HpdLow() = 0;
    virtual int CompareFrame(int width, int height, const void* frameA, const void* frameB, void* diff) = 0;
};

// A video, audio or event-log source of an input; a pointer to it is the
// API's source handle. Open and Close are reference-counted and serialise
// themselves; the connection exists only while the source is open.
class ApiSource {
public:
    virtual ~ApiSource() = default;
    virtual int SourceType() const = 0;
    // The open count after the call, or an ERR_* code.
    virtual int Open() = 0;
    // The open count left, 0 when the source closed (its connection is gone).
    virtual int Close() = 0;
    virtual SourceConnection* Connection() = 0;
};

class ApiInput {
public:
    virtual ~ApiInput() = default;
    virtual int InputType() const = 0;
    // Raises EException(ERR_NO_SUCH_SOURCE) outside the list.
    virtual ApiSource* GetSource(int index) = 0;
};

// One physical capture card.
class CardDevice {
public:
    virtual ~CardDevice() = default;
    virtual int DeviceType() const = 0;
    virtual std::string SerialNumber() const = 0;
    virtual int GetInfo(int infoId, int size, void* buffer) = 0;
    // False when the card's FPGA is not the version the library expects
    // (and the check is not switched off).
    virtual bool CheckFpgaVersion() = 0;
};

// An API card: one card, or a master with its slaves.
class ApiCard {
public:
    virtual ~ApiCard() = default;
    virtual int Type() const = 0;
    virtual int GetCardCount() const = 0;
    // Raises EException(ERR_NO_SUCH_CARD) outside the list.
    virtual CardDevice* GetCard(int index) = 0;
    // Raises EException(ERR_NO_SUCH_INPUT) outside the list.
    virtual ApiInput* GetInput(int index) = 0;
    virtual void AddCard(CardDevice* card) = 0;
    virtual void CreateInputs() = 0;
    virtual int UpdateFirmware(const char* packagePath) = 0;
};

// A function found on the bus, as the manager sees it while discovering.
class FoundDevice {
public:
    virtual ~FoundDevice() = default;
    virtual int DeviceType() const = 0;
};

// A discovery back end. It owns the devices it found; they live as long as
// it does, and the physical devices made for them point to them.
class DeviceEnumerator {
public:
    virtual ~DeviceEnumerator() = default;
    // Called before the model that came from this enumerator is torn down;
    // see SystemDeviceEnumerator.
    virtual void HoldForTeardown() {}
};

}  // namespace trv::dev
