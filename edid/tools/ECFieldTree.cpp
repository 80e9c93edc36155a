// Prints the field tree of an EDID file (.ecd, .bin or any hex dump): one line
// per field, its path, " = " and the value text the codec window would show.
// Used to check decoded fields against outside decoders.
#include "edid/api/ECPrimary.h"
#include "edid/api/ECPrompts.h"

#include <cstdio>
#include <string>

namespace {

class StderrPrompts : public ECPrompts {
public:
    void ShowMessage(Box box, const std::string& text) override
    {
        std::fprintf(stderr, "%s: %s\n", box == Box::Error ? "error" : "warning", text.c_str());
        if (box == Box::Error)
            Failed = true;
    }
    bool Failed = false;
};

void Owner(void*, int code, int, const char* text)
{
    if ((code & EC_NOTIFY_MASK) == EC_NOTIFY_MESSAGE && text)
        std::fprintf(stderr, "%s\n", text);
}

// Group values are their children's lines, which follow anyway.
bool ShowsValue(const ECEntry& e)
{
    const uint32_t kind = e.GetKind();
    return kind != ECT_KIND_LABEL && kind != ECT_KIND_GROUP && kind <= ECT_KIND_ACTION;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s EDID-FILE\n", argc > 0 ? argv[0] : "ec_fieldtree");
        return 2;
    }
    ECPrimary codec(0);
    StderrPrompts prompts;
    codec.SetPrompts(&prompts);
    codec.SetOwner(nullptr, &Owner);
    codec.LoadBlocksFromFile(argv[1]);
    if (prompts.Failed)
        return 1;
    // The loader skips blocks that are all 00 (and a codec refuses one of
    // all FF): a file that leaves nothing has no tree to print.
    if (codec.GetBlockCount() == 0) {
        std::fprintf(stderr, "error: %s: no EDID block in the file (it is empty, or its blocks are all 00 or FF)\n",
                     argv[1]);
        return 1;
    }

    ECEntry* root = codec.GetCollection().GetRoot();
    for (ECEntry* e : *root->GetEncodeChain()) {
        if (e->GetFlags() & ECT_EVENT_ONLY)
            continue;
        if (ShowsValue(*e))
            std::printf("%s = %s\n", e->GetPath().c_str(), e->GetKindText().c_str());
        else
            std::printf("%s\n", e->GetPath().c_str());
    }
    return 0;
}
