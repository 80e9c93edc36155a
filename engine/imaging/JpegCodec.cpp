// JPEG through libjpeg(-turbo). libjpeg reports errors by calling error_exit,
// which must not return: ours jumps back to the call that armed it. Each
// armed function keeps only plain locals, since a jump skips destructors.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "engine/imaging/Codecs.h"
#include "engine/imaging/ImgErrors.h"

namespace trv::imgcodec {
namespace {

struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    int code;  // what the jump reports
    int corruptData;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    const int message = info->err->msg_code;
    trap->code = message == JERR_OUT_OF_MEMORY || message == JERR_NO_BACKING_STORE ? IMG_ERR_MEMORY : IMG_ERR_BAD_JPG;
    std::longjmp(trap->jump, 1);
}

// Level -1 messages say the data is corrupt (a truncated file among them);
// such an image is refused rather than shown with made-up parts.
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++reinterpret_cast<ErrorTrap*>(info->err)->corruptData;
}

void SilentOutput(j_common_ptr) {}

void InitTrap(ErrorTrap& trap)
{
    jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = ErrorExit;
    trap.mgr.emit_message = EmitMessage;
    trap.mgr.output_message = SilentOutput;
    trap.code = IMG_ERR_NONE;
    trap.corruptData = 0;
}

// Destination manager writing through an ImgDest.
struct DestManager {
    jpeg_destination_mgr mgr;
    ImgDest* dest;
    ErrorTrap* trap;
    JOCTET buffer[1 << 16];
};

void InitDestination(j_compress_ptr info)
{
    auto* d = reinterpret_cast<DestManager*>(info->dest);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = sizeof d->buffer;
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    auto* d = reinterpret_cast<DestManager*>(info->dest);
    if (!d->dest->Write(d->buffer, sizeof d->buffer)) {
        d->trap->code = IMG_ERR_FILE_WRITE;
        std::longjmp(d->trap->jump, 1);
    }
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* d = reinterpret_cast<DestManager*>(info->dest);
    const std::size_t n = sizeof d->buffer - d->mgr.free_in_buffer;
    if (!d->dest->Write(d->buffer, n)) {
        d->trap->code = IMG_ERR_FILE_WRITE;
        std::longjmp(d->trap->jump, 1);
    }
}

bool Fail(int code)
{
    SetImgLastError(code);
    return false;
}

// A decompressor with its error trap; the stages below arm the trap again.
struct Reader {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    bool created = false;
};

bool ReadHeader(Reader& r, ImgSrc& src)
{
    InitTrap(r.trap);
    r.info.err = &r.trap.mgr;
    if (setjmp(r.trap.jump))
        return Fail(r.trap.code);
    jpeg_create_decompress(&r.info);
    r.created = true;
    // A progressive file keeps all its coefficients while decoding: the same
    // limit as for the image keeps a header from asking for more.
    r.info.mem->max_memory_to_use = static_cast<long>(kMaxImageBytes);
    jpeg_stdio_src(&r.info, src.Stream());
    jpeg_read_header(&r.info, TRUE);
    return true;
}

bool Start(Reader& r)
{
    if (setjmp(r.trap.jump))
        return Fail(r.trap.code);
    r.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&r.info);
    if (r.info.output_components != 3)
        return Fail(IMG_ERR_BAD_JPG);
    return true;
}

bool ReadLines(Reader& r, uint8_t* out, std::size_t rowBytes)
{
    if (setjmp(r.trap.jump))
        return Fail(r.trap.code);
    // Corrupt data refuses the image: the rest of it is not worth decoding
    // (a cut-short file would otherwise have every missing row made up).
    while (r.info.output_scanline < r.info.output_height && r.trap.corruptData == 0) {
        JSAMPROW row = out + static_cast<std::size_t>(r.info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&r.info, &row, 1);
    }
    if (r.trap.corruptData == 0)
        jpeg_finish_decompress(&r.info);
    if (r.trap.corruptData > 0)
        return Fail(IMG_ERR_BAD_JPG);
    return true;
}

void Destroy(Reader& r)
{
    if (r.created)
        jpeg_destroy_decompress(&r.info);
}

}  // namespace

bool WriteJpeg(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes, int quality,
               bool ycbcr)
{
    jpeg_compress_struct info;
    ErrorTrap trap;
    DestManager manager;
    InitTrap(trap);
    info.err = &trap.mgr;
    volatile bool created = false;  // changed after setjmp, read after the jump
    if (setjmp(trap.jump)) {
        if (created)
            jpeg_destroy_compress(&info);
        return Fail(trap.code);
    }
    jpeg_create_compress(&info);
    created = true;
    manager.mgr.init_destination = InitDestination;
    manager.mgr.empty_output_buffer = EmptyOutputBuffer;
    manager.mgr.term_destination = TermDestination;
    manager.dest = &dest;
    manager.trap = &trap;
    info.dest = &manager.mgr;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    // (Y, Cb, Cr) input makes the file's colour space YCbCr too, so the
    // samples are stored without a conversion.
    info.in_color_space = ycbcr ? JCS_YCbCr : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(pixels + static_cast<std::size_t>(info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool JpegDims(ImgSrc& src, Dims& dims)
{
    Reader r;
    const bool ok = ReadHeader(r, src);
    if (ok) {
        dims.width = static_cast<int32_t>(r.info.image_width);
        dims.height = static_cast<int32_t>(r.info.image_height);
        dims.depth = r.info.num_components * 8;
    }
    Destroy(r);
    return ok;
}

bool ReadJpeg(ImgSrc& src, Image& image)
{
    Reader r;
    // The size is checked before the decoder starts: a progressive file is
    // read whole at the start.
    bool ok = ReadHeader(r, src);
    if (ok && ImageBytes(r.info.image_width, r.info.image_height, 3) < 0)
        ok = Fail(IMG_ERR_MEMORY);
    ok = ok && Start(r);
    // A progressive file was read whole by the start: corrupt data there
    // refuses it before its pixels are allocated.
    if (ok && r.trap.corruptData > 0)
        ok = Fail(IMG_ERR_BAD_JPG);
    ok = ok &&
         AllocateImage(image, static_cast<int32_t>(r.info.output_width), static_cast<int32_t>(r.info.output_height), 3);
    ok = ok && ReadLines(r, image.pixels.data(), static_cast<std::size_t>(image.width) * 3);
    Destroy(r);
    return ok;
}

}  // namespace trv::imgcodec
