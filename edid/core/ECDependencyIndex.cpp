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

void ECDependencyIndex::Add(const std::string& pattern, uint64_t seq, uint32_t index, ECEntry* entry)
{
    const std::string start = LiteralStart(pattern);
    if (start.empty())
        floating_.push_back(Floating{Record{seq, index, entry}, LiteralRun(pattern)});
    else
        byStart_[start].push_back(Record{seq, index, entry});
    ++version_;
}

void ECDependencyIndex::Remove(const std::string& pattern, uint64_t seq)
{
    ++version_;
    const std::string start = LiteralStart(pattern);
    if (start.empty()) {
        floating_.erase(
            std::remove_if(floating_.begin(), floating_.end(), [seq](const Floating& f) { return f.Rec.Seq == seq; }),
            floating_.end());
        return;
    }
    auto it = byStart_.find(start);
    if (it == byStart_.end())
        return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [seq](const Record& r) { return r.Seq == seq; }), list.end());
    if (list.empty())
        byStart_.erase(it);
}

std::vector<ECDependencyIndex::Record> ECDependencyIndex::Collect(const std::string& path, uint64_t seqLimit,
                                                                  uint64_t afterSeq, int64_t afterPattern) const
{
    std::vector<Record> out;
    auto wanted = [&](const Record& r) {
        if (r.Seq >= seqLimit)
            return false;
        return !(r.Seq < afterSeq || (r.Seq == afterSeq && static_cast<int64_t>(r.Pattern) <= afterPattern));
    };
    for (const Floating& f : floating_)
        if (wanted(f.Rec) && path.find(f.Required) != std::string::npos)
            out.push_back(f.Rec);
    std::string start;
    start.reserve(path.size());
    for (size_t len = 0; !byStart_.empty(); ++len) {
        auto it = byStart_.find(start);
        if (it != byStart_.end())
            for (const Record& r : it->second)
                if (wanted(r))
                    out.push_back(r);
        if (len == path.size())
            break;
        start += path[len];
    }
    std::sort(out.begin(), out.end(),
              [](const Record& a, const Record& b) { return a.Seq != b.Seq ? a.Seq < b.Seq : a.Pattern < b.Pattern; });
    return out;
}
