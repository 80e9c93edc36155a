#pragma once
// A video, audio or link-event source of an input; a pointer to it is the
// API's source handle. While open it holds one count on its input and one on
// its device, and owns the connection that does the capture and property work.
#include "device/connection/Connection_TRV.h"
#include "device/core/Mutex.h"
#include "device/system/DeviceModel.h"

#include <memory>

class Input_TRV;

class Source_TRV : public ApiSource {
public:
    Source_TRV(Input_TRV* input, int sourceType);
    ~Source_TRV() override;
    Source_TRV(const Source_TRV&) = delete;
    Source_TRV& operator=(const Source_TRV&) = delete;

    int SourceType() const override { return sourceType_; }
    Input_TRV& Input() const { return *input_; }

    // The open count, or an ERR_* code with every step undone.
    int Open() override;
    // The open count left; the last close destroys the connection.
    int Close() override;
    int OpenCount();
    SourceConnection* Connection() override;

protected:
    // Makes the connection, keeps it and returns its Open result.
    virtual int CreateConnection() = 0;
    void SetConnection(std::unique_ptr<Connection_TRV> connection) { connection_ = std::move(connection); }
    Connection_TRV* OwnConnection() { return connection_.get(); }

private:
    void UndoOpen();

    std::unique_ptr<Connection_TRV> connection_;
    Input_TRV* input_;
    int sourceType_;
    int openCount_ = 0;
    Mutex mutex_;
};
