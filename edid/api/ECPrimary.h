#pragma once
#include "edid/api/ECWindow.h"
#include "eccodec.h"
#include "edid/core/ECBlockCodec.h"
#include "edid/core/ECCollection.h"

#include <cstdint>
#include <memory>
#include <string>

class ECPrompts;

inline constexpr int EC_VERSION_MAJOR = 1;
inline constexpr int EC_VERSION_MINOR = 0;
inline constexpr int EC_VERSION_BUILD = 20;

// The codec behind the flat EC_ interface: the block collection, the codec
// window when there is one, and the owner that receives messages and
// requests.
class ECPrimary {
public:
    // Bit 31 of flags asks for the window (from the registered factory);
    // the standard block codecs recognise blocks.
    explicit ECPrimary(int flags);
    // A given window (or none) and recogniser list.
    ECPrimary(std::unique_ptr<ECWindow> window, ECRecogniserList recognisers);
    ~ECPrimary();

    ECPrimary(const ECPrimary&) = delete;
    ECPrimary& operator=(const ECPrimary&) = delete;

    EC_HANDLE Handle() { return reinterpret_cast<EC_HANDLE>(this); }
    static ECPrimary* FromHandle(EC_HANDLE h) { return reinterpret_cast<ECPrimary*>(h); }

    void SetOwner(void* owner, ECOwnerCallback callback);
    void SetEditable(bool editable);
    bool EmbedInWindow(void* host);
    bool SetViewFlags(int flags);
    void FitToParent();
    void ClearBlocks();
    int AddBlock(const uint8_t* bytes, int length);
    int GetBlock(int index, uint8_t* buffer, int size) const;
    int GetBlockCount() const;

    // The window's Write EDID and Read EDID buttons.
    void RequestWriteEdid();
    void RequestReadEdid();

    // Files: the window's Load and Save buttons.
    void LoadBlocksFromFile(const std::string& name);
    void SaveBlocksToFile(const std::string& name);
    // Hex digits stored into out (ECHexDumpParser::kOutputSize bytes,
    // zero-filled); shows "More than 255 blocks." when over the limit.
    int ParseHexDump(uint8_t* out, const char* text, size_t length);

    // Where the file routines show their boxes when there is no window
    // (null: to the owner as messages with EC_MSG_SHOW).
    void SetPrompts(ECPrompts* prompts) { extraPrompts_ = prompts; }

    ECCollection& GetCollection() { return *collection_; }
    ECWindow* GetWindow() { return window_.get(); }

    // The collection's sink.
    void OnCodecMessage(int level, const std::string& text);

private:
    void Build(ECRecogniserList recognisers);
    void ShowBox(bool error, const std::string& text);
    bool ReadBinFile(int fd, size_t size, uint8_t* blocks, int& nibbles, const std::string& name);
    bool ReadHexFile(int fd, uint8_t* blocks, int& nibbles, const std::string& name);
    bool WriteContents(int fd, const std::string& ext);

    std::unique_ptr<ECWindow> window_;
    std::unique_ptr<ECCollection> collection_;
    void* owner_ = nullptr;
    ECOwnerCallback ownerCallback_ = nullptr;
    ECPrompts* extraPrompts_ = nullptr;
};
