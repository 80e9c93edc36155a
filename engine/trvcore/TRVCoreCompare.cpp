// Frame compare as the engine starts and stops it: the on-board CRC compare
// through the grab worker and the pixel compare of the compare worker.
#include <cstdio>

#include "engine/compare/CompareThread.h"
#include "engine/compare/ReferenceCrc.h"
#include "engine/core/UiPrompts.h"
#include "engine/grab/GrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

// Formats into a fixed 200-byte buffer; snprintf cuts longer text to 199 characters and keeps it
// terminated.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

void TRVCore::ShowError(const std::string& text) const
{
    // The engine's own prompts take precedence over the current ones; with neither, the message is
    // dropped.
    if (UiPrompts* prompts = prompts_ ? prompts_ : CurrentUiPrompts())
        prompts->ShowMessage(PromptIcon::Error, text);
}

// The targets of the card's compare unit: two cards carry half of every
// line each for the two-card LVDS inputs, one card the whole picture else.
bool TRVCore::LoadCompareCrcs(const SnapshotDescriptor& snapshot, uint16_t maskR, uint16_t maskG, uint16_t maskB)
{
    // With no selected input the type is -1, which matches neither two-card type and takes the
    // single-card path.
    const int32_t inputType = selectedInput_ ? selectedInput_->inputType : -1;
    if (inputType == INPUT_TYPE_QLVDS || inputType == INPUT_TYPE_D2LVDS) {
        // Quad-link inputs split by pairs and dual-link inputs by pixels. Either way six CRCs,
        // three per card, are loaded.
        const auto crcs = CalcReferenceCRC2Streams(
            snapshot, inputType == INPUT_TYPE_QLVDS ? CRC_STREAMS_PAIRS : CRC_STREAMS_PIXELS, maskR, maskG, maskB);
        if (!crcs)
            return false;
        const auto& c = *crcs;
        grab_->SetCompareCrcs2(1, maskR, maskG, maskB, c[0], c[1], c[2], c[3], c[4], c[5]);
        return true;
    }
    const auto crcs = CalcReferenceCRC(snapshot, maskR, maskG, maskB);
    if (!crcs)
        return false;
    grab_->SetCompareCrcs(1, maskR, maskG, maskB, (*crcs)[0], (*crcs)[1], (*crcs)[2]);
    return true;
}

bool TRVCore::StartCompare(bool crcCompare, bool useReference, bool pixelCompare, bool highlight, bool saveErrorImages,
                           int snapshotIndex, uint16_t maskR, uint16_t maskG, uint16_t maskB)
{
    // Fails silently while a compare is already running or before the grab and compare workers
    // exist, so the caller sees false with no message.
    if (comparing_ || !grab_ || !compare_)
        return false;
    // Without a reference only the on-board CRC compare can run: the targets are loaded as zeros
    // with mode 0, and StartCrcCompare(false) asks for no pixel compare, whatever pixelCompare
    // says.
    if (!useReference) {
        if (!crcCompare)
            return false;
        grab_->SetCompareCrcs(0, maskR, maskG, maskB, 0, 0, 0);
        grab_->StartCrcCompare(false);
        comparing_ = true;
        return true;
    }
    const SnapshotDescriptor* snapshot = GetSnapshot(snapshotIndex);
    if (!snapshot) {
        ShowError("Internal error: Snapshot index out of range");
        return false;
    }
    // The reference must match the video size exactly; no scaling is tried.
    const int32_t width = grab_->Width(), height = grab_->Height();
    if (snapshot->width != width || snapshot->height != height) {
        ShowError(Format("Reference image size (%d x %d) is not same as video size (%d x %d)", snapshot->width,
                         snapshot->height, width, height));
        return false;
    }
    if (crcCompare && !LoadCompareCrcs(*snapshot, maskR, maskG, maskB)) {
        ShowError("Failed to calculate Reference CRC values");
        return false;
    }
    const int32_t bpp = grab_->BitsPerPixel();
    // Differing depths pass unless exactly one side is deep colour, with 25 bpp as the threshold
    // for the video. For example, 24 bpp video against a 32 bpp snapshot with deep unset is
    // accepted, while 30 bpp video against that same snapshot is refused.
    if (bpp != snapshot->bitsPerPixel) {
        if (bpp < 25 && snapshot->deep) {
            ShowError(
                Format("Video color depth (%d bpp) is not deep-color, and reference image is deep-color (%d "
                       "bpp). Cannot compare",
                       bpp, snapshot->bitsPerPixel));
            return false;
        }
        if (bpp >= 25 && !snapshot->deep) {
            ShowError(
                Format("Video is deepcolor (%d bpp), and reference image is not deep-color (%d bpp). Cannot "
                       "compare",
                       bpp, snapshot->bitsPerPixel));
            return false;
        }
    }
    // The pixel compare is told whether the grab delivers anything other than RGB24.
    if (pixelCompare && !compare_->SetReference(*snapshot, width, height, highlight, saveErrorImages,
                                                grab_->PixelFormat() != PIXEL_FORMAT_RGB24, maskR, maskG, maskB)) {
        ShowError("Failed to start pixel-by-pixel comparison");
        return false;
    }
    // The flag tells the grab worker whether frames should also go to the pixel compare;
    // comparing_ is set only once every check has passed.
    grab_->StartCrcCompare(pixelCompare);
    comparing_ = true;
    return true;
}

void TRVCore::StopCompare()
{
    // Calling this when no compare runs does nothing. Otherwise the compare worker stops first,
    // then the grab's record mode, and the flag clears even if either worker is missing.
    if (!comparing_)
        return;
    if (compare_)
        compare_->Stop();
    if (grab_)
        grab_->StopRecordMode();
    comparing_ = false;
}

}  // namespace trv
