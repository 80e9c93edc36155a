/* A plain C client of the shared library: proves the public headers are C
 * and that the exports link and behave. Without arguments it runs on a
 * bench without cards; with "capture" it opens the first card's video
 * source, sets a property, reads it back and captures one block, using
 * nothing but the public headers. */
#include "trvapi32.h"
#include "trvapi32_props.h"
#include "trv_version.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void expect_int(const char* what, int got, int want)
{
    if (got != want) {
        fprintf(stderr, "%s: got %d, want %d\n", what, got, want);
        ++failures;
    }
}

static int capture_one_block(void)
{
    int type = 0, inputType = -1, sourceType = -1;
    int value = 0, size = 0, status = 0, frameInfo = 0, width = 0, height = 0, got = 0;
    unsigned char* block = NULL;
    void* handle = NULL;
    const int format = PIXEL_FORMAT_RGB24;
    const int cropOn = 1;

    expect_int("Initialize", TRVAPI_Initialize(), ERR_NONE);
    expect_int("Enum", TRVAPI_Device_Enum(0, &type), ERR_NONE);
    expect_int("card type", type, DEVICE_TYPE_HDMI_DVI);
    expect_int("EnumInputs", TRVAPI_Device_EnumInputs(0, 0, &inputType), ERR_NONE);
    expect_int("EnumSources", TRVAPI_Device_EnumSources(0, 0, 0, &sourceType), ERR_NONE);
    expect_int("source type", sourceType, SOURCE_TYPE_VIDEO);
    /* The result is the source's open count: 1 for the first open. */
    expect_int("GetSourceHandle", TRVAPI_Device_GetSourceHandle(0, 0, 0, &handle), 1);
    if (handle == NULL) {
        TRVAPI_Uninitialize();
        return 1;
    }

    /* A read-write property: set, commit, read back. */
    expect_int("set crop", TRVAPI_Property_Set(handle, PROP_CROP_ENABLE, 4, &cropOn), ERR_NONE);
    expect_int("get crop", TRVAPI_Property_Get(handle, PROP_CROP_ENABLE, 4, &value), ERR_NONE);
    expect_int("crop read back", value, 1);
    value = 0;
    expect_int("crop off", TRVAPI_Property_Set(handle, PROP_CROP_ENABLE, 4, &value), ERR_NONE);
    expect_int("size query", TRVAPI_Property_Get(handle, PROP_BLOCK_SIZE, 0, NULL), 4);

    expect_int("set format", TRVAPI_Property_Set(handle, PROP_PIXEL_FORMAT, 4, &format), ERR_NONE);
    expect_int("update timing", TRVAPI_Property_Update(handle, PROP_GROUP_TIMING), ERR_NONE);
    expect_int("commit format", TRVAPI_Property_Commit(handle, PROP_GROUP_FORMAT), ERR_NONE);
    expect_int("update format", TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), ERR_NONE);
    expect_int("width", TRVAPI_Property_Get(handle, PROP_FRAME_WIDTH, 4, &width), ERR_NONE);
    expect_int("height", TRVAPI_Property_Get(handle, PROP_FRAME_HEIGHT, 4, &height), ERR_NONE);
    expect_int("width value", width, 640);
    expect_int("height value", height, 480);
    expect_int("block size", TRVAPI_Property_Get(handle, PROP_BLOCK_SIZE, 4, &size), ERR_NONE);
    expect_int("block size value", size, 640 * 480 * 3 + CAPTURE_TRAILER_SIZE);

    block = (unsigned char*)malloc((size_t)size);
    expect_int("Capture_Start", TRVAPI_Capture_Start(handle), ERR_NONE);
    while (block != NULL && got == 0) {
        got = TRVAPI_Capture_GetBlock(handle, size, block, &status, &frameInfo);
        if (got == 0 && (status & (CAPTURE_STATUS_NO_BLOCK | CAPTURE_STATUS_BUSY)) == 0)
            break;
    }
    expect_int("GetBlock", got, size);
    if (block != NULL && got == size) {
        const unsigned char* trailer = block + size - CAPTURE_TRAILER_SIZE;
        const unsigned long first = (unsigned long)trailer[0] | (unsigned long)trailer[1] << 8 |
                                    (unsigned long)trailer[2] << 16 | (unsigned long)trailer[3] << 24;
        expect_int("frame info", (int)(first & CAPTURE_TRAILER_FRAME_INFO_MASK), frameInfo);
        expect_int("status flags", (int)(status & (CAPTURE_STATUS_HALTED | CAPTURE_STATUS_SIZE_CHANGED)), 0);
    }
    expect_int("Capture_Stop", TRVAPI_Capture_Stop(handle), ERR_NONE);
    free(block);
    expect_int("ReleaseSourceHandle", TRVAPI_Device_ReleaseSourceHandle(&handle), ERR_NONE);
    TRVAPI_Uninitialize();
    if (failures == 0)
        printf("C client: property round trip and one block captured\n");
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    char text[69];
    char name[25];
    int major = -1, minor = -1, build = -1;
    int type = 0;
    void* handle = NULL;

    if (argc > 1 && strcmp(argv[1], "capture") == 0)
        return capture_one_block();

    expect_int("GetDLLVersion", GetDLLVersion(&major, &minor, &build), ERR_NONE);
    expect_int("major", major, TRV_VERSION_MAJOR);
    expect_int("minor", minor, TRV_VERSION_MINOR);
    expect_int("build", build, TRV_VERSION_PATCH);

    expect_int("Enum before init", TRVAPI_Device_Enum(0, &type), ERR_INIT_FAILED);
    expect_int("VerboseError", TRVAPI_VerboseError(ERR_NO_SIGNAL, text), ERR_NONE);
    expect_int("text", strcmp(text, "No signal."), 0);
    expect_int("InputName", TRVAPI_Device_GetInputName(INPUT_TYPE_Q2LVDS, name), ERR_NONE);
    expect_int("name", strcmp(name, "LVDS Quad link (2 cards)"), 0);
    expect_int("TestStatus", TRVAPI_TestStatus(1, 2), ERR_NOT_SUPPORTED);

    expect_int("Initialize", TRVAPI_Initialize(), ERR_NONE);
    expect_int("Enum without cards", TRVAPI_Device_Enum(0, &type), ERR_NO_SUCH_DEVICE);
    expect_int("old Enum without cards", TRVDevice_Enum(0), ERR_NO_SUCH_DEVICE);
    expect_int("GetSourceHandle", TRVAPI_Device_GetSourceHandle(0, 0, 0, &handle), ERR_NO_SUCH_DEVICE);
    expect_int("Release foreign", TRVAPI_Device_ReleaseSourceHandle(&handle), ERR_INVALID_HANDLE);
    TRVAPI_Uninitialize();
    TRVUninitialize();
    expect_int("Enum after uninit", TRVAPI_Device_Enum(0, &type), ERR_INIT_FAILED);

    if (failures == 0)
        printf("C client: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
