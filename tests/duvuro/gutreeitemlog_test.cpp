// Log trees: lines nested by group lines, the warning cap, counts, pruning,
// the text and XML renderings, the tree fed back into the logger, trees
// made the callback one over another and destroyed in another order, and
// the item template's building, search, sorting and traversal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/gulogger.h"
#include "duvuro/gutreeitemlog.h"
#include "duvuro/test_variables.h"
#include "duvuro/test_xml.h"

using xmltest::U8;

namespace {

typedef GuLoggerTreeItemBase Item;

// Renders a tree as one line so a whole shape can be checked in a single comparison: children
// follow their parent in brackets, separated by commas. L1 holding L2 and L3, then L4, under root
// gives root(L1(L2,L3),L4). An item without children gets no brackets.
std::string Texts(const Item* item)
{
    std::string out = U8(item->GetData().m_strText);
    // Trailing newlines go before the children are added, so the expected strings hold whether or
    // not an item's text ends in one.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    if (item->HasChildren()) {
        out += "(";
        bool first = true;
        for (Item::Position p = item->GetHeadPosition(); p; p = p->next) {
            out += (first ? "" : ",") + Texts(p->data);
            first = false;
        }
        out += ")";
    }
    return out;
}

// Collects what reaches the callback a log tree replaced.
struct Sink {
    std::vector<std::pair<int, std::string>> lines;
    // Drains the logger: Out is called until it returns false, and each line's level and text are
    // kept in order. data must be the Sink given to SetCallback.
    static void Proc(GuLogger* logger, void* data)
    {
        GuLogger::LogLine line;
        while (logger->Out(line))
            static_cast<Sink*>(data)->lines.push_back({line.level, U8(line.text)});
    }
};

// Each case has a logger of its own as the singleton, with a sink as its
// callback, and a variable store of its own.
class LogTree : public ::testing::Test {
protected:
    // The old singleton is saved before the pointer is cleared. The trees in these tests are built
    // without being handed a logger, so they depend on the singleton being this one.
    void SetUp() override
    {
        m_saved = GuLogger::m_sSingletonGuLogger;
        GuLogger::m_sSingletonGuLogger = nullptr;
        m_logger = new GuLogger();
        m_logger->SetCallback(&Sink::Proc, &m_sink, 1);
    }
    // The saved pointer goes back last, so it stands whatever the logger's destructor did to the
    // singleton.
    void TearDown() override
    {
        delete m_logger;
        GuLogger::m_sSingletonGuLogger = m_saved;
    }
    // The text is passed as an argument to %s, so a percent sign in it is not read as a format.
    void Info(const GWCHAR* text) { m_logger->Log(GuLogger::LevelInfo, u"%s", text); }
    void Open() { m_logger->Log(GuLogger::LevelGroupOpen, nullptr); }
    void Close() { m_logger->Log(GuLogger::LevelGroupClose, nullptr); }

    // The store and the sink are members, so they are built before SetUp and destroyed after
    // TearDown. The logger, which holds a pointer to the sink, is therefore gone before the sink
    // is.
    vartest::ScopedManager m_variables;
    GuLogger* m_logger = nullptr;
    Sink m_sink;

private:
    GuLogger* m_saved = nullptr;
};

TEST_F(LogTree, GroupLinesNest)
{
    // The 1 makes the tree the logger's callback at once; trees built with 0 take no logged lines
    // until SetAsDefaultCallback.
    GuTreeItemLog tree(u"root", 1, nullptr);
    EXPECT_TRUE(tree.IsDefaultCallback());
    Info(u"L1");
    Open();
    Info(u"L2");
    Info(u"L3");
    Close();
    Info(u"L4");
    EXPECT_EQ(Texts(&tree), "root(L1(L2,L3),L4)");
    EXPECT_TRUE(m_sink.lines.empty()); // not passed on

    // Deeper, and a close with no open: later lines are still taken in.
    Open();
    // L5 goes under L4 and L6 under L5. Two opens meet four closes, so the last two have nothing
    // to close, and L7 must still land directly under the root.
    Info(u"L5");
    Open();
    Info(u"L6");
    Close();
    Close();
    Close();
    Close();
    Info(u"L7");
    EXPECT_EQ(Texts(&tree), "root(L1(L2,L3),L4(L5(L6)),L7)");

    // Markers of other consumers are passed over.
    m_logger->Log(48, u"marker");
    m_logger->Log(96, u"marker");
    // Count includes the item it is called on: the root and L1 to L7 make 8, so neither marker
    // became an item.
    EXPECT_EQ(tree.Count(), 8u);

    // With 0 the callback is given back without the tree being written out, so the sink sees only
    // the line logged afterwards.
    tree.ResetDefaultCallback(0);
    EXPECT_FALSE(tree.IsDefaultCallback());
    Info(u"after");
    ASSERT_EQ(m_sink.lines.size(), 1u);
    EXPECT_EQ(m_sink.lines[0].second, "after\n");
}

TEST_F(LogTree, WarningCap)
{
    struct Row {
        size_t cap;
        const char* expected;
    };
    // Zero means no limit. Otherwise the notice takes the last allowed place: a cap of 3 keeps w1
    // and w2, puts the notice where w3 would be and drops w4. Information lines are not capped.
    const Row rows[] = {
        {0, "(w1,w2,w3,w4,i)"},
        {1, "(Skipping other warnings...,i)"},
        {3, "(w1,w2,Skipping other warnings...,i)"},
        {9, "(w1,w2,w3,w4,i)"},
    };
    for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
        GuTreeItemLog tree(u"", 0, nullptr);
        // The cap is set before the tree becomes the callback, so it already holds for the first
        // warning.
        tree.SetMaxWarningCount(rows[r].cap);
        tree.SetAsDefaultCallback();
        for (const GWCHAR* w : {u"w1", u"w2", u"w3", u"w4"})
            m_logger->Log(GuLogger::LevelWarning, u"%s", w);
        Info(u"i");
        EXPECT_EQ(Texts(&tree), rows[r].expected) << "row " << r;
    }
}

TEST_F(LogTree, CountsAndPruning)
{
    GuTreeItemLog tree(u"root", 0, nullptr);
    GuTreeItemLog* group = tree.AddChild(GuLogger::LevelInfo, u"group");
    group->AddChild(GuLogger::LevelInfo, u"info");
    group->AddChild(GuLogger::LevelWarning, u"warn");
    GuTreeItemLog* infos = tree.AddChild(GuLogger::LevelInfo, u"infos");
    // AddChild returns the new item, so the chained call puts i2 below i1, not beside it.
    infos->AddChild(GuLogger::LevelInfo, u"i1")->AddChild(GuLogger::LevelInfo, u"i2");
    tree.AddChild(GuLogger::LevelError, u"error");
    tree.AddChild(GuLogger::LevelFatal, u"fatal");

    // The item asked is counted too: root, group, info, infos, i1 and i2 make 6.
    EXPECT_EQ(tree.GetTypedChildrenItemsCount(GuLogger::LevelInfo), 6u);
    EXPECT_EQ(group->GetTypedChildrenItemsCount(GuLogger::LevelWarning), 1u);
    // A fatal line counts with the errors.
    EXPECT_EQ(tree.CountWarningErrors(), 3u);
    // The result is the number of warnings and errors left, not of items removed: four items go
    // here, yet it returns 3. The group is information itself but stays, because it holds a
    // warning.
    EXPECT_EQ(tree.RemoveInfos(), 3u);
    EXPECT_EQ(Texts(&tree), "root(group(warn),error,fatal)");
    // The root is raised to warning level even though an error and a fatal line lie below it.
    EXPECT_EQ(tree.GetData().m_nLevel, GuLogger::LevelWarning);

    // Only information: nothing counted, the root stays as it was.
    GuTreeItemLog quiet(u"quiet", 0, nullptr);
    quiet.AddChild(GuLogger::LevelInfo, u"a");
    quiet.AddChild(GuLogger::LevelInfo, u"b")->AddChild(GuLogger::LevelInfo, u"c");
    EXPECT_EQ(quiet.RemoveInfos(), 0u);
    EXPECT_EQ(Texts(&quiet), "quiet");
    EXPECT_EQ(quiet.GetData().m_nLevel, GuLogger::LevelInfo);

    // A tree that holds only a fatal line is not clean.
    GuTreeItemLog fatal(u"run", 0, nullptr);
    fatal.AddChild(GuLogger::LevelFatal, u"crash");
    EXPECT_EQ(fatal.RemoveInfos(), 1u);
    EXPECT_EQ(fatal.GetData().m_nLevel, GuLogger::LevelWarning);
}

TEST_F(LogTree, Renderings)
{
    GuTreeItemLog tree(u"root", 0, nullptr);
    GuTreeItemLog* a = tree.AddChild(GuLogger::LevelWarning, u"a<b>");
    a->AddChild(GuLogger::LevelError, u"deep & \"quoted\"");
    tree.AddChild(GuLogger::LevelFatal, u"c");
    tree.AddChild(GuLogger::LevelDeveloperWarning, u"d");
    // A level without a name of its own; the XML below writes it as the number.
    tree.AddChild(9, u"e");

    // By default each item starts a new line, indented two spaces per depth. The next calls
    // replace the separator and the indent, and a third argument of 1 stops at the item itself.
    EXPECT_EQ(U8(tree.ToString()), "root\n  a<b>\n    deep & \"quoted\"\n  c\n  d\n  e");
    EXPECT_EQ(U8(tree.ToString(u" | ", u"")), "root | a<b> | deep & \"quoted\" | c | d | e");
    EXPECT_EQ(U8(tree.ToString(nullptr, nullptr, 1)), "root");
    // Depth is measured from the item asked, so a has no indent and its child has one.
    EXPECT_EQ(U8(a->ToString(u";", u"-")), "a<b>;-deep & \"quoted\"");

    // Markup characters are escaped here, while ToString leaves them as they are. Child elements
    // follow the text inside their parent's element.
    EXPECT_EQ(U8(tree.ToXML()), "<Msg Type=\"info\">root"
                                "<Msg Type=\"warn\">a&lt;b&gt;"
                                "<Msg Type=\"error\">deep &amp; &quot;quoted&quot;</Msg></Msg>"
                                "<Msg Type=\"fatal\">c</Msg>"
                                "<Msg Type=\"dvp\">d</Msg>"
                                "<Msg Type=\"9\">e</Msg></Msg>");
    GuTreeItemLog one(u"r", 0, nullptr);
    one.AddChild(GuLogger::LevelInfo, u"child");
    EXPECT_EQ(U8(one.ToXML()), "<Msg Type=\"info\">r<Msg Type=\"info\">child</Msg></Msg>");
    EXPECT_EQ(U8(one.ToXML(1)), "<Msg Type=\"info\">r</Msg>");
}

TEST_F(LogTree, FedBackIntoTheLogger)
{
    GuTreeItemLog tree(u"summary\nsecond line", 1, nullptr);
    Info(u"L1");
    Open();
    m_logger->Log(GuLogger::LevelWarning, u"L2");
    Close();
    // The 1 also writes the tree out through the logger, and the lines reach the sink, not the
    // tree. Each set of children is wrapped in a 16 and a 32 line, and the newline inside the
    // root's text becomes a space.
    tree.ResetDefaultCallback(1);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "summary second line\n"}, {16, ""}, {0, "L1\n"}, {16, ""}, {1, "L2\n"}, {32, ""}, {32, ""},
    };
    EXPECT_EQ(m_sink.lines, expected);

    // Suspended: nothing.
    m_sink.lines.clear();
    // Lines logged while suspended are dropped, not kept back: the sink is still empty after
    // Resume.
    m_logger->Suspend();
    m_logger->Log(&tree);
    m_logger->Resume();
    EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(LogTree, StackedTreesDestroyedOutOfOrder)
{
    // first, then second become the callback; first goes before second.
    // second must then give back the sink, not the freed first tree (ASan
    // would see the next line reach freed memory).
    GuTreeItemLog* first = new GuTreeItemLog(u"first", 1, nullptr);
    GuTreeItemLog* second = new GuTreeItemLog(u"second", 1, nullptr);
    GuTreeItemLog* third = new GuTreeItemLog(u"third", 1, nullptr);
    // Only the newest tree takes this line, and it is lost with third, so the sink ends up with a
    // single line.
    Info(u"to third");
    delete first;
    delete third; // second is the callback again
    Info(u"to second");
    EXPECT_EQ(Texts(second), "second(to second)");
    delete second;
    Info(u"to the sink");
    ASSERT_EQ(m_sink.lines.size(), 1u);
    EXPECT_EQ(m_sink.lines[0].second, "to the sink\n");

    // In order, and a logger gone before its trees.
    GuTreeItemLog* a = new GuTreeItemLog(u"a", 1, nullptr);
    GuTreeItemLog* b = new GuTreeItemLog(u"b", 1, nullptr);
    delete b;
    EXPECT_TRUE(a->IsDefaultCallback());
    // The tree a is still the callback here, so its destructor runs after its logger has gone and
    // another has taken its place. TearDown deletes m_logger, which is why a new one must be
    // assigned.
    delete m_logger;
    m_logger = new GuLogger();
    delete a;
}

TEST_F(LogTree, CopiesOwnTheirItems)
{
    GuTreeItemLog tree(u"root", 1, nullptr);
    Info(u"L1");
    // Copying takes the items but not the callback role. Emptying the source afterwards shows that
    // the copy has items of its own.
    GuTreeItemLog copy(tree);
    EXPECT_FALSE(copy.IsDefaultCallback());
    EXPECT_EQ(Texts(&copy), "root(L1)");
    tree.DeleteAllChildren();
    EXPECT_EQ(Texts(&copy), "root(L1)");
    GuTreeItemLog assigned(u"other", 0, nullptr);
    assigned.AddChild(GuLogger::LevelInfo, u"gone");
    // Assignment replaces both the text and the existing children.
    assigned = copy;
    EXPECT_EQ(Texts(&assigned), "root(L1)");
    tree.ResetDefaultCallback(0);
}

TEST(TreeItem, BuildingAndSearch)
{
    Item root;
    Item* a = root.AddChild(GuLoggerTreeItem(0, u"a"));
    Item* c = root.AddChild(GuLoggerTreeItem(0, u"c"));
    EXPECT_EQ(root.InsertAfter(GuLoggerTreeItem(0, u"b"), a)->GetParentItem(), &root);
    // A null reference item means the front for InsertBefore and the end for InsertAfter.
    root.InsertBefore(GuLoggerTreeItem(0, u"first"), nullptr);
    Item stranger;
    root.InsertBefore(GuLoggerTreeItem(0, u"end"), &stranger); // not a child: at the end
    root.InsertAfter(GuLoggerTreeItem(0, u"last"), nullptr);
    EXPECT_EQ(Texts(&root), "(first,a,b,c,end,last)");

    // With 1 only direct children count; with 0 all descendants do, so x makes 7. Count adds the
    // root for 8.
    EXPECT_EQ(root.GetChildrenCount(1), 6u);
    c->AddChild(GuLoggerTreeItem(1, u"x"));
    EXPECT_EQ(root.GetChildrenCount(0), 7u);
    EXPECT_EQ(root.Count(), 8u);
    // GetLevel is the depth in the tree, root 0, c 1, x 2, and not the log level 1 stored in x.
    EXPECT_EQ(c->GetHeadPosition()->data->GetLevel(), 2);
    EXPECT_EQ(c->GetHeadPosition()->data->GetRootItem(), &root);

    // FindNext includes the item it starts from.
    const GuLoggerTreeItem b(0, u"b");
    Item* found = root.FindFirst(b);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(root.FindNext(b, found), found);
    // The search runs forward from c, and b lies before it, so nothing is found.
    EXPECT_EQ(root.FindNext(b, c), nullptr);
    EXPECT_EQ(root.FindNext(b, &stranger), nullptr);
    EXPECT_EQ(root.FindFirst(GuLoggerTreeItem(1, u"b")), nullptr); // the level counts

    // Positions.
    Item::Position pos = root.GetPosition(c);
    // GetNext returns the item at pos and moves pos on, so pos then stands at "end". A position
    // belongs to its parent: stranger gives null for it.
    EXPECT_EQ(root.GetNext(pos), c);
    EXPECT_EQ(root.GetChildItem(pos)->GetData().m_strText, GuString(u"end"));
    EXPECT_EQ(stranger.GetChildItem(pos), nullptr);

    // Moving and unlinking.
    c->AttachTo(a);
    EXPECT_EQ(Texts(&root), "(first,a(c(x)),b,end,last)");
    a->AttachTo(c); // under its own descendant: refused
    EXPECT_EQ(a->GetParentItem(), &root);
    // Detach takes c out with its child x. The root no longer owns it, so the test must delete it.
    c->Detach();
    EXPECT_EQ(Texts(&root), "(first,a,b,end,last)");
    delete c;
    delete found; // leaves its parent
    EXPECT_EQ(Texts(&root), "(first,a,end,last)");
}

// A three-way comparison in the manner of qsort. It receives the items' data, not the items, and
// ignores the level.
int ByText(const void* x, const void* y)
{
    return static_cast<const GuLoggerTreeItem*>(x)->m_strText.Compare(
        static_cast<const GuLoggerTreeItem*>(y)->m_strText);
}

TEST(TreeItem, SortAndTraverse)
{
    Item root;
    for (const GWCHAR* t : {u"e", u"b", u"d", u"a", u"c"}) {
        Item* child = root.AddChild(GuLoggerTreeItem(0, t));
        child->AddChild(GuLoggerTreeItem(0, u"z"));
        child->AddChild(GuLoggerTreeItem(0, u"y"));
    }
    // With 0 only the root's own children are ordered, each taking its subtree along; with 1 every
    // level below is sorted too.
    root.SortChildren(&ByText, 0);
    EXPECT_EQ(Texts(&root), "(a(z,y),b(z,y),c(z,y),d(z,y),e(z,y))");
    root.SortChildren(&ByText, 1);
    EXPECT_EQ(Texts(&root), "(a(y,z),b(y,z),c(y,z),d(y,z),e(y,z))");

    struct Visit {
        // Writes each visit as text and depth, so "b1" is b directly under the root. The skip at b
        // leaves out c, d and e.
        static void Record(Item::ItemScanInfo* info)
        {
            std::string& s = *static_cast<std::string*>(info->userData);
            s += U8(info->item->GetData().m_strText) + std::to_string(info->depth);
            if (info->item->GetData().m_strText == GuString(u"b"))
                info->action = Item::ActionSkipSiblings;
        }
        static void SkipAfterY(Item::ItemScanInfo* info)
        {
            std::string& s = *static_cast<std::string*>(info->userData);
            s += U8(info->item->GetData().m_strText) + std::to_string(info->depth);
            if (info->item->GetData().m_strText == GuString(u"y"))
                info->action = Item::ActionSkipSiblings;
            if (info->item->GetData().m_strText == GuString(u"d"))
                info->action = Item::ActionStop;
        }
        static void DeleteY(Item::ItemScanInfo* info)
        {
            if (info->item->GetData().m_strText == GuString(u"y") || info->depth == 0)
                info->action = Item::ActionDelete;
        }
    };
    // A skip passes over the item's remaining siblings, after its own
    // children; a stop ends everything.
    std::string pre;
    root.ProcessAllItems(&Visit::Record, 1, &pre);
    EXPECT_EQ(pre, "0a1y2z2b1y2z2");
    std::string skips;
    root.ProcessAllItems(&Visit::SkipAfterY, 1, &skips);
    // The skip at each y leaves out its z, and the stop at d comes before d's children and e are
    // visited.
    EXPECT_EQ(skips, "0a1y2b1y2c1y2d1");
    // DeleteY also asks for deletion at depth 0, the item the scan starts from. That request has
    // no effect, which matters because root is a local variable here.
    root.ProcessAllItems(&Visit::DeleteY, 0, nullptr);
    EXPECT_EQ(Texts(&root), "(a(z),b(z),c(z),d(z),e(z))"); // the root stays
}

} // namespace
