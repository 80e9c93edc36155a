#ifndef TRVAPI32_H
#define TRVAPI32_H
/* The TRV device API: enumerate the capture cards, their inputs and
 * sources, open a source, read and set its properties, capture data blocks,
 * drive hot plug, compare frames and update firmware.
 *
 * Every function returns 0 (or a positive count where stated) for success
 * and a negative ERR_* code for failure; no function raises an exception.
 * Text buffers without a size argument must hold the longest text:
 * 25 bytes for input names, 10 for source names, 69 for error texts. */

#include "trvapi32_errors.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TRVAPI_EXPORT __attribute__((visibility("default")))
#else
#define TRVAPI_EXPORT
#endif

/* Input types */
#define INPUT_TYPE_DVI    0
#define INPUT_TYPE_DLVDS  1
#define INPUT_TYPE_DP     2
#define INPUT_TYPE_HDMI   3
#define INPUT_TYPE_QLVDS  4
#define INPUT_TYPE_OLVDS  5
#define INPUT_TYPE_SLVDS  6
#define INPUT_TYPE_D2LVDS 7
#define INPUT_TYPE_Q2LVDS 8

/* Source types */
#define SOURCE_TYPE_VIDEO     0
#define SOURCE_TYPE_AUDIO     1
#define SOURCE_TYPE_EVENT_LOG 2

/* API card types beyond the card device types 2 (LVDS), 3 (HDMI/DVI) and
 * 4 (DisplayPort): LVDS arrays of two and of four cards. */
#define CARD_TYPE_LVDS_ARRAY2 5
#define CARD_TYPE_LVDS_ARRAY4 6

/* Current family */
TRVAPI_EXPORT int GetDLLVersion(int* major, int* minor, int* build);
TRVAPI_EXPORT int TRVAPI_Initialize(void);
TRVAPI_EXPORT void TRVAPI_Uninitialize(void);
TRVAPI_EXPORT int TRVAPI_Device_Enum(int card, int* cardType);
TRVAPI_EXPORT int TRVAPI_Device_UpdateFirmware(int card, const char* packagePath);
TRVAPI_EXPORT int TRVAPI_Device_GetCardCount(int card, int* count);
TRVAPI_EXPORT int TRVAPI_Device_GetCardInfo(int card, int subCard, int infoId, int size, void* buffer);
TRVAPI_EXPORT int TRVAPI_Device_EnumInputs(int card, int input, int* inputType);
TRVAPI_EXPORT int TRVAPI_Device_EnumSources(int card, int input, int source, int* sourceType);
TRVAPI_EXPORT int TRVAPI_Device_GetInputName(int inputType, char* buffer);
TRVAPI_EXPORT int TRVAPI_Device_GetSourceName(int sourceType, char* buffer);
TRVAPI_EXPORT int TRVAPI_Device_GetSourceHandle(int card, int input, int source, void** handle);
TRVAPI_EXPORT int TRVAPI_Device_ReleaseSourceHandle(void** handle);
TRVAPI_EXPORT int TRVAPI_Property_Update(void* handle, int group);
TRVAPI_EXPORT int TRVAPI_Property_Commit(void* handle, int group);
TRVAPI_EXPORT int TRVAPI_Property_Get(void* handle, int id, int size, void* buffer);
TRVAPI_EXPORT int TRVAPI_Property_Set(void* handle, int id, int size, const void* buffer);
TRVAPI_EXPORT int TRVAPI_Capture_Start(void* handle);
TRVAPI_EXPORT int TRVAPI_Capture_GetBlock(void* handle, int size, void* buffer, int* status, int* frameInfo);
TRVAPI_EXPORT int TRVAPI_Capture_Stop(void* handle);
TRVAPI_EXPORT int TRVAPI_HPD_Pulse(void* handle, int milliseconds);
TRVAPI_EXPORT int TRVAPI_HPD_High(void* handle);
TRVAPI_EXPORT int TRVAPI_HPD_Low(void* handle);
TRVAPI_EXPORT int TRVAPI_VerboseError(int code, char* buffer);
TRVAPI_EXPORT int TRVAPI_CompareFrame(void* handle, int width, int height, const void* frameA, const void* frameB,
                                      void* diff);
TRVAPI_EXPORT int TRVAPI_TestStatus(int a, int b);

/* Older family: a card array appears as a master card with slave cards. */
TRVAPI_EXPORT int TRVInitialize(void);
TRVAPI_EXPORT void TRVUninitialize(void);
TRVAPI_EXPORT int TRVDevice_Enum(int card);
TRVAPI_EXPORT int TRVDevice_GetInfo(int card, int infoId, int size, void* buffer);
TRVAPI_EXPORT int TRVDevice_GetSlaveCount(int card, int* slaves);
TRVAPI_EXPORT int TRVDevice_GetSlaveInfo(int card, int slave, int infoId, int size, void* buffer);
TRVAPI_EXPORT int TRVDevice_EnumInputs(int card, int input, int* inputType);
TRVAPI_EXPORT int TRVDevice_EnumSources(int card, int input, int source, int* sourceType);
TRVAPI_EXPORT int TRVDevice_GetSourceHandle(int card, int input, int source, void** handle);
TRVAPI_EXPORT int TRVDevice_ReleaseSourceHandle(void** handle);
TRVAPI_EXPORT int TRVProperty_Update(void* handle, int group);
TRVAPI_EXPORT int TRVProperty_Commit(void* handle, int group);
TRVAPI_EXPORT int TRVProperty_Get(void* handle, int id, int size, void* buffer);
TRVAPI_EXPORT int TRVProperty_Set(void* handle, int id, int size, const void* buffer);
TRVAPI_EXPORT int TRVCapture_Start(void* handle);
/* The second, seventh and eighth arguments are ignored; frame information
 * comes before status. */
TRVAPI_EXPORT int TRVCapture_GetBlock(void* handle, int ignoredA, int size, void* buffer, int* frameInfo, int* status,
                                      int ignoredB, int ignoredC);
TRVAPI_EXPORT int TRVCapture_Stop(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* TRVAPI32_H */
