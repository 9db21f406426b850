// Log trees, and the logger's overload that feeds one back into the logger.
#include "duvuro/gutreeitemlog.h"

#include <new>

#include "duvuro/guerrobj.h"
#include "duvuro/gunumber.h"
#include "duvuro/guxmltree.h"
#include "duvuro/localization/gulocutl.h"

namespace {

// The logger levels a log tree reads.
enum : unsigned char {
    kInfo = GuLogger::LevelInfo,
    kWarning = GuLogger::LevelWarning,
    kError = GuLogger::LevelError,
    kFatal = GuLogger::LevelFatal,
    kGroupOpen = GuLogger::LevelGroupOpen,
    kGroupClose = GuLogger::LevelGroupClose,
};

// Levels 48, 64, 80 and 96 are markers of other consumers: passed over.
bool IgnoredLevel(unsigned char level) { return level == 48 || level == 64 || level == 80 || level == 96; }

// Fatal errors count with the errors: a tree holding only a fatal line is
// not a clean one.
bool CountsAsProblem(unsigned char level) { return level == kWarning || level == kError || level == kFatal; }

// The trees whose kept callback is still to be given back, newest first.
// The logger runs on one thread, as do the trees that take its lines.
struct ChainLink {
    GuTreeItemLog* tree;
    // Points at the tree's own m_pfnSavedCallback, so another tree leaving the chain can rewrite
    // it in place. The link must therefore be unlinked before its tree is destroyed.
    GuLoggerCallback* savedCallback;
    void** savedUserData;
    ChainLink* next;
};
ChainLink* g_chain = nullptr;

// Counts item itself, then recurses into its children, so a leaf gives 0 or 1. The level is passed
// through to match unchanged.
size_t CountLevel(const GuLoggerTreeItemBase* item, bool (*match)(unsigned char, unsigned char), unsigned char level)
{
    size_t n = match(item->GetData().m_nLevel, level) ? 1 : 0;
    for (GuLoggerTreeItemBase::Position p = item->GetHeadPosition(); p; p = p->next)
        n += CountLevel(p->data, match, level);
    return n;
}

bool SameLevel(unsigned char a, unsigned char b) { return a == b; }
// The second parameter is unused; it is there so that the function fits CountLevel's match
// pointer.
bool Problem(unsigned char a, unsigned char) { return CountsAsProblem(a); }

// Returns either a literal or buffer itself, so the buffer has to live as long as the result is
// used. A level without a name is written as its decimal number, at most three digits for an
// unsigned char.
const GWCHAR* LevelName(unsigned char level, GWCHAR* buffer)
{
    switch (level) {
    case kInfo:
        return u"info";
    case kWarning:
        return u"warn";
    case kError:
        return u"error";
    case kFatal:
        return u"fatal";
    case GuLogger::LevelDeveloperWarning:
        return u"dvp";
    default:
        GuIntToStrW(level, buffer);
        return buffer;
    }
}

struct RemoveState {
    // Warnings, errors and fatal errors met during the walk, not the number of items deleted.
    size_t count = 0;
};

// Relies on children being visited before their parent: an information item whose children have
// all been deleted has none left when its own turn comes, and goes too. One with a surviving
// warning below it stays as that warning's context.
void RemoveInfosVisit(GuLoggerTreeItemBase::ItemScanInfo* info)
{
    RemoveState* state = static_cast<RemoveState*>(info->userData);
    const unsigned char level = info->item->GetData().m_nLevel;
    if (CountsAsProblem(level))
        ++state->count;
    else if (level == kInfo && !info->item->HasChildren())
        info->action = GuLoggerTreeItemBase::ActionDelete;
}

struct RenderState {
    GuString* out;
    const GWCHAR* separator;
    const GWCHAR* indent;
    // Depth of the item written last, which tells how many XML elements are still open. The plain
    // text rendering does not use it.
    int lastDepth;
};

void AppendItemText(RenderState& s, const GuLoggerTreeItemBase* item, int depth)
{
    // The separator depends on text already written, not on the item's position: after a root with
    // empty text, the first child gets its indent but no separator in front.
    if (!s.out->IsEmpty())
        *s.out += s.separator;
    if (depth > 0 && *s.indent)
        for (int i = 0; i < depth; ++i)
            *s.out += s.indent;
    *s.out += item->GetData().m_strText;
}

// Only reads the item, so the const ToString can pass it to the non-const ProcessAllItems.
void StringVisit(GuLoggerTreeItemBase::ItemScanInfo* info)
{
    AppendItemText(*static_cast<RenderState*>(info->userData), info->item, info->depth);
}

void AppendCloses(GuString& out, int n)
{
    for (int i = 0; i < n; ++i)
        out += u"</Msg>";
}

void AppendXmlItem(RenderState& s, const GuLoggerTreeItemBase* item, int depth)
{
    // An element stays open after its text so that children can follow inside it. Going from depth
    // 2 to depth 1 closes two elements, the last item and its parent; a sibling closes one; a
    // child, one deeper, closes none.
    if (!s.out->IsEmpty() && s.lastDepth >= depth)
        AppendCloses(*s.out, s.lastDepth - depth + 1);
    GWCHAR number[16];
    *s.out += u"<Msg Type=\"";
    *s.out += LevelName(item->GetData().m_nLevel, number);
    *s.out += u"\">";
    *s.out += GuXMLTree::EncodeString(item->GetData().m_strText);
    s.lastDepth = depth;
}

void XmlVisit(GuLoggerTreeItemBase::ItemScanInfo* info)
{
    AppendXmlItem(*static_cast<RenderState*>(info->userData), info->item, info->depth);
}

} // namespace

// ---- items ------------------------------------------------------------------------------------------------

GuLoggerTreeItem::GuLoggerTreeItem() : m_nLevel(kInfo), m_pUserData(nullptr) {}

GuLoggerTreeItem::GuLoggerTreeItem(unsigned char level, const GWCHAR* text)
    : m_strText(text ? text : u""), m_nLevel(level), m_pUserData(nullptr)
{
}

// Starts at the error level and lowers it only for the two milder severities, so any other
// severity stays an error.
GuLoggerTreeItem::GuLoggerTreeItem(const GuErrObj* error) : m_nLevel(kError), m_pUserData(nullptr)
{
    if (!error)
        return;
    m_strText = error->GetErrorMessage();
    if (error->GetSeverity() == GuErrObj::SeverityInfo)
        m_nLevel = kInfo;
    else if (error->GetSeverity() == GuErrObj::SeverityWarning)
        m_nLevel = kWarning;
}

GuLoggerTreeItem::~GuLoggerTreeItem() {}

bool GuLoggerTreeItem::operator==(const GuLoggerTreeItem& other) const
{
    return m_strText == other.m_strText && m_nLevel == other.m_nLevel && m_pUserData == other.m_pUserData;
}

// ---- log trees ----------------------------------------------------------------------------------------------

GuTreeItemLog::GuTreeItemLog(const GuLoggerTreeItem& item, GuTreeItemLog* parent, GuLogger*)
    : GuLoggerTreeItemBase(item, parent),
      m_pfnSavedCallback(nullptr),
      m_pSavedUserData(nullptr),
      m_pCurrentItem(nullptr),
      m_bNest(0),
      m_nMaxWarningCount(0),
      m_nWarningCount(0),
      m_bInChain(false)
{
}

GuTreeItemLog::GuTreeItemLog(GuTreeItemLog* parent, GuLogger* logger)
    : GuTreeItemLog(GuLoggerTreeItem(), parent, logger)
{
}

GuTreeItemLog::GuTreeItemLog(const GWCHAR* text, unsigned char setAsDefault, GuLogger* logger)
    : GuTreeItemLog(GuLoggerTreeItem(kInfo, text), nullptr, logger)
{
    // The delegated constructor has finished here, so every field is initialised before the logger
    // is given this tree.
    if (setAsDefault)
        SetAsDefaultCallback();
}

// The callback state starts empty instead of being copied; otherwise two trees would both hold the
// same kept callback to give back. The warnings counted so far are copied along with the cap.
GuTreeItemLog::GuTreeItemLog(const GuTreeItemLog& other)
    : GuLoggerTreeItemBase(other),
      m_pfnSavedCallback(nullptr),
      m_pSavedUserData(nullptr),
      m_pCurrentItem(nullptr),
      m_bNest(0),
      m_nMaxWarningCount(other.m_nMaxWarningCount),
      m_nWarningCount(other.m_nWarningCount),
      m_bInChain(false)
{
}

GuTreeItemLog& GuTreeItemLog::operator=(const GuTreeItemLog& other)
{
    if (this == &other)
        return *this;
    GuLoggerTreeItemBase::operator=(other);
    m_nMaxWarningCount = other.m_nMaxWarningCount;
    m_nWarningCount = other.m_nWarningCount;
    // The items that current pointed to are gone.
    if (m_bInChain) {
        // Back to the state SetAsDefaultCallback sets up: the next line becomes a child of this
        // root. The registration and the kept callback survive the assignment.
        m_pCurrentItem = this;
        m_bNest = 1;
    }
    return *this;
}

GuTreeItemLog::~GuTreeItemLog()
{
    // Does something only if this tree is the installed callback, and then clears m_bInChain. The
    // tree is not logged.
    if (m_bInChain)
        ResetDefaultCallback(0);
    // Still set when another callback was installed over this tree. The logger is then left alone,
    // and only the trees that kept this one are corrected.
    if (m_bInChain)
        LeaveCallbackChain();
}

GuLoggerTreeItemBase* GuTreeItemLog::Clone() const { return new GuTreeItemLog(*this); }

GuTreeItemLog* GuTreeItemLog::AddChild(unsigned char level, const GWCHAR* text)
{
    GuTreeItemLog* child = new GuTreeItemLog(GuLoggerTreeItem(level, text), this, nullptr);
    if (!child)
        return nullptr;
    if (!LinkChild(child)) {
        // The child is in no list of this item, so its parent pointer is cleared before it is
        // deleted.
        child->m_pParent = nullptr;
        delete child;
        return nullptr;
    }
    return child;
}

GuTreeItemLog* GuTreeItemLog::AddChild() { return AddChild(kInfo, nullptr); }

// ---- the logger's callback ------------------------------------------------------------------------------------

void GuTreeItemLog::SetAsDefaultCallback()
{
    GuLogger* logger = GuLogger::GetInstance();
    if (!logger)
        return;
    // Without this, the callback read below would be this tree itself, and giving it back would
    // reinstall the tree.
    if (IsDefaultCallback())
        ResetDefaultCallback(0);
    // This tree may be in the chain beneath another. Say A was installed over callback X, then B
    // over A, and now A again: leaving first makes B keep X, and A then keeps B. Otherwise A and B
    // would each keep the other.
    if (m_bInChain)
        LeaveCallbackChain();
    m_pfnSavedCallback = logger->GetCallback(&m_pSavedUserData);
    ChainLink* link = new (std::nothrow) ChainLink{this, &m_pfnSavedCallback, &m_pSavedUserData, g_chain};
    // Without a link nothing is installed: the logger goes on with its present callback and
    // m_bInChain stays false.
    if (!link)
        return;
    g_chain = link;
    m_bInChain = true;
    m_nWarningCount = 0;
    m_pCurrentItem = this;
    m_bNest = 1;
    // Installed last, when the current item and the nesting flag are ready for the first line.
    logger->SetCallback(&ItemLogProc, this, 0);
}

void GuTreeItemLog::LeaveCallbackChain()
{
    // A tree that kept this one as its callback gets this one's kept
    // callback instead, so that nothing is ever given back a dead tree.
    for (ChainLink* l = g_chain; l; l = l->next)
        if (*l->savedCallback == &ItemLogProc && *l->savedUserData == this) {
            *l->savedCallback = m_pfnSavedCallback;
            *l->savedUserData = m_pSavedUserData;
        }
    // Walks the pointers to the links, so removing the newest link, held by g_chain, needs no
    // separate case.
    for (ChainLink** l = &g_chain; *l; l = &(*l)->next)
        if ((*l)->tree == this) {
            ChainLink* gone = *l;
            *l = gone->next;
            delete gone;
            break;
        }
    // Cleared only now, because the first loop still hands out the kept callback and its user
    // data.
    m_bInChain = false;
    m_pfnSavedCallback = nullptr;
    m_pSavedUserData = nullptr;
    m_pCurrentItem = nullptr;
    m_bNest = 0;
}

void GuTreeItemLog::ResetDefaultCallback(unsigned char logTree)
{
    if (!IsDefaultCallback())
        return;
    GuLogger* logger = GuLogger::GetInstance();
    // Must come before LeaveCallbackChain, which sets the kept callback to null.
    logger->SetCallback(m_pfnSavedCallback, m_pSavedUserData, 0);
    LeaveCallbackChain();
    // Logged after the old callback is back, so the lines do not run into this tree again while it
    // is being walked.
    if (logTree)
        logger->Log(this);
}

bool GuTreeItemLog::IsDefaultCallback() const
{
    GuLogger* logger = GuLogger::GetInstance();
    if (!logger)
        return false;
    void* data = nullptr;
    // All log trees share ItemLogProc, so only the user data tells which tree is installed.
    return logger->GetCallback(&data) == &ItemLogProc && data == this;
}

void GuTreeItemLog::ItemLogProc(GuLogger* logger, void* tree)
{
    GuTreeItemLog* self = static_cast<GuTreeItemLog*>(tree);
    if (!logger || !self)
        return;
    GuLogger::LogLine line;
    // Drains the logger's queue, until Out has no further line.
    while (logger->Out(line))
        self->TakeLine(line);
}

void GuTreeItemLog::TakeLine(const GuLogger::LogLine& line)
{
    const unsigned char level = line.level;
    GuString text(line.text);
    // With a cap of 3, warnings one and two are kept, the third carries the replacement text and
    // later ones are dropped. A dropped warning returns before the nesting flag is touched, so the
    // first line kept after a group open still becomes the child.
    if (level == kWarning && m_nMaxWarningCount != 0) {
        if (m_nWarningCount >= m_nMaxWarningCount)
            return;
        if (m_nWarningCount + 1 == m_nMaxWarningCount)
            text = GuLocalizeStringVW(u"Skipping other warnings...");
        ++m_nWarningCount;
    } else if (level == kWarning) {
        // Counted without a cap too, so a cap set later takes in the warnings already received.
        ++m_nWarningCount;
    }
    // A group open makes no item; it only turns the next line into a child of the current item.
    // For A, open, B, C, close, D: B goes under A, C beside B, the close makes A current again,
    // and D lands beside A.
    if (level == kGroupOpen) {
        m_bNest = 1;
        return;
    }
    if (level == kGroupClose) {
        // Never above this tree: a close without its open would otherwise
        // leave no current item, and every later line would be lost.
        if (m_pCurrentItem && m_pCurrentItem != this && m_pCurrentItem->GetParentItem())
            m_pCurrentItem = m_pCurrentItem->GetParentItem();
        return;
    }
    if (IgnoredLevel(level) || !m_pCurrentItem)
        return;
    GuLoggerTreeItemBase* parent = m_pCurrentItem;
    if (m_bNest)
        m_bNest = 0;
    else if (m_pCurrentItem != this && m_pCurrentItem->GetParentItem())
        parent = m_pCurrentItem->GetParentItem();
    GuTreeItemLog* item = new GuTreeItemLog(GuLoggerTreeItem(level, text), nullptr, nullptr);
    if (!item)
        return;
    item->m_pParent = parent;
    // Linked when it is now the last child (a search would make taking n
    // lines cost n squared).
    parent->AddChild(static_cast<GuLoggerTreeItemBase*>(item));
    // Checks that AddChild really linked the item; if not, it is deleted here and the current item
    // stays as it was.
    const GuLoggerTreeItemBase::Position tail = parent->GetTailPosition();
    if (!tail || tail->data != item) {
        item->m_pParent = nullptr;
        delete item;
        return;
    }
    m_pCurrentItem = item;
}

// ---- counting and pruning --------------------------------------------------------------------------------------

size_t GuTreeItemLog::GetTypedChildrenItemsCount(unsigned char level) const
{
    return CountLevel(this, &SameLevel, level);
}

// The level 0 is a filler that Problem ignores.
size_t GuTreeItemLog::CountWarningErrors() const { return CountLevel(this, &Problem, 0); }

size_t GuTreeItemLog::RemoveInfos()
{
    RemoveState state;
    ProcessAllItems(&RemoveInfosVisit, 0, &state);
    if (state.count != 0 && m_data.m_nLevel == kInfo)
        m_data.m_nLevel = kWarning;
    // The item new lines went after may be gone.
    if (m_bInChain) {
        m_pCurrentItem = this;
        m_bNest = 1;
    }
    return state.count;
}

// ---- rendering -------------------------------------------------------------------------------------------------

GuString GuTreeItemLog::ToString(const GWCHAR* separator, const GWCHAR* indent, unsigned char rootOnly) const
{
    GuString out;
    RenderState state{&out, separator ? separator : u"\n", indent ? indent : u"  ", 0};
    if (rootOnly)
        AppendItemText(state, this, 0);
    else
        const_cast<GuTreeItemLog*>(this)->ProcessAllItems(&StringVisit, 1, &state);
    return out;
}

GuString GuTreeItemLog::ToXML(unsigned char rootOnly) const
{
    GuString out;
    // Separator and indent may be null because AppendXmlItem never reads them.
    RenderState state{&out, nullptr, nullptr, 0};
    if (rootOnly)
        AppendXmlItem(state, this, 0);
    else
        const_cast<GuTreeItemLog*>(this)->ProcessAllItems(&XmlVisit, 1, &state);
    // Closes what the last item left open: one at depth 2 leaves three elements, itself and two
    // ancestors.
    if (!out.IsEmpty())
        AppendCloses(out, state.lastDepth + 1);
    return out;
}

// ---- the logger's overload --------------------------------------------------------------------------------------

void GuLogger::Log(const GuTreeItemLog* tree)
{
    if (m_bSuspended || !tree)
        return;
    // The item's line goes first and its children follow between group lines, the order TakeLine
    // needs to rebuild the same nesting in another tree.
    AddItemToLogger(tree);
    if (tree->HasChildren())
        AddChildrenToLogger(tree);
}

void GuLogger::AddItemToLogger(const GuLoggerTreeItemBase* item)
{
    if (!item)
        return;
    // One line: the item's lines joined by single blanks.
    const GuString& text = item->GetData().m_strText;
    GuString joined;
    GuString line;
    int pos = 0;
    bool first = true;
    while (text.ExtractLine(pos, line)) {
        // A flag rather than a test for empty joined text, so a blank also follows a first line
        // that is empty.
        if (!first)
            joined += u' ';
        joined += line;
        first = false;
    }
    AddToLog(item->GetData().m_nLevel, joined, m_bFlushAuto);
}

void GuLogger::AddChildrenToLogger(const GuLoggerTreeItemBase* item)
{
    GuLogger* singleton = GetInstance();
    if (singleton)
        singleton->AddToLog(LevelGroupOpen, u"", 0);
    // A child with children of its own opens a further group right after its line, so the groups
    // nest as deep as the tree.
    for (GuLoggerTreeItemBase::Position p = item->GetHeadPosition(); p; p = p->next) {
        AddItemToLogger(p->data);
        if (p->data->HasChildren())
            AddChildrenToLogger(p->data);
    }
    if (singleton)
        singleton->AddToLog(LevelGroupClose, u"", 0);
}
