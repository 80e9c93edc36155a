#include "edid/core/ECRootParser.h"

#include "edid/core/ECEntry.h"
#include "edid/core/ECException.h"

#include <cstring>

ECRootParser::ECRootParser(ECEntry* rootEntry, int index, int length, const uint8_t* bytes, ECTreeView* tree,
                           const ECRecogniserList& recognisers)
{
    if (length <= 0 || !bytes)
        throw ECException("Unrecognized block type");
    rootEntry_ = rootEntry;
    length_ = length;
    bytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
    std::memcpy(bytes_.get(), bytes, static_cast<size_t>(length));

    const ECBlockCodec* codec = nullptr;
    for (ECRecogniser recognise : recognisers) {
        codec = recognise ? recognise(bytes_.get(), length_) : nullptr;
        if (codec)
            break;
    }
    if (!codec || !codec->Create || !codec->Release)
        throw ECException("Unrecognized block type");
    release_ = codec->Release;

    Snapshot();
    // A codec that fails half-way leaves entries pointing into Bytes; they
    // must go before Bytes does.
    const int before = rootEntry->GetChildCount();
    try {
        codec_ = codec->Create(rootEntry, index, length_, bytes_.get(), tree);
    } catch (...) {
        while (rootEntry->GetChildCount() > before)
            delete rootEntry->GetChild(rootEntry->GetChildCount() - 1);
        throw;
    }
}

ECRootParser::~ECRootParser()
{
    if (release_ && codec_)
        release_(codec_);
}

void ECRootParser::Message(const std::string& text, int level)
{
    if (rootEntry_ && !rootEntry_->Message.IsEmpty())
        rootEntry_->Message(level, text);
}

int ECRootParser::CopyBytes(uint8_t* buffer, int size) const
{
    if (!buffer || size == 0)
        return length_;
    if (size < length_)
        return 0;
    std::memcpy(buffer, bytes_.get(), static_cast<size_t>(length_));
    return length_;
}

void ECRootParser::Snapshot()
{
    if (!snapshotBytes_)
        snapshotBytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(length_));
    std::memcpy(snapshotBytes_.get(), bytes_.get(), static_cast<size_t>(length_));
}

std::string ECRootParser::GetBlockName()
{
    // One spare NUL so a codec that fills all 255 characters still ends.
    char buffer[256] = {};
    if (codec_)
        codec_->GetName(buffer, 255);
    buffer[255] = '\0';
    return std::string(buffer);
}
