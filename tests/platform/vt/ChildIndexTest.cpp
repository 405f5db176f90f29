// The index of a parent's children by key under many changes: keys any 64-bit value
// (0 too), children added (with their keys or given them after), given new keys and
// deleted, the index built on first use.
#include "platform/vt/VirtualTrees.h"
#include "tests/support/UiTest.h"

#include <map>
#include <random>
#include <vector>

using namespace vt;

namespace {

class ChildIndex : public testing_support::FormTest {};

TEST_F(ChildIndex, FindsEveryKeyAsAWalkWouldUnderRandomChanges)
{
    auto* tree = new TVirtualDrawTree(form);
    tree->SetParent(form);
    std::mt19937_64 random(3);
    std::map<uint64_t, std::vector<PVirtualNode>> byKey; // children of the root by key, in no order
    std::vector<PVirtualNode> kids;
    auto firstOf = [&](uint64_t key) -> PVirtualNode {
        // The first child in sibling order with the key, as a walk finds it.
        for (PVirtualNode c = tree->GetFirst(); c; c = c->NextSibling)
            if (c->Key == key)
                return c;
        return nullptr;
    };
    for (int step = 0; step < 20000; ++step) {
        // A small key range: long probe runs, shifted slots, some duplicate keys.
        const uint64_t key = random() % 7 == 0 ? 0 : random() % 4000;
        switch (random() % 5) {
        case 0: {
            PVirtualNode n = tree->AddChild(nullptr);
            tree->SetNodeKey(n, key);
            kids.push_back(n);
            break;
        }
        case 1:
            kids.push_back(tree->AddChild(nullptr, key)); // filed under its key at once
            break;
        case 2:
            if (!kids.empty()) {
                const size_t i = random() % kids.size();
                tree->DeleteNode(kids[i]);
                kids.erase(kids.begin() + static_cast<ptrdiff_t>(i));
            }
            break;
        case 3:
            if (!kids.empty())
                tree->SetNodeKey(kids[random() % kids.size()], key);
            break;
        default:
            ASSERT_EQ(tree->FindChildByKey(nullptr, key), firstOf(key)) << step;
        }
    }
    for (uint64_t key = 0; key < 4000; key += 7)
        ASSERT_EQ(tree->FindChildByKey(nullptr, key), firstOf(key)) << key;
}

} // namespace
