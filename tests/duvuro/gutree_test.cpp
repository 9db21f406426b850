// Tests of the tree items and their node references.
#include "duvuro/gutree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/test_allocators.h"

namespace {

// Counts the item blocks it has out.
typedef testalloc::CountingAllocator<struct TreeItems> ItemAllocator;

// A counted node that ends itself at the release that brings it to zero.
struct Node {
    explicit Node(int id) : id(id) {}
    ~Node() { ++s_destroyed; }
    void AddRef() { ++refs; }
    void Release()
    {
        if (--refs == 0)
            delete this;
    }
    int id;
    int refs = 1; // the creator's
    static int s_destroyed;
};
int Node::s_destroyed = 0;

typedef GuTTreeItem<Node*, GuTTreeItemByReference<Node*, ItemAllocator>, ItemAllocator> Item;
typedef GuTTree<Node*, GuTTreeItemByReference<Node*, ItemAllocator>, ItemAllocator> Tree;

// An item holding node (one reference of the item's own).
Item* MakeItem(Node* node)
{
    Item* item = new Item;
    item->SetNode(node);
    return item;
}

std::vector<int> Children(const Item* parent)
{
    std::vector<int> ids;
    const Item* last = nullptr;
    for (Item* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
        EXPECT_EQ(last, c->GetPrevSibling());
        EXPECT_EQ(parent, c->GetParent());
        ids.push_back(c->GetNode()->id);
        last = c;
    }
    EXPECT_EQ(last, parent->GetLastChild());
    return ids;
}

class GuTTreeTest : public ::testing::Test {
protected:
    void SetUp() override { Node::s_destroyed = 0; }
    void TearDown() override { EXPECT_EQ(0, ItemAllocator::s_live); }
};

TEST_F(GuTTreeTest, InsertChildOrderAndReferences)
{
    Tree tree(new Item);
    Item* root = tree.GetRoot();
    Node* nodes[4];
    Item* items[4];
    for (int i = 0; i < 4; ++i) {
        nodes[i] = new Node(i);
        items[i] = MakeItem(nodes[i]);
        EXPECT_EQ(2, nodes[i]->refs);
    }
    EXPECT_TRUE(root->InsertChild(items[1]));           // 1
    EXPECT_TRUE(root->InsertChild(items[3]));           // 1 3
    EXPECT_TRUE(root->InsertChild(items[0], items[1])); // before the first: front
    EXPECT_TRUE(root->InsertChild(items[2], items[3])); // 0 1 2 3
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Children(root));
    EXPECT_EQ(4u, root->GetChildCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(3, nodes[i]->refs) << "node " << i; // creator, item, link

    // A child that already has a parent is not linked a second time.
    EXPECT_FALSE(root->InsertChild(items[2]));
    EXPECT_FALSE(items[0]->InsertChild(items[2]));
    EXPECT_FALSE(root->InsertChild(nullptr));
    EXPECT_EQ(3, nodes[2]->refs);

    for (Node* n : nodes)
        n->Release();
}

TEST_F(GuTTreeTest, DetachTable)
{
    struct Row {
        int detach; // index of the child detached
        std::vector<int> left;
    };
    const Row rows[] = {
        {0, {1, 2}},
        {1, {0, 2}},
        {2, {0, 1}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        Tree tree(new Item);
        Node* nodes[3];
        Item* items[3];
        for (int k = 0; k < 3; ++k) {
            nodes[k] = new Node(k);
            items[k] = MakeItem(nodes[k]);
            tree.GetRoot()->InsertChild(items[k]);
        }
        Item* gone = items[rows[i].detach];
        gone->Detach();
        EXPECT_EQ(rows[i].left, Children(tree.GetRoot())) << "row " << i;
        EXPECT_EQ(nullptr, gone->GetParent()) << "row " << i;
        EXPECT_EQ(nullptr, gone->GetPrevSibling()) << "row " << i;
        EXPECT_EQ(nullptr, gone->GetNextSibling()) << "row " << i;
        EXPECT_EQ(2, gone->GetNode()->refs) << "row " << i; // the link's reference went
        gone->Detach();                                     // no parent: nothing
        EXPECT_EQ(2, gone->GetNode()->refs) << "row " << i;
        delete gone;
        for (Node* n : nodes)
            n->Release();
    }
    EXPECT_EQ(9, Node::s_destroyed);
}

TEST_F(GuTTreeTest, DetachOfOnlyChildEmptiesParent)
{
    Tree tree(new Item);
    Node* node = new Node(1);
    Item* item = MakeItem(node);
    tree.GetRoot()->InsertChild(item);
    item->Detach();
    EXPECT_EQ(nullptr, tree.GetRoot()->GetFirstChild());
    EXPECT_EQ(nullptr, tree.GetRoot()->GetLastChild());
    delete item;
    EXPECT_EQ(1, node->refs);
    node->Release();
}

TEST_F(GuTTreeTest, DeleteItemHeldElsewhereLowersCountByTwo)
{
    Tree tree(new Item);
    Node* held = new Node(1);
    Item* item = MakeItem(held);
    tree.GetRoot()->InsertChild(item);
    ASSERT_EQ(3, held->refs);
    EXPECT_TRUE(tree.DeleteItem(item, true));
    EXPECT_EQ(1, held->refs); // link and item gone, the node alive
    EXPECT_EQ(0, Node::s_destroyed);
    EXPECT_EQ(nullptr, tree.GetRoot()->GetFirstChild());
    EXPECT_FALSE(tree.DeleteItem(nullptr, true));
    held->Release();
    EXPECT_EQ(1, Node::s_destroyed);
}

TEST_F(GuTTreeTest, DeleteTable)
{
    // root - a - a1 - a11, a - a2, root - b. Every node but a2 is held by
    // its item and link only, so it ends with them; a2 is also held by the
    // test.
    struct Row {
        const char* what;
        int destroyed;     // nodes ended by the operation
        bool rootChildren; // the root still has children
    };
    const Row rows[] = {
        {"DeleteItem a recursive", 3, true},  // a, a1, a11
        {"DeleteItem a flat", 3, true},       // a1 still frees the a11 it owns
        {"DeleteAllChildren root", 4, false}, // and b; the root node stays
        {"DeleteItem root", 5, false},        {"tree destructor", 5, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        Node::s_destroyed = 0;
        const std::string what = rows[i].what;
        Node* a2node = new Node(12);
        {
            // Each item's own reference is the only one besides its link.
            auto owned = [](int id) {
                Node* n = new Node(id);
                Item* item = MakeItem(n);
                n->Release();
                return item;
            };
            Tree tree(owned(0));
            Item* a = owned(1);
            Item* b = owned(2);
            Item* a1 = owned(11);
            Item* a11 = owned(111);
            Item* a2 = MakeItem(a2node);
            tree.GetRoot()->InsertChild(a);
            tree.GetRoot()->InsertChild(b);
            a->InsertChild(a1);
            a->InsertChild(a2);
            a1->InsertChild(a11);
            ASSERT_EQ(3, a2node->refs);

            if (what == "DeleteItem a recursive") {
                EXPECT_TRUE(tree.DeleteItem(a, true));
            } else if (what == "DeleteItem a flat") {
                EXPECT_TRUE(tree.DeleteItem(a, false));
            } else if (what == "DeleteAllChildren root") {
                tree.GetRoot()->DeleteAllChildren(true);
            } else if (what == "DeleteItem root") {
                EXPECT_TRUE(tree.DeleteItem(tree.GetRoot(), true));
                EXPECT_EQ(nullptr, tree.GetRoot());
            }
            if (what != "tree destructor") {
                EXPECT_EQ(rows[i].destroyed, Node::s_destroyed) << what;
                if (tree.GetRoot()) {
                    EXPECT_EQ(rows[i].rootChildren, tree.GetRoot()->HasChildren()) << what;
                }
            }
        }
        // Whatever was left went with the tree.
        EXPECT_EQ(5, Node::s_destroyed) << what;
        EXPECT_EQ(1, a2node->refs) << what; // lowered by two: link and item
        EXPECT_EQ(0, ItemAllocator::s_live) << what;
        a2node->Release();
    }
}

// A node that owns its item and frees it from its destructor, and whose
// release at a count of two drops the item's self reference first, so that
// unlinking it from its parent ends it.
struct OwningNode {
    OwningNode()
    {
        item = new Item2;
        item->SetNode(this); // the self reference: count 2
    }
    ~OwningNode()
    {
        ++s_destroyed;
        Item2::Delete(item);
    }
    void AddRef() { ++refs; }
    void Release()
    {
        if (refs == 2 && item->GetNode() == this)
            item->SetNode(nullptr);
        if (--refs == 0)
            delete this;
    }
    typedef GuTTreeItem<OwningNode*, GuTTreeItemByReference<OwningNode*, ItemAllocator>, ItemAllocator> Item2;
    Item2* item;
    int refs = 1;
    static int s_destroyed;
};
int OwningNode::s_destroyed = 0;

TEST_F(GuTTreeTest, ItemFreedByItsNodeIsFreedOnce)
{
    typedef OwningNode::Item2 Item2;
    typedef GuTTree<OwningNode*, GuTTreeItemByReference<OwningNode*, ItemAllocator>, ItemAllocator> Tree2;
    const char* ways[] = {"DeleteItem", "DeleteAllChildren", "tree destructor", "Detach"};
    for (size_t i = 0; i < sizeof ways / sizeof ways[0]; ++i) {
        OwningNode::s_destroyed = 0;
        {
            Tree2 tree(new Item2);
            OwningNode* child = new OwningNode;
            OwningNode* grandchild = new OwningNode;
            tree.GetRoot()->InsertChild(child->item);
            child->item->InsertChild(grandchild->item);
            child->Release(); // the creators' references go: self and link remain
            grandchild->Release();
            ASSERT_EQ(2, child->refs) << "row " << i;

            std::string way = ways[i];
            if (way == "DeleteItem") {
                EXPECT_TRUE(tree.DeleteItem(child->item, true));
            } else if (way == "DeleteAllChildren") {
                tree.GetRoot()->DeleteAllChildren(true);
            } else if (way == "Detach") {
                child->item->Detach(); // the node ends and frees its item
            }
            if (way != "tree destructor") {
                EXPECT_EQ(2, OwningNode::s_destroyed) << "row " << i;
            }
        }
        EXPECT_EQ(2, OwningNode::s_destroyed) << "row " << i;
        EXPECT_EQ(0, ItemAllocator::s_live) << "row " << i;
    }
}

} // namespace
