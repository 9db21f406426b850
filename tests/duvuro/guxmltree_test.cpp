// The simple XML tree: grouped insertion, path queries with predicates and
// creation, copying, moving, deleting and ownership.
#include <gtest/gtest.h>

#include <string>

#include "duvuro/guxmltree.h"
#include "duvuro/test_xmltree.h"

using treetest::Shape;
using xmltest::U8;

namespace {

// Shape writes a node as its name, attributes in square brackets, value after "=" and children in
// parentheses, in order. These tests compare whole trees as such text, so a stray or misplaced
// node shows up as well as a missing one.
TEST(XmlTree, GroupedInsertion)
{
    GuXMLTree root(u"r", nullptr);
    root.AddChild(u"a", u"1", true);
    root.AddChild(u"b", u"2", true);
    root.AddChild(u"a", u"3", true);
    root.AddChild(u"c", true);
    root.AddChild(u"b", u"4", true);
    // Grouping puts a new child behind the last sibling of the same name, or at the end if there
    // is none. The second "a" therefore passes over "b", and the second "b" lands before "c",
    // although "c" was added earlier.
    EXPECT_EQ(Shape(&root), "r(a=\"1\",a=\"3\",b=\"2\",b=\"4\",c)");

    GuXMLTree* front = new GuXMLTree(u"f", nullptr);
    // Here the flags mean no grouping, but insertion at the front, so "f" comes before the
    // existing children.
    root.AddChild(front, false, true);
    root.AddChildComment(u"note", false);
    root.AddDocType(u"r", true);
    // A document type without a name is refused: the result is null and no node is left behind, as
    // the next Shape confirms.
    EXPECT_EQ(root.AddDocType(u"", true), nullptr);
    // "#" marks the document type and "!" the comment. The document type goes ahead of "f"
    // although it was added last.
    EXPECT_EQ(Shape(&root), "r(#r,f,a=\"1\",a=\"3\",b=\"2\",b=\"4\",c,!note)");
    EXPECT_EQ(front->GetParent(), &root);
}

TEST(XmlTree, PathCreatesThenFinds)
{
    GuXMLTree root;
    GuArrayTempl<GuXMLTree*> found;
    // With creation on, both missing steps are made, but only the node of the last step is counted
    // and returned, not "a".
    ASSERT_EQ(root.GetChildren(u"a/b", found, true), 1u);
    GuXMLTree* b = found[0];
    EXPECT_EQ(U8(b->GetFullPath(u"/")), "a/b");
    // Leading, doubled and trailing slashes add no steps, so this is the same path as "a/b" and
    // creates nothing.
    EXPECT_EQ(root.GetChildren(u"/a//b/", found, true), 1u);
    EXPECT_EQ(found[0], b);
    EXPECT_EQ(Shape(&root), "(a(b))");

    // Two words: every b under every a.
    root.AddChild(u"a", true)->AddChild(u"b", u"second", true);
    EXPECT_EQ(root.GetChildren(u"a/b", found, false), 2u);
    // The last match is the "b" under the second "a". AddChild made a new "a" there instead of
    // reusing the first one.
    EXPECT_EQ(root.GetLastChild(u"a/b", false)->GetChildCount(), 0u);
    EXPECT_TRUE(root.GetLastChild(u"a/b", false)->ValueIs(u"second"));
    // An empty path names no step, so it yields no nodes even with creation on.
    EXPECT_EQ(root.GetChildren(u"", found, true), 0u);
    EXPECT_EQ(root.GetChild(u"x/y", false), nullptr);
    EXPECT_EQ(root.GetChildByValue(u"a/b", u"second"), root.GetLastChild(u"a/b", false));

    // A missing step is made under the first node of the level above.
    GuXMLTree* made = root.GetChild(u"a/c", true);
    // Two nodes named "a" exist by now. GetChild gives the first of them, and that is where "c"
    // was made.
    EXPECT_EQ(made->GetParent(), root.GetChild(u"a", false));
}

TEST(XmlTree, Predicates)
{
    struct Row {
        const GWCHAR* attribute; // the value k holds
        const GWCHAR* path;
        bool found;
    };
    // A condition ends at "&" and its name ends at the first "=". So "k=a=b" asks for k with the
    // value "a=b", and a node whose k is just "a" does not match. Spaces and quotes are compared
    // as part of the value.
    const Row rows[] = {
        {u"v", u"e[@k=v]", true},         {u"v", u"e[@k= v]", false}, // no trimming
        {u" v", u"e[@k= v]", true},                                   // the space is part of the value
        {u"v", u"e[@k='v']", false},                                  // no quote removal
        {u"'v'", u"e[@k='v']", true},                                 //
        {u"\"v\"", u"e[@k=\"v\"]", true},                             //
        {u"v", u"e[@k=v&&n=1]", true},                                // both conditions hold
        {u"v", u"e[@k=v&&n=2]", false},                               //
        {u"v", u"e[@k=v&n=1]", true},                                 // a single "&" separates too
        {u"a=b", u"e[@k=a=b]", true},                                 // "=" in a value
        {u"a", u"e[@k=a=b]", false},                                  // not dropped as a malformed condition
        {u"v", u"e[@k=]", true},                                      // no value: no condition
        {u"v", u"e[@missing=v]", false},                              // an absent attribute is empty
        {u"v", u"f[@k=v]", false},                                    // the name still counts
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Each row gets a fresh tree with a single "e", so no row can match a node left by an
        // earlier one.
        GuXMLTree root;
        GuXMLTree* e = root.AddChild(u"e", true);
        e->SetAttribute(u"k", rows[i].attribute);
        // n is "1" in every row, so "n=1" and "n=2" differ only in whether the second condition
        // holds.
        e->SetAttribute(u"n", u"1");
        // Creation is off, so a path that does not match gives null, which differs from e.
        // Comparing pointers thus covers both outcomes.
        EXPECT_EQ(root.GetChild(rows[i].path, false) == e, rows[i].found) << "row " << i;
    }

    // Creating through a predicate sets its attributes, and finds them again.
    GuXMLTree root;
    GuXMLTree* x = root.GetChild(u"p/x[@k=v&&n=a=b]", true);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Shape(&root), "(p(x[k=v,n=a=b]))");
    // Creation is still on, so getting x back shows that the search comes first and no second "x"
    // is made.
    EXPECT_EQ(root.GetChild(u"p/x[@k=v&&n=a=b]", true), x);
    EXPECT_EQ(root.GetChild(u"p/x", u"n", u"a=b"), x);
    // An absent attribute reads as empty and so equals the empty string. A null value, in the next
    // check, matches nothing.
    EXPECT_EQ(root.GetChild(u"p/x", u"other", u""), x);
    EXPECT_EQ(root.GetChild(u"p/x", u"n", nullptr), nullptr);
}

TEST(XmlTree, DeleteEmptyChildren)
{
    GuXMLTree root(u"r", nullptr);
    // Only the last node of this chain is empty at first; each parent becomes empty once its child
    // is gone. Removal has to work from the bottom up for the whole chain to vanish in one call.
    root.GetChild(u"chain/of/empty/nodes", true);
    root.GetChild(u"keep/attr", true)->SetAttribute(u"a", u"1");
    root.GetChild(u"keep/value", true)->SetValue(u"v");
    root.GetChild(u"keep/gone", true);
    root.DeleteEmptyChildren();
    // "keep" has neither attribute nor value of its own. It stays because two of its children
    // stay.
    EXPECT_EQ(Shape(&root), "r(keep(attr[a=1],value=\"v\"))");

    GuXMLTree alone(u"alone", nullptr);
    alone.DeleteEmptyChildren(); // never deletes the node itself
    EXPECT_EQ(Shape(&alone), "alone");
}

TEST(XmlTree, MoveAfter)
{
    GuXMLTree root;
    GuXMLTree* a = root.AddChild(u"a", false);
    GuXMLTree* b = root.AddChild(u"b", false);
    GuXMLTree* c = root.AddChild(u"c", false);
    EXPECT_TRUE(b->MoveAfter(a, false)); // onto the sibling before it
    EXPECT_EQ(Shape(&root), "(a,b,c)");
    // The moves go both ways, since taking a node out shifts the siblings behind it: first "a"
    // moves towards the end, then back towards the front.
    EXPECT_TRUE(a->MoveAfter(c, false));
    EXPECT_EQ(Shape(&root), "(b,c,a)");
    EXPECT_TRUE(a->MoveAfter(b, false));
    EXPECT_EQ(Shape(&root), "(b,a,c)");

    GuXMLTree other;
    GuXMLTree* o = other.AddChild(u"o", false);
    EXPECT_FALSE(o->MoveAfter(a, false)); // another parent, not allowed
    // The second argument allows a change of parent. The node then leaves its old tree, so "other"
    // ends up empty.
    EXPECT_TRUE(o->MoveAfter(a, true));
    EXPECT_EQ(Shape(&root), "(b,a,o,c)");
    EXPECT_EQ(Shape(&other), "");
    // A sibling without a parent is in no child list, so there is no place after it, even when
    // changing parents is allowed.
    EXPECT_FALSE(a->MoveAfter(&root, true)); // the sibling has no parent
}

TEST(XmlTree, OwnershipStaysSingle)
{
    // A child added elsewhere leaves its former parent: deleting both
    // parents (ASan watches) frees it once.
    GuXMLTree* first = new GuXMLTree(u"first", nullptr);
    GuXMLTree* second = new GuXMLTree(u"second", nullptr);
    GuXMLTree* child = first->AddChild(u"child", false);
    // The node itself is moved, not a copy: the same pointer comes back and "first" loses it.
    EXPECT_EQ(second->AddChild(child, false, false), child);
    EXPECT_EQ(first->GetChildCount(), 0u);
    EXPECT_EQ(child->GetParent(), second);
    // Cycles are refused.
    EXPECT_EQ(child->AddChild(second, false, false), nullptr);
    // A node cannot become its own child either. Accepting either cycle would leave the nodes
    // owning each other, with no root to delete them from.
    EXPECT_EQ(child->AddChild(child, false, false), nullptr);
    second->ChangeParent(child);
    // ChangeParent is checked through its effect: the refused call leaves "second" a root.
    EXPECT_EQ(second->GetParent(), nullptr);
    delete first;
    delete second;

    // A node deleted directly leaves its parent.
    GuXMLTree root;
    GuXMLTree* a = root.AddChild(u"a", false);
    root.AddChild(u"b", false);
    // The root is destroyed at the end of the test and deletes its children, so a node that stayed
    // in its list would be freed twice.
    delete a;
    EXPECT_EQ(Shape(&root), "(b)");

    GuXMLTree* b = root.GetChild(u"b", false);
    b->SetAsRoot();
    EXPECT_EQ(root.GetChildCount(), 0u);
    // After SetAsRoot the root no longer owns b. Attaching it again lets the root free it at the
    // end of the test.
    b->ChangeParent(&root);
    EXPECT_EQ(b->GetParent(), &root);
}

TEST(XmlTree, CopiesAreDeep)
{
    GuXMLTree source(u"s", u"v");
    source.SetAttribute(u"a", u"1");
    source.GetChild(u"x/y", true)->SetAttribute(u"b", u"2");
    source.AddChildComment(u"c", false);

    GuXMLTree copy(source);
    EXPECT_EQ(Shape(&copy), Shape(&source));
    copy.GetChild(u"x/y", false)->SetAttribute(u"b", u"changed");
    EXPECT_EQ(Shape(&source), "s[a=1]=\"v\"(x(y[b=2]),!c)");
    // The copied children must point to the copy as their parent, not to the source.
    EXPECT_EQ(copy.GetChild(u"x", false)->GetParent(), &copy);

    GuXMLTree assigned;
    GuXMLTree* parent = assigned.AddChild(u"holder", false);
    *parent = source;
    EXPECT_EQ(parent->GetParent(), &assigned); // the parent stays
    // The assigned node takes the name too, so "holder" becomes "s", while its place in the tree
    // is kept.
    EXPECT_EQ(Shape(&assigned), "(s[a=1]=\"v\"(x(y[b=2]),!c))");

    // Onto itself, and from its own descendant.
    source = source;
    EXPECT_EQ(Shape(&source), "s[a=1]=\"v\"(x(y[b=2]),!c)");
    // The right side is owned by the left side. Deleting the old children before copying would
    // destroy what is being copied.
    source = *source.GetChild(u"x", false);
    EXPECT_EQ(Shape(&source), "x(y[b=2])");
}

TEST(XmlTree, CopyChildrenReplacesByNameNotPath)
{
    GuXMLTree target;
    target.GetChild(u"a/b", true);
    target.AddChild(u"keep", false);
    GuXMLTree source;
    source.AddChildComment(u"a/b", false); // a name with a slash, not a path
    source.AddChild(u"keep", u"new", false);

    // Replacing removes children of the same name first. Were "a/b" taken as a path, the "b" under
    // "a" would be deleted; as a name it matches no child of the target. The old "keep" does match
    // and gives way to the one with a value.
    target.CopyChildrenFrom(&source, true);
    EXPECT_EQ(Shape(&target), "(a(b),!a/b,keep=\"new\")");

    target.CopyChildrenFrom(&source, false);
    EXPECT_EQ(Shape(&target), "(a(b),!a/b,keep=\"new\",!a/b,keep=\"new\")");

    // From itself: a snapshot is copied.
    GuXMLTree self;
    self.AddChild(u"x", false);
    // Copying while walking the live list would meet the copies just added and never reach its
    // end.
    self.CopyChildrenFrom(&self, false);
    EXPECT_EQ(Shape(&self), "(x,x)");

    GuXMLTree into(u"old", nullptr);
    into.SetAttribute(u"a", u"1");
    GuXMLTree from(u"new", u"v");
    from.SetAttribute(u"a", u"2");
    from.SetAttribute(u"b", u"3");
    into.CopyFrom(&from, false);
    EXPECT_EQ(Shape(&into), "new[a=2,b=3]=\"v\"");
}

TEST(XmlTree, RemovingAndClearing)
{
    GuXMLTree root;
    GuXMLTree* only = root.AddChild(u"only", false);
    only->AddChild(u"x", false);
    only->AddChild(u"y", false);
    // RemoveRoot drops an only child and moves that child's children up a level, so it needs
    // exactly one child to work on.
    EXPECT_FALSE(only->RemoveRoot()); // two children: nothing changes
    EXPECT_EQ(Shape(&root), "(only(x,y))");
    EXPECT_TRUE(root.RemoveRoot());
    EXPECT_EQ(Shape(&root), "(x,y)");
    EXPECT_EQ(root.GetChild(u"x", false)->GetParent(), &root);

    GuXMLTree* e = root.GetChild(u"e[@k=v]", true);
    e->AddChild(u"inner", false);
    GuXMLTree* cleared = root.ClearNode(u"e[@k=v]");
    // Clearing removes "inner", but the node returned still has the k=v its path asks for.
    EXPECT_EQ(Shape(cleared), "e[k=v]");

    EXPECT_TRUE(cleared->ClearAttribute(u"k"));
    EXPECT_FALSE(cleared->ClearAttribute(u"k"));
    EXPECT_FALSE(cleared->HasAttributes());

    GuXMLTree* single = root.AddSingleChild(u"x", true);
    EXPECT_EQ(single, root.GetChild(u"x", false));

    GuArrayTempl<GuXMLTree*> all;
    root.GetChild(u"x/deep", true);
    root.CollectChildren(&all);
    // The four are x, deep, y and e; the root is not counted. AddSingleChild above therefore
    // reused the existing "x".
    ASSERT_EQ(all.GetCount(), 4u);
    // Level by level, "y" would be at index 1. Here a node's descendants come before its next
    // sibling.
    EXPECT_EQ(U8(all[1]->GetName()), "deep"); // pre-order
}

} // namespace
