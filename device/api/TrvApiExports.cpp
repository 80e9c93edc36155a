// The exported functions: thin forwarders to the system manager and to the
// connection of an open source. No exception leaves them.
#include "trvapi32.h"

#include "device/api/ApiNames.h"
#include "device/api/ApiState.h"
#include "device/api/ErrorTexts.h"
#include "device/core/ErrorConversion.h"
#include "trv_version.h"

#include <climits>
#include <cstring>

using namespace trv::dev;

namespace {

// A call with the manager check: -5 before initialisation.
template <class Body>
int ManagerCall(Body&& body)
{
    SystemManager* manager = CurrentManager();
    if (!manager)
        return ERR_INIT_FAILED;
    return CallConverted([&] { return body(*manager); });
}

// A call with the handle check: -4 unless the handle is open. The call is
// counted in flight so a concurrent release cannot free the connection
// under it.
template <class Body>
int HandleCall(void* handle, Body&& body)
{
    return ManagerCall([&](SystemManager& manager) {
        OpenHandleList::Use use = manager.Handles().Acquire(handle);
        SourceConnection* connection = use.Source()->Connection();
        if (!connection)
            return ERR_DEVICE_NOT_OPEN;
        return body(*connection);
    });
}

int CopyName(const char* name, char* buffer)
{
    if (!name)
        return ERR_INVALID_PARAMETER;
    if (!buffer)
        return ERR_ACCESS_VIOLATION;
    std::memcpy(buffer, name, std::strlen(name) + 1);
    return ERR_NONE;
}

}  // namespace

extern "C" {

int GetDLLVersion(int* major, int* minor, int* build)
{
    if (!major || !minor || !build)
        return ERR_INVALID_PARAMETER;
    // The fourth number of the version is not reported.
    *major = TRV_VERSION_MAJOR;
    *minor = TRV_VERSION_MINOR;
    *build = TRV_VERSION_PATCH;
    return ERR_NONE;
}

int TRVAPI_Initialize(void)
{
    return ApiInitialize();
}
void TRVAPI_Uninitialize(void)
{
    ApiUninitialize();
}

int TRVAPI_Device_Enum(int card, int* cardType)
{
    return ManagerCall([&](SystemManager& m) { return m.GetCardType(card, cardType); });
}

int TRVAPI_Device_UpdateFirmware(int card, const char* packagePath)
{
    return ManagerCall([&](SystemManager& m) { return m.UpdateFirmware(card, packagePath); });
}

int TRVAPI_Device_GetCardCount(int card, int* count)
{
    return ManagerCall([&](SystemManager& m) { return m.GetCardCount(card, count); });
}

int TRVAPI_Device_GetCardInfo(int card, int subCard, int infoId, int size, void* buffer)
{
    return ManagerCall([&](SystemManager& m) { return m.GetCardInfo(card, subCard, infoId, size, buffer); });
}

int TRVAPI_Device_EnumInputs(int card, int input, int* inputType)
{
    return ManagerCall([&](SystemManager& m) { return m.GetInputType(card, input, inputType); });
}

int TRVAPI_Device_EnumSources(int card, int input, int source, int* sourceType)
{
    return ManagerCall([&](SystemManager& m) { return m.GetSourceType(card, input, source, sourceType); });
}

int TRVAPI_Device_GetInputName(int inputType, char* buffer)
{
    return CopyName(InputTypeName(inputType), buffer);
}
int TRVAPI_Device_GetSourceName(int sourceType, char* buffer)
{
    return CopyName(SourceTypeName(sourceType), buffer);
}

int TRVAPI_Device_GetSourceHandle(int card, int input, int source, void** handle)
{
    return ManagerCall([&](SystemManager& m) { return m.OpenSource(card, input, source, handle); });
}

int TRVAPI_Device_ReleaseSourceHandle(void** handle)
{
    return ManagerCall([&](SystemManager& m) { return m.ReleaseSource(handle); });
}

int TRVAPI_Property_Update(void* handle, int group)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.UpdateGroup(group); });
}

int TRVAPI_Property_Commit(void* handle, int group)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.CommitGroup(group); });
}

int TRVAPI_Property_Get(void* handle, int id, int size, void* buffer)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.GetProperty(id, size, buffer); });
}

int TRVAPI_Property_Set(void* handle, int id, int size, const void* buffer)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.SetProperty(id, size, buffer); });
}

int TRVAPI_Capture_Start(void* handle)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.StartCapture(); });
}

int TRVAPI_Capture_GetBlock(void* handle, int size, void* buffer, int* status, int* frameInfo)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.GetBlock(size, buffer, status, frameInfo); });
}

int TRVAPI_Capture_Stop(void* handle)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.StopCapture(); });
}

int TRVAPI_HPD_Pulse(void* handle, int milliseconds)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.HpdPulse(milliseconds); });
}

int TRVAPI_HPD_High(void* handle)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.HpdHigh(); });
}

int TRVAPI_HPD_Low(void* handle)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.HpdLow(); });
}

int TRVAPI_VerboseError(int code, char* buffer)
{
    // Writing through a bad buffer was caught as an unknown exception.
    if (!buffer)
        return ERR_UNKNOWN_EXCEPTION;
    return CallConverted([&] {
        std::string text = ErrorText(code);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return ERR_NONE;
    });
}

int TRVAPI_CompareFrame(void* handle, int width, int height, const void* frameA, const void* frameB, void* diff)
{
    return HandleCall(handle, [&](SourceConnection& c) { return c.CompareFrame(width, height, frameA, frameB, diff); });
}

int TRVAPI_TestStatus(int, int)
{
    return ERR_NOT_SUPPORTED;
}

int TRVInitialize(void)
{
    return TRVAPI_Initialize();
}
void TRVUninitialize(void)
{
    TRVAPI_Uninitialize();
}

int TRVDevice_Enum(int card)
{
    int type = 0;
    return TRVAPI_Device_Enum(card, &type);
}

int TRVDevice_GetInfo(int card, int infoId, int size, void* buffer)
{
    return TRVAPI_Device_GetCardInfo(card, 0, infoId, size, buffer);
}

int TRVDevice_GetSlaveCount(int card, int* slaves)
{
    if (!CurrentManager())
        return ERR_INIT_FAILED;
    if (!slaves)
        return ERR_INVALID_PARAMETER;
    int count = 0;
    int result = TRVAPI_Device_GetCardCount(card, &count);
    if (result < 0)
        return result;
    *slaves = count - 1;
    return result;
}

int TRVDevice_GetSlaveInfo(int card, int slave, int infoId, int size, void* buffer)
{
    // slave + 1 must not overflow; -1 is out of range like any bad index.
    int subCard = slave < INT_MAX ? slave + 1 : -1;
    return TRVAPI_Device_GetCardInfo(card, subCard, infoId, size, buffer);
}

int TRVDevice_EnumInputs(int card, int input, int* inputType)
{
    return TRVAPI_Device_EnumInputs(card, input, inputType);
}

int TRVDevice_EnumSources(int card, int input, int source, int* sourceType)
{
    return TRVAPI_Device_EnumSources(card, input, source, sourceType);
}

int TRVDevice_GetSourceHandle(int card, int input, int source, void** handle)
{
    return TRVAPI_Device_GetSourceHandle(card, input, source, handle);
}

int TRVDevice_ReleaseSourceHandle(void** handle)
{
    return TRVAPI_Device_ReleaseSourceHandle(handle);
}
int TRVProperty_Update(void* handle, int group)
{
    return TRVAPI_Property_Update(handle, group);
}
int TRVProperty_Commit(void* handle, int group)
{
    return TRVAPI_Property_Commit(handle, group);
}
int TRVProperty_Get(void* handle, int id, int size, void* buffer)
{
    return TRVAPI_Property_Get(handle, id, size, buffer);
}

int TRVProperty_Set(void* handle, int id, int size, const void* buffer)
{
    return TRVAPI_Property_Set(handle, id, size, buffer);
}

int TRVCapture_Start(void* handle)
{
    return TRVAPI_Capture_Start(handle);
}

int TRVCapture_GetBlock(void* handle, int, int size, void* buffer, int* frameInfo, int* status, int, int)
{
    return TRVAPI_Capture_GetBlock(handle, size, buffer, status, frameInfo);
}

int TRVCapture_Stop(void* handle)
{
    return TRVAPI_Capture_Stop(handle);
}

}  // extern "C"
