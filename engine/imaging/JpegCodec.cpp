// JPEG through libjpeg(-turbo). libjpeg reports errors by calling error_exit,
// which must not return: ours jumps back to the call that armed it. Each
// armed function keeps only plain locals, since a jump skips destructors.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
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
    bool stopAtCorruptData;  // jump at the first corrupt-data message
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    const int message = info->err->msg_code;
    trap->code = message == JERR_OUT_OF_MEMORY || message == JERR_NO_BACKING_STORE ? IMG_ERR_MEMORY : IMG_ERR_BAD_JPG;
    std::longjmp(trap->jump, 1);
}

// Level -1 messages say the data is corrupt (a truncated file among them);
// such an image is refused rather than shown with made-up parts. While
// decoding the refusal is at once: the decoder would otherwise go on filling
// in the rest (a progressive file's coefficients for the whole image) with
// zeros.
void EmitMessage(j_common_ptr info, int level)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    if (level >= 0)
        return;
    ++trap->corruptData;
    if (trap->stopAtCorruptData) {
        trap->code = IMG_ERR_BAD_JPG;
        std::longjmp(trap->jump, 1);
    }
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
    trap.stopAtCorruptData = false;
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

// An image held whole while its scans arrive (progressive, or a scan for each
// component) has its coefficients taken for every block at the start. With
// Huffman coding each block of a scan's components costs at least one bit, so
// a file with fewer bits than the smallest component has blocks is cut short:
// refused before that memory is taken. (Arithmetic coding may end its data
// early by rule, so it has no such bound.) Coefficients over the limit are
// left to the decoder, which refuses them as memory it may not take.
bool HoldsEveryBlock(Reader& r, ImgSrc& src)
{
    if (setjmp(r.trap.jump))
        return Fail(r.trap.code);
    if (r.info.arith_code || !jpeg_has_multiple_scans(&r.info))
        return true;
    uint64_t fewest = UINT64_MAX;
    uint64_t all = 0;
    for (int i = 0; i < r.info.num_components; ++i) {
        const jpeg_component_info& component = r.info.comp_info[i];
        const uint64_t blocks = uint64_t{component.width_in_blocks} * component.height_in_blocks;
        fewest = std::min(fewest, blocks);
        all += blocks;
    }
    if (all * sizeof(JBLOCK) > kMaxImageBytes)
        return true;
    const uint64_t bytes = (fewest + 7) / 8;
    const uint64_t buffered = r.info.src->bytes_in_buffer;
    if (bytes > buffered && !src.Holds(1, bytes - buffered))
        return Fail(IMG_ERR_BAD_JPG);
    return true;
}

bool Start(Reader& r)
{
    if (setjmp(r.trap.jump))
        return Fail(r.trap.code);
    r.trap.stopAtCorruptData = true;
    r.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&r.info);
    if (r.info.output_components != 3)
        return Fail(IMG_ERR_BAD_JPG);
    return true;
}

// Each line is added to the image as it is decoded: a file cut short costs
// only the lines it held.
bool ReadLines(Reader& r, Image& image)
{
    if (setjmp(r.trap.jump))
        return Fail(r.trap.code);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    while (r.info.output_scanline < r.info.output_height) {
        JSAMPROW row = AddRow(image, rowBytes);
        if (!row)
            return Fail(IMG_ERR_MEMORY);
        jpeg_read_scanlines(&r.info, &row, 1);
    }
    jpeg_finish_decompress(&r.info);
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
    ok = ok && HoldsEveryBlock(r, src) && Start(r);
    // Corrupt data met while reading the header refuses the image too.
    if (ok && r.trap.corruptData > 0)
        ok = Fail(IMG_ERR_BAD_JPG);
    ok = ok &&
         BeginImage(image, static_cast<int32_t>(r.info.output_width), static_cast<int32_t>(r.info.output_height), 3);
    ok = ok && ReadLines(r, image);
    Destroy(r);
    return ok;
}

}  // namespace trv::imgcodec
