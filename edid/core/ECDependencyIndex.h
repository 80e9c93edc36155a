#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class ECEntry;

// The dependency patterns of one field tree, filed by their literal start
// (the text before the first "*" or "?"), or for a pattern that starts with a
// wildcard by the literal run after it. A path can only match a pattern whose
// literal start it begins with or whose run it contains, so a change looks at
// those patterns alone instead of at every entry of the tree.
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
    // Texts filed by their exact value, looked up by the lengths that occur,
    // so a lookup costs a few hashes whatever the number of patterns.
    class TextIndex {
    public:
        void Add(const std::string& key, const Record& r);
        void Remove(const std::string& key, uint64_t seq);
        // Records whose key is path[at, at + length) for some filed length.
        void Find(const std::string& path, size_t at, std::vector<Record>& out) const;
        bool Starts(char c) const { return firstChars_[static_cast<unsigned char>(c)] > 0; }

    private:
        std::unordered_map<std::string, std::vector<Record>> byKey_;
        std::map<size_t, size_t> lengths_;  // key length -> keys of that length
        size_t firstChars_[256] = {};
    };

    TextIndex byStart_;            // patterns by their literal start (a path prefix)
    TextIndex byRun_;              // patterns that start with a wildcard, by their literal run
    std::vector<Record> anyPath_;  // patterns with no literal text at all
    uint64_t version_ = 0;
};
