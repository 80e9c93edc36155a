#include "edid/core/ECDependencyIndex.h"

#include <algorithm>

std::string ECDependencyIndex::LiteralStart(const std::string& pattern)
{
    return pattern.substr(0, pattern.find_first_of("*?"));
}

std::string ECDependencyIndex::LiteralRun(const std::string& pattern)
{
    const size_t begin = pattern.find_first_not_of("*?");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = pattern.find_first_of("*?", begin);
    return pattern.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

void ECDependencyIndex::TextIndex::Add(const std::string& key, const Record& r)
{
    std::vector<Record>& list = byKey_[key];
    if (list.empty()) {
        ++lengths_[key.size()];
        ++firstChars_[static_cast<unsigned char>(key[0])];
    }
    list.push_back(r);
}

void ECDependencyIndex::TextIndex::Remove(const std::string& key, uint64_t seq)
{
    auto it = byKey_.find(key);
    if (it == byKey_.end())
        return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [seq](const Record& r) { return r.Seq == seq; }), list.end());
    if (!list.empty())
        return;
    byKey_.erase(it);
    if (--lengths_[key.size()] == 0)
        lengths_.erase(key.size());
    --firstChars_[static_cast<unsigned char>(key[0])];
}

void ECDependencyIndex::TextIndex::Find(const std::string& path, size_t at, std::vector<Record>& out) const
{
    for (const auto& [length, keys] : lengths_) {
        if (at + length > path.size())
            break;
        auto it = byKey_.find(path.substr(at, length));
        if (it != byKey_.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
}

void ECDependencyIndex::Add(const std::string& pattern, uint64_t seq, uint32_t index, ECEntry* entry)
{
    const Record r{seq, index, entry};
    const std::string start = LiteralStart(pattern);
    if (!start.empty()) {
        byStart_.Add(start, r);
    } else {
        const std::string run = LiteralRun(pattern);
        if (run.empty())
            anyPath_.push_back(r);
        else
            byRun_.Add(run, r);
    }
    ++version_;
}

void ECDependencyIndex::Remove(const std::string& pattern, uint64_t seq)
{
    ++version_;
    const std::string start = LiteralStart(pattern);
    if (!start.empty()) {
        byStart_.Remove(start, seq);
        return;
    }
    const std::string run = LiteralRun(pattern);
    if (!run.empty()) {
        byRun_.Remove(run, seq);
        return;
    }
    anyPath_.erase(std::remove_if(anyPath_.begin(), anyPath_.end(), [seq](const Record& r) { return r.Seq == seq; }),
                   anyPath_.end());
}

std::vector<ECDependencyIndex::Record> ECDependencyIndex::Collect(const std::string& path, uint64_t seqLimit,
                                                                  uint64_t afterSeq, int64_t afterPattern) const
{
    std::vector<Record> found = anyPath_;
    byStart_.Find(path, 0, found);
    for (size_t at = 0; at < path.size(); ++at)
        if (byRun_.Starts(path[at]))
            byRun_.Find(path, at, found);

    std::vector<Record> out;
    out.reserve(found.size());
    for (const Record& r : found) {
        if (r.Seq >= seqLimit)
            continue;
        if (r.Seq < afterSeq || (r.Seq == afterSeq && static_cast<int64_t>(r.Pattern) <= afterPattern))
            continue;
        out.push_back(r);
    }
    auto order = [](const Record& a, const Record& b) {
        return a.Seq != b.Seq ? a.Seq < b.Seq : a.Pattern < b.Pattern;
    };
    std::sort(out.begin(), out.end(), order);
    // A run can occur more than once in a path.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Record& a, const Record& b) { return a.Seq == b.Seq && a.Pattern == b.Pattern; }),
              out.end());
    return out;
}
