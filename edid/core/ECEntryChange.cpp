#include "edid/core/ECEntry.h"

#include "edid/core/ECDependencyIndex.h"
#include "edid/core/ECEntryCursor.h"
#include "edid/core/ECException.h"
#include "edid/core/ECFormat.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace {

constexpr int kMaxPropagationIterations = 1000;

// Registers a walk with its root for as long as it runs.
class CursorGuard {
public:
    CursorGuard(std::vector<ECEntry::ChainCursor*>& list, ECEntry::ChainCursor* c) : list_(list), c_(c)
    {
        list_.push_back(c_);
    }
    ~CursorGuard() { list_.erase(std::find(list_.begin(), list_.end(), c_)); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    std::vector<ECEntry::ChainCursor*>& list_;
    ECEntry::ChainCursor* c_;
};

}  // namespace

std::string ECEntry::GetPath() const
{
    if (Info->Flags & ECT_EVENT_ONLY)
        return ECT_EVENT_PATH;
    const std::string& component = (Info->Flags & ECT_KEY_NAME) ? Info->List : Info->Name;
    if (!Parent)
        return component;
    return Parent->GetPath() + "/" + component;
}

ECEntry* ECEntry::FindByPath(const std::string& pattern)
{
    const std::string p = ECLower(pattern);
    ECEntry* root = GetRoot();
    for (ECEntry* e : *root->EncodeChain)
        if (MatchWildcard(p, ECLower(e->GetPath()), 0))
            return e;
    return nullptr;
}

bool ECEntry::MatchPattern(const std::string& pattern, const std::string& path)
{
    const int mode = (pattern.size() > 1 && pattern[0] == '*') ? 1 : 0;
    return MatchWildcard(pattern, path, mode);
}

bool ECEntry::MatchWildcard(const std::string& pattern, const std::string& path, int mode)
{
    if (path.compare(0, 2, ECT_EVENT_PATH) == 0)
        return false;
    // Reading past the pattern's end gives NUL, which no path character is.
    auto pat = [&](size_t i) { return i < pattern.size() ? pattern[i] : '\0'; };
    bool star = false;
    size_t sa = 0;
    size_t pa = 0;
    for (;;) {
        size_t s = sa;
        size_t p = pa;
        bool restart = false;
        while (s < path.size()) {
            if (mode == 0 && path[s] == '/') {
                star = false;
                pa = pa + 1;
                if (pa >= pattern.size())
                    return false;
            }
            const char pc = pat(p);
            if (pc == '*') {
                star = true;
                sa = s;
                pa = p + 1;
                if (mode == 1 && pa == pattern.size())
                    return true;
                restart = true;
                break;
            }
            if (pc != '\0' && (pc == '?' || pc == path[s])) {
                ++s;
                ++p;
                continue;
            }
            if (star) {
                ++sa;
                restart = true;
                break;
            }
            return false;
        }
        if (restart)
            continue;
        if (pat(p) == '*')
            ++p;
        return p == pattern.size();
    }
}

void ECEntry::SetValue(const ECVariant& value)
{
    if (Info->Encode.IsEmpty())
        return;
    Info->Cached = value;
    Info->Encode(Param, Data, *Info, value);
    Info->Cached = Info->Decode(Param, Data, *Info);
    if (!(Info->Flags & ECT_RETHINK_ON_SET))
        PropagateChange(this);
}

void ECEntry::Reencode()
{
    if (Info->Decode.IsEmpty() || Info->Encode.IsEmpty())
        return;
    ECVariant v = GetValue();
    Info->Encode(Param, Data, *Info, v);
    Info->Cached = Info->Decode(Param, Data, *Info);
}

void ECEntry::AddDependency(const std::string& pattern)
{
    if (!Dependencies)
        Dependencies = std::make_unique<std::vector<std::string>>();
    Dependencies->push_back(ECLower(pattern));
    ECEntry* root = GetRoot();
    if (root->Index)
        root->Index->Add(Dependencies->back(), Seq, static_cast<uint32_t>(Dependencies->size() - 1), this);
}

bool ECEntry::Reevaluate(ECEntry* entry, ECEntry* origin)
{
    if (entry == origin)
        throw ECException("Internal error: Node depending on itself:\r\n" + entry->GetPath());
    const uint32_t flags = entry->Info->Flags;
    if ((flags & ECT_RETHINK_ON_DEPEND) && !entry->Rethink.IsEmpty())
        entry->Rethink(*entry);
    if (flags & ECT_REENCODE_ON_DEPEND) {
        ECVariant old = entry->GetValue();
        entry->Reencode();
        return entry->Info->Cached != old;
    }
    ECVariant old = (flags & ECT_COMPARE_CACHED) ? entry->Info->Cached : ECVariant();
    ECVariant now = entry->GetValue();
    return now != old;
}

void ECEntry::PropagateChange(ECEntry* origin)
{
    ECEntry* root = origin->GetRoot();
    ECDependencyIndex& index = *root->Index;
    std::deque<std::string> queue{ECLower(origin->GetPath())};
    std::unordered_set<std::string> queued{queue.front()};
    std::vector<std::string> log;
    std::unordered_set<std::string> logged;
    int iterations = 0;

    while (!queue.empty()) {
        if (++iterations > kMaxPropagationIterations) {
            if (!root->Message.IsEmpty())
                root->Message(EC_LEVEL_ERROR,
                              "Dependency iteration count has exceeded 1000 iterations! Probable "
                              "cause is looped dependency.");
            break;
        }
        const std::string cur = queue.front();
        queue.pop_front();
        queued.erase(cur);
        std::string line = "Changed value: " + cur;
        if (logged.insert(line).second)
            log.push_back(std::move(line));

        // The members the chain holds now, in chain order, each pattern in
        // its order; entries made while the walk runs are not visited.
        const uint64_t seqLimit = root->NextSeq;
        std::vector<ECDependencyIndex::Record> todo = index.Collect(cur, seqLimit, 0, -1);
        uint64_t version = index.Version();
        ChainCursor cursor;
        CursorGuard guard(root->Cursors, &cursor);
        for (size_t i = 0; i < todo.size(); ++i) {
            const ECDependencyIndex::Record rec = todo[i];
            ECEntry* e = rec.Entry;
            if (!MatchPattern((*e->Dependencies)[rec.Pattern], cur))
                continue;
            cursor.Current = e;
            cursor.CurrentGone = false;
            const bool changed = Reevaluate(e, origin);
            if (changed && !cursor.CurrentGone) {
                std::string path = ECLower(e->GetPath());
                if (queued.insert(path).second)
                    queue.push_back(std::move(path));
            }
            cursor.Current = nullptr;
            if (index.Version() != version) {
                // A rethink changed the tree: carry on from here over what is
                // left of it.
                todo = index.Collect(cur, seqLimit, rec.Seq, rec.Pattern);
                version = index.Version();
                i = static_cast<size_t>(-1);
            }
        }
    }

    if (log.size() > 1 && !root->Message.IsEmpty()) {
        std::string text;
        for (size_t i = 0; i < log.size(); ++i) {
            if (i)
                text += "\r\n";
            text += log[i];
        }
        root->Message(EC_LEVEL_PLAIN, text);
    }
}

void ECEntry::ReevaluateSubtree(ECEntry* entry)
{
    const int count = entry->GetChildCount();
    for (int i = 0; i < count; ++i) {
        ECEntry* c = entry->GetChild(i);
        if (!c)
            break;
        ReevaluateBranch(c);
    }
}

void ECEntry::ReevaluateBranch(ECEntry* entry)
{
    ReevaluateSubtree(entry);
    if (entry->Dependencies && Reevaluate(entry, nullptr))
        PropagateChange(entry);
}
