#include "device/api/ErrorTexts.h"

#include <cstdio>

namespace trv::dev {

namespace {

struct ErrorRow {
    int code;
    const char* text;
};

constexpr ErrorRow kErrors[] = {
    {0, "No errors."},
    {-1, "Generic error."},
    {-2, "Invalid function parameter."},
    {-3, "Function not supported."},
    {-4, "Invalid handle value."},
    {-5, "Initialization failed."},
    {-6, "Property is read-only."},
    {-7, "Property is write-only."},
    {-8, "Device already open."},
    {-9, "Device not open."},
    {-10, "No such device."},
    {-11, "Block size changed."},
    {-12, "Input list index out of bounds. No such input."},
    {-13, "Source list index out of bounds. No such source."},
    {-14, "Unsupported EDID block."},
    {-15, "(Unknown error -15)"},
    {-16, "System out of resources."},
    {-17, "System resource not found."},
    {-18, "(Unknown error -18)"},
    {-19, "(Unknown error -19)"},
    {-20, "Invalid property group."},
    {-21, "Invalid property."},
    {-22, "Hardware I/O timeout."},
    {-23, "Hardware I/O negative acknowledgement."},
    {-24, "Hardware I/O conflict."},
    {-25, "Hardware I/O resource busy."},
    {-26, "Hardware I/O not ready."},
    {-27, "Hardware I/O unsupported."},
    {-28, "Unexpected end of string."},
    {-29, "Invalid format."},
    {-30, "Input conflict."},
    {-31, "Hardware I/O packet corrupted."},
    {-32, "Hardware I/O got unexpected reply."},
    {-33, "No signal."},
    {-34, "Capture not started."},
    {-35, "Capture is already started."},
    {-36, "Capture halted."},
    {-38, "Maximum input pixel clock exceeded."},
    {-39, "Incompatible FPGA version. Please update the device."},
    {-40, "Incompatible DisplayPort firmware version. Please update the device."},
    {-41, "No more frames available for capture."},
    {-43, "No video clock detected."},
    {-44, "SYNC signals failed."},
    {-45, "Video resolution too small."},
    {-46, "Unknown exception."},
    {-47, "Access violation."},
    {-48, "Card list index out of bounds. No such card."},
    {-49, "Device is not ready."},
    {-50, "DMA system is not ready."},
    {-51, "DMA transfer failed."},
    {-52, "Interlace not supported by card arrays."},
    {-53, "Firmware update timeouted."},
    {-54, "Service driver not installed."},
    {-55, "Required executable not found."},
    {-56, "File not found."},
    {-57, "Cropping out of boundaries."},
    {-58, "DMA transfer timeout."},
};

}  // namespace

const char* KnownErrorText(int code)
{
    for (const ErrorRow& row : kErrors)
        if (row.code == code)
            return row.text;
    return nullptr;
}

std::string ErrorText(int code)
{
    if (const char* text = KnownErrorText(code))
        return text;
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "Unrecognized or low level system error %d.", code);
    return buffer;
}

}  // namespace trv::dev
