#pragma once
#include "edid/api/ECPrompts.h"
#include "edid/api/ECWindow.h"
#include "edid/core/ECCollectionViews.h"
#include "edid/core/ECTreeView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records what the codec does to its views, in place of the Qt window.
struct FakeTreeNode {
    FakeTreeNode* parent;
    std::string caption;
    ECEntry* entry;
};

class FakeTreeView : public ECTreeView {
public:
    ECTreeNode* AddNode(ECTreeNode* parent, const std::string& caption, ECEntry* entry) override
    {
        nodes.push_back(
            std::make_unique<FakeTreeNode>(FakeTreeNode{reinterpret_cast<FakeTreeNode*>(parent), caption, entry}));
        return reinterpret_cast<ECTreeNode*>(nodes.back().get());
    }
    void SetCaption(ECTreeNode* node, const std::string& caption) override
    {
        reinterpret_cast<FakeTreeNode*>(node)->caption = caption;
    }
    void DeleteNode(ECTreeNode* node) override
    {
        for (auto it = nodes.begin(); it != nodes.end(); ++it)
            if (it->get() == reinterpret_cast<FakeTreeNode*>(node)) {
                nodes.erase(it);
                return;
            }
        ++unknownDeletes;
    }
    std::vector<std::unique_ptr<FakeTreeNode>> nodes;
    int unknownDeletes = 0;
};

class FakeLogList : public ECLogList {
public:
    int Count() const override { return static_cast<int>(items.size()); }
    void Append(const std::string& line) override { items.push_back(line); }
    void DeleteFirst() override { items.erase(items.begin()); }
    void SelectLast() override { selected = Count() - 1; }
    std::vector<std::string> items;
    int selected = -1;
};

class FakePrompts : public ECPrompts {
public:
    void ShowMessage(Box box, const std::string& text) override { shown.emplace_back(box, text); }
    std::vector<std::pair<Box, std::string>> shown;
};

class FakeWindow : public ECWindow {
public:
    ECTreeView* TreeView() override { return &tree; }
    ECLogList* LogList() override { return &log; }
    ECBlockListDialog* BlockListDialog() override { return nullptr; }
    ECPrompts& Prompts() override { return prompts; }
    void SetCollection(ECCollection* c) override { collection = c; }
    void SetEditable(bool e) override { editable = e; }
    bool EmbedInWindow(void* host) override { return host != nullptr; }
    bool SetViewFlags(int f) override
    {
        viewFlags = f;
        return true;
    }
    void FitToParent() override { ++fits; }
    void BeginTreeUpdate() override { ++begins; }
    void EndTreeUpdate() override { ++ends; }

    FakeTreeView tree;
    FakeLogList log;
    FakePrompts prompts;
    ECCollection* collection = nullptr;
    bool editable = false;
    int viewFlags = 0;
    int fits = 0;
    int begins = 0;
    int ends = 0;
};
