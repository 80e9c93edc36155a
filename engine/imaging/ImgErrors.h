#pragma once
#include <cstdint>
#include <string>

namespace trv {

// Codes of the imaging binding's last error; the texts are ErrorText's table.
enum : int32_t {
    IMG_ERR_NONE = 0,
    IMG_ERR_MEMORY = 1,
    IMG_ERR_FILE_OPEN = 2,
    IMG_ERR_FILE_READ = 3,
    IMG_ERR_FILE_WRITE = 4,
    IMG_ERR_BAD_PARAM = 5,
    IMG_ERR_BAD_BMP = 6,
    IMG_ERR_BAD_JPG = 9,
    IMG_ERR_BAD_PNG = 15,
    IMG_ERR_BAD_PNM = 78,
    IMG_ERR_BAD_J2K = 1000,
};

// The text of an error code: the table for 0-83 and 1000, a fixed
// "Unrecognized error" text with the number for anything else.
std::string ImgErrorText(int32_t code);

// The calling thread's last failure (a read in the GUI thread and a write in
// the Saver thread may run at once, so the code is per thread).
int32_t ImgLastError() noexcept;
void SetImgLastError(int32_t code) noexcept;

}  // namespace trv
