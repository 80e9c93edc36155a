#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ECEntry;

// The dependency patterns of one field tree, filed by their literal start
// (the text before the first "*" or "?"). A path can only match a pattern
// whose literal start it begins with, so a change looks at those patterns
// alone instead of at every entry of the tree.
class ECDependencyIndex {
public:
    struct Record {
        uint64_t Seq;      // the entry's place in creation order
        uint32_t Pattern;  // index into the entry's dependency list
        ECEntry* Entry;
    };

    void Add(const std::string& pattern, uint64_t seq, uint32_t index, ECEntry* entry);
    void Remove(const std::string& pattern, uint64_t seq);

    // Records that may match path, of entries created before seqLimit and
    // coming after (afterSeq, afterPattern), in creation and pattern order.
    std::vector<Record> Collect(const std::string& path, uint64_t seqLimit, uint64_t afterSeq,
                                int64_t afterPattern) const;

    // Changes with every Add and Remove, so a walk can tell its list is stale.
    uint64_t Version() const { return version_; }

    static std::string LiteralStart(const std::string& pattern);
    // For a pattern that starts with a wildcard: the literal run after it,
    // which any matching path must contain.
    static std::string LiteralRun(const std::string& pattern);

private:
    struct Floating {
        Record Rec;
        std::string Required;
    };

    std::unordered_map<std::string, std::vector<Record>> byStart_;
    // Patterns without a literal start, tested by their literal run.
    std::vector<Floating> floating_;
    uint64_t version_ = 0;
};
