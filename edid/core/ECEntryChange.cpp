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
    if (info_->Flags & ECT_EVENT_ONLY)
        return ECT_EVENT_PATH;
    const std::string& component = (info_->Flags & ECT_KEY_NAME) ? info_->List : info_->Name;
    if (!parent_)
        return component;
    return parent_->GetPath() + "/" + component;
}

ECEntry* ECEntry::FindByPath(const std::string& pattern)
{
    const std::string p = ECLower(pattern);
    ECEntry* root = GetRoot();
    for (ECEntry* e : *root->encodeChain_)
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
    if (info_->Encode.IsEmpty())
        return;
    info_->Cached = value;
    info_->Encode(param_, data_, *info_, value);
    info_->Cached = info_->Decode(param_, data_, *info_);
    if (!(info_->Flags & ECT_RETHINK_ON_SET))
        PropagateChange(this);
}

void ECEntry::Reencode()
{
    if (info_->Decode.IsEmpty() || info_->Encode.IsEmpty())
        return;
    ECVariant v = GetValue();
    info_->Encode(param_, data_, *info_, v);
    info_->Cached = info_->Decode(param_, data_, *info_);
}

void ECEntry::AddDependency(const std::string& pattern)
{
    if (!dependencies_)
        dependencies_ = std::make_unique<std::vector<std::string>>();
    dependencies_->push_back(ECLower(pattern));
    ECEntry* root = GetRoot();
    if (root->index_)
        root->index_->Add(dependencies_->back(), seq_, static_cast<uint32_t>(dependencies_->size() - 1), this);
}

bool ECEntry::Reevaluate(ECEntry* entry, ECEntry* origin)
{
    if (entry == origin)
        throw ECException("Internal error: Node depending on itself:\r\n" + entry->GetPath());
    const uint32_t flags = entry->info_->Flags;
    if ((flags & ECT_RETHINK_ON_DEPEND) && !entry->Rethink.IsEmpty())
        entry->Rethink(*entry);
    if (flags & ECT_REENCODE_ON_DEPEND) {
        ECVariant old = entry->GetValue();
        entry->Reencode();
        return entry->info_->Cached != old;
    }
    ECVariant old = (flags & ECT_COMPARE_CACHED) ? entry->info_->Cached : ECVariant();
    ECVariant now = entry->GetValue();
    return now != old;
}

void ECEntry::PropagateChange(ECEntry* origin)
{
    ECEntry* root = origin->GetRoot();
    ECDependencyIndex& index = *root->index_;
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
        const uint64_t seqLimit = root->nextSeq_;
        std::vector<ECDependencyIndex::Record> todo = index.Collect(cur, seqLimit, 0, -1);
        uint64_t version = index.Version();
        ChainCursor cursor;
        CursorGuard guard(root->cursors_, &cursor);
        for (size_t i = 0; i < todo.size(); ++i) {
            const ECDependencyIndex::Record rec = todo[i];
            ECEntry* e = rec.Entry;
            if (!MatchPattern((*e->dependencies_)[rec.Pattern], cur))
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
    if (entry->dependencies_ && Reevaluate(entry, nullptr))
        PropagateChange(entry);
}
