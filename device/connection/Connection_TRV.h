#pragma once
// The capture and property interface of one open source. The wrappers are
// the only entry points the API uses; connection kinds fill in the *Impl
// operations, the groups they serve and the property tables they add.
#include "device/connection/PropertyTable.h"
#include "device/connection/PropertyValues.h"
#include "device/core/Mutex.h"
#include "device/system/DeviceModel.h"

#include <vector>

class CaptureCard;
class CaptureDevice;

class Connection_TRV : public SourceConnection {
public:
    explicit Connection_TRV(CaptureDevice* device);
    ~Connection_TRV() override;
    Connection_TRV(const Connection_TRV&) = delete;
    Connection_TRV& operator=(const Connection_TRV&) = delete;

    // Runs once, right after construction; its result decides the source's open.
    virtual int Open() = 0;

    int StartCapture() final;
    int GetBlock(int size, void* buffer, int* status, int* frameInfo) final;
    int StopCapture() final;
    int UpdateGroup(int group) final { return GroupIo(group, false); }
    int CommitGroup(int group) final { return GroupIo(group, true); }
    int GetProperty(int id, int size, void* buffer) final { return PropertyIo(id, size, buffer, PROP_MODE_GET); }
    int SetProperty(int id, int size, const void* buffer) final
    {
        // A set only reads the buffer.
        return PropertyIo(id, size, const_cast<void*>(buffer), PROP_MODE_SET);
    }

    int HpdPulse(int milliseconds) override;
    int HpdHigh() override;
    int HpdLow() override;
    int CompareFrame(int width, int height, const void* frameA, const void* frameB, void* diff) override;

    // Kind 1 writes, card by card, a "Device=" header and the register text of
    // the blocks in groupMask; the text always ends with a zero within textSize.
    virtual void DumpRegisters(int kind, unsigned groupMask, char* text, int textSize);

    bool Started() const { return started_; }

protected:
    virtual int StartCaptureImpl();
    virtual int GetBlockImpl(int size, void* buffer, int* status, int* frameInfo);
    virtual int StopCaptureImpl();
    virtual int GroupIo(int group, bool commit);
    // Looks the id up in the class's tables, runs the checks and hands the
    // transfer to TransferProperty.
    virtual int PropertyIo(int id, int size, void* buffer, int mode);
    // The transfer step, for a property whose checks passed. Classes serve
    // their at-once ids and pass the rest to their parent; the base keeps the
    // stored values and reads the timer.
    virtual int TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode);

    // Constructors add their class's table; it is searched before the
    // tables of the parent classes.
    void AddPropertyTable(PropertyTable table);

    CaptureDevice& Device() const { return *device_; }
    int CardCount() const;
    CaptureCard& Card(int index) const;
    PropertyValues& Values() { return values_; }

private:
    Mutex captureLock_;
    bool started_ = false;
    CaptureDevice* device_;
    std::vector<PropertyTable> tables_;
    PropertyValues values_;
};
