// GuXMLTree: nodes, their building, copying, moving and deleting, and the
// path queries.
#include "duvuro/guxmltree.h"

#include <new>
#include <utility>

#include "duvuro/gulogger.h"

namespace {

// One attribute condition of a path step: "name=value".
struct Condition {
    GuString name;
    GuString value;
};

// A path step: "name" or "name[@a=1&&b=2]".
struct Step {
    GuString name;
    // All of them must hold for a child to match the step; with none, the name alone decides.
    GuObjectArrayTempl<Condition> conditions;
};

// Conditions are separated by "&" (written "&&"; empty pieces are dropped)
// and split at their first "=", so that a value may hold "=" ("[@f=a=b]"
// asks for the value "a=b"); a piece without a name or a value is passed
// over. Names and values are taken exactly as written.
void ParseStep(const GuString& word, Step& step)
{
    const int open = word.Find(u"[@");
    const int close = open < 0 ? -1 : word.ReverseFind(u']');
    // Without a "]" at or after the end of "[@" the whole word is the name. For "b[@x=1]", open is
    // 1 and close is 6, so the name is "b" and the predicate is the 3 units from index 3, "x=1".
    // In "b[@]" close equals open + 2, and the step keeps just its name.
    if (open < 0 || close < open + 2) {
        step.name = word;
        return;
    }
    step.name = word.Left(size_t(open));
    if (close == open + 2)
        return;
    const GuString predicate = word.Mid(open + 2, size_t(close - open - 2));
    GuObjectArrayTempl<GuString> pieces;
    predicate.ExtractWords(pieces, u"&", 0, true);
    for (size_t i = 0; i < pieces.GetSize(); ++i) {
        const GuString& piece = pieces[i];
        const int eq = piece.Find(u'=');
        if (eq <= 0 || eq + 1 >= piece.GetLength())
            continue;
        Condition c;
        c.name = piece.Left(size_t(eq));
        c.value = piece.Mid(eq + 1);
        step.conditions.Add(c);
    }
}

} // namespace

// ---- construction and copying ------------------------------------------------------------------

GuXMLTree::GuXMLTree() : m_nType(TypeElement), m_pParent(nullptr) {}

GuXMLTree::GuXMLTree(const GWCHAR* name, const GWCHAR* value)
    : m_strName(name ? name : u""), m_strValue(value ? value : u""), m_nType(TypeElement), m_pParent(nullptr)
{
}

// The copy starts without a parent, whatever place other has in its own tree.
GuXMLTree::GuXMLTree(const GuXMLTree& other) : m_nType(TypeElement), m_pParent(nullptr) { CopyContentFrom(other); }

// Replaces name, value, type, attributes and children, but leaves m_pParent alone, so the node
// keeps its place in its own tree.
GuXMLTree& GuXMLTree::operator=(const GuXMLTree& other)
{
    // Through a copy, so that other may be this node or lie inside it.
    GuXMLTree copy(other);
    Flush();
    m_strName = copy.m_strName;
    m_strValue = copy.m_strValue;
    m_nType = copy.m_nType;
    // The attribute and child pointers are handed over rather than cloned again. The copy's arrays
    // are then emptied, because its destructor would otherwise delete the objects this node has
    // just taken.
    m_attributes = copy.m_attributes;
    copy.m_attributes.SetCapacity(0);
    m_children = copy.m_children;
    copy.m_children.SetCapacity(0);
    for (GuXMLTree* child : m_children)
        child->m_pParent = this;
    return *this;
}

// Deletes the whole subtree and then unlinks the node from its parent's array, so deleting a
// linked node is a complete removal. A loop over that parent's children must therefore stop, or
// clear the child's parent link first, when it deletes one.
GuXMLTree::~GuXMLTree()
{
    Flush();
    DetachFromParent();
}

// Copies the subtree by recursion: each child goes through the copy constructor, which calls this
// method again. A child that cannot be allocated or added is left out and the copying goes on with
// the next one.
void GuXMLTree::CopyContentFrom(const GuXMLTree& other)
{
    m_strName = other.m_strName;
    m_strValue = other.m_strValue;
    m_nType = other.m_nType;
    for (const GuXMLAttribute* a : other.m_attributes)
        SetAttribute(a->m_strName, a->m_strValue);
    for (const GuXMLTree* child : other.m_children) {
        GuXMLTree* copy = new (std::nothrow) GuXMLTree(*child);
        if (!copy)
            continue;
        copy->m_pParent = this;
        if (!RoomForOne(m_children) || m_children.Add(copy) < 0) {
            // The copy never entered the array, so its parent link is cleared before its
            // destructor could search there.
            copy->m_pParent = nullptr;
            delete copy;
        }
    }
}

// Overwrites name, value and type but merges the attributes: those of the source are set one by
// one, and attributes found just in this node stay. The children are merged by CopyChildrenFrom.
void GuXMLTree::CopyFrom(GuXMLTree* source, bool replace)
{
    if (!source || source == this)
        return;
    m_strName = source->m_strName;
    m_strValue = source->m_strValue;
    m_nType = source->m_nType;
    for (const GuXMLAttribute* a : source->m_attributes)
        SetAttribute(a->m_strName, a->m_strValue);
    CopyChildrenFrom(source, replace);
}

void GuXMLTree::CopyChildrenFrom(GuXMLTree* source, bool replace)
{
    if (!source)
        return;
    // A source inside this subtree would change under the copying (and
    // replace could delete it): copy from a snapshot.
    if (IsSelfOrAncestorOf(source)) {
        GuXMLTree snapshot(*source);
        CopyChildrenFrom(&snapshot, replace);
        return;
    }
    for (GuXMLTree* child : source->m_children) {
        // Each source child displaces at most one child here, the first of equal type and name,
        // and its copy is appended at the end instead of taking the old place. With x1 and x2 here
        // and a and b in the source, all of one name, a removes x1 and b removes x2, leaving the
        // copies of a and b.
        if (replace) {
            for (GuXMLTree* mine : m_children)
                if (mine->m_nType == child->m_nType && mine->m_strName == child->m_strName) {
                    // The destructor takes the node out of m_children, the array being walked, so
                    // the loop has to end here.
                    delete mine;
                    break;
                }
        }
        GuXMLTree* copy = new (std::nothrow) GuXMLTree();
        if (!copy)
            continue;
        copy->m_pParent = this;
        // The copy has no children yet, so there is nothing to replace. Passing false also keeps
        // source siblings of equal type and name side by side.
        copy->CopyFrom(child, false);
        if (!RoomForOne(m_children) || m_children.Add(copy) < 0) {
            copy->m_pParent = nullptr;
            delete copy;
        }
    }
}

// Empties the node of children and attributes; name, value, type and parent link stay. Deleting a
// child flushes it in turn, so the recursion goes as deep as the tree.
void GuXMLTree::Flush()
{
    // Children forget their parent first, so that none searches the array
    // while it is being emptied.
    for (size_t i = m_children.GetCount(); i-- > 0;) {
        GuXMLTree* child = m_children[i];
        child->m_pParent = nullptr;
        delete child;
    }
    m_children.SetCapacity(0);
    for (GuXMLAttribute* a : m_attributes)
        delete a;
    m_attributes.SetCapacity(0);
}

// ---- building --------------------------------------------------------------------------------------

bool GuXMLTree::IsSelfOrAncestorOf(const GuXMLTree* node) const
{
    for (; node; node = node->m_pParent)
        if (node == this)
            return true;
    return false;
}

// Unlinks without deleting: afterwards no parent owns the node, and whoever called must link it
// again or delete it.
void GuXMLTree::DetachFromParent()
{
    if (!m_pParent)
        return;
    const int i = m_pParent->m_children.Find(this);
    if (i >= 0)
        m_pParent->m_children.RemoveAt(size_t(i));
    m_pParent = nullptr;
}

// Expects a child that is linked nowhere. The default index of -1 appends; group takes precedence
// over front. Nothing is returned, so callers learn of a failure from the child's m_pParent, which
// is set just when the array has taken the child.
void GuXMLTree::InsertChild(GuXMLTree* child, bool group, bool front)
{
    int index = -1;
    if (group) {
        // Searching from the end finds the last child of that name, and the new one goes right
        // behind it. With children a, b, a, c, a further a meets the match at 2 and goes to index
        // 3, before c.
        for (size_t i = m_children.GetCount(); i-- > 0;)
            if (m_children[i]->m_strName == child->m_strName) {
                index = int(i) + 1;
                break;
            }
    } else if (front) {
        index = 0;
    }
    if (RoomForOne(m_children) && m_children.InsertAt(child, index) >= 0)
        child->m_pParent = this;
}

GuXMLTree* GuXMLTree::AddChild(GuXMLTree* child, bool group, bool front)
{
    // A node cannot go under itself or one of its own descendants, as that would close a loop. The
    // test comes before the detaching, so a refused child keeps its old parent.
    if (!child || child->IsSelfOrAncestorOf(this))
        return nullptr;
    child->DetachFromParent();
    InsertChild(child, group, front);
    return child;
}

GuXMLTree* GuXMLTree::AddChild(const GWCHAR* name, const GWCHAR* value, bool group)
{
    GuXMLTree* node = new (std::nothrow) GuXMLTree(name, value);
    if (!node)
        return nullptr;
    InsertChild(node, group, false);
    // The parent link shows whether InsertChild succeeded; a node that was not taken has no other
    // owner and is deleted here.
    if (node->m_pParent != this) {
        delete node;
        return nullptr;
    }
    return node;
}

GuXMLTree* GuXMLTree::AddChild(const GWCHAR* name, bool group) { return AddChild(name, nullptr, group); }

GuXMLTree* GuXMLTree::AddSingleChild(const GWCHAR* name, bool group)
{
    // The search reads name as a path, while AddChild below takes it literally, so a plain name
    // without "/" or "[@" is expected.
    if (GuXMLTree* found = GetChild(name, false))
        return found;
    return AddChild(name, nullptr, group);
}

GuXMLTree* GuXMLTree::AddChildComment(const GWCHAR* text, bool front)
{
    GuXMLTree* node = new (std::nothrow) GuXMLTree(text, nullptr);
    if (!node)
        return nullptr;
    // A comment keeps its text in m_strName, not in m_strValue. A null text gives an element with
    // an empty name instead.
    node->m_nType = text ? TypeComment : TypeElement;
    InsertChild(node, false, front);
    if (node->m_pParent != this) {
        delete node;
        return nullptr;
    }
    return node;
}

GuXMLTree* GuXMLTree::AddDocType(const GWCHAR* text, bool front)
{
    if (!text || !*text)
        return nullptr;
    // Built as a comment and then retyped, so the text is again held in m_strName.
    GuXMLTree* node = AddChildComment(text, front);
    if (node)
        node->m_nType = TypeDocType;
    return node;
}

void GuXMLTree::SetCommentType(const GWCHAR* text)
{
    // Null turns the node back into an element and leaves m_strName as it was, so the former
    // comment text becomes the element's name.
    m_nType = text ? TypeComment : TypeElement;
    if (text)
        m_strName = text;
}

// ---- moving and removing ----------------------------------------------------------------------------

void GuXMLTree::ChangeParent(GuXMLTree* newParent)
{
    if (newParent == this || newParent == m_pParent)
        return;
    // Under its own descendant the subtree would own itself.
    if (newParent && IsSelfOrAncestorOf(newParent))
        return;
    // With a null newParent the work ends after this step: the node becomes the root of its own
    // tree and the caller's to delete. Otherwise it is placed behind the last child of its name
    // under the new parent.
    DetachFromParent();
    if (newParent)
        newParent->InsertChild(this, true, false);
}

bool GuXMLTree::MoveAfter(GuXMLTree* sibling, bool changeParent)
{
    // A sibling without a parent is a root, and nothing can stand beside it.
    if (!sibling || sibling == this || !sibling->m_pParent)
        return false;
    if (sibling->m_pParent != m_pParent) {
        if (!changeParent || IsSelfOrAncestorOf(sibling))
            return false;
        ChangeParent(sibling->m_pParent);
        // ChangeParent reports nothing, so comparing the parents tells whether the move took
        // place.
        if (m_pParent != sibling->m_pParent)
            return false;
    }
    GuArrayTempl<GuXMLTree*>& siblings = m_pParent->m_children;
    const int b = siblings.Find(this);
    const int s = siblings.Find(sibling);
    if (b < 0 || s < 0)
        return false;
    // Both indexes were taken before this removal. In a, b, c, d, moving a after c has b = 0 and s
    // = 2: c slides to 1 and a goes in at 2, giving b, c, a, d. Moving d after a has b = 3 and s =
    // 0: a stays put and d goes in at 1, giving a, d, b, c.
    siblings.RemoveAt(size_t(b));
    // After the removal a sibling that stood after this node moved up one.
    if (!RoomForOne(siblings) || siblings.InsertAt(this, b > s ? s + 1 : s) < 0) {
        // The node has already left the array, so its parent link must go too; it is now the
        // caller's to keep or delete.
        m_pParent = nullptr;
        return false;
    }
    return true;
}

bool GuXMLTree::RemoveRoot()
{
    if (m_children.GetCount() != 1)
        return false;
    // Dissolves the single child and lifts its children one level: root > x > (a, b) becomes root
    // > (a, b). This node keeps its own name, value and attributes, and those of x are lost. The
    // pointer is saved first because the next assignment overwrites the array that holds it.
    GuXMLTree* only = m_children[0];
    m_children = only->m_children;
    // Must precede the delete below, or the destructor would take the lifted children with it.
    only->m_children.SetCapacity(0);
    for (GuXMLTree* child : m_children)
        child->m_pParent = this;
    only->m_pParent = nullptr;
    delete only;
    return true;
}

// Deletes the first match with its subtree, the destructor unlinking it, and looks the path up
// again. That second lookup creates the missing steps, with the attributes their conditions name,
// when no other match remains.
GuXMLTree* GuXMLTree::ClearNode(const GWCHAR* path)
{
    GuXMLTree* found = GetChild(path, false);
    if (found && found != this)
        delete found;
    return GetChild(path, true);
}

bool GuXMLTree::ClearAttribute(const GWCHAR* name)
{
    if (!name)
        return false;
    for (size_t i = 0; i < m_attributes.GetCount(); ++i)
        if (m_attributes[i]->m_strName == name) {
            delete m_attributes[i];
            m_attributes.RemoveAt(i); // frees the array when it empties
            return true;
        }
    return false;
}

void GuXMLTree::DeleteEmptyChildren()
{
    // The survivors are packed in place: deleting each empty child through
    // its own removal would search the array every time.
    const size_t count = m_children.GetCount();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        GuXMLTree* child = m_children[i];
        // Going down first means that a child has already lost its own empty children when it is
        // tested, so nested empty nodes can go in one call.
        child->DeleteEmptyChildren();
        if (child->IsEmpty() && child->m_strValue.IsEmpty()) {
            // Without a parent link the destructor leaves m_children alone, which keeps the
            // indexes i and kept valid.
            child->m_pParent = nullptr;
            delete child;
        } else {
            m_children[kept++] = child;
        }
    }
    // Cuts off the slots behind the survivors, which hold moved or deleted pointers. For empty, x,
    // empty, y the survivors fill slots 0 and 1, kept is 2, and the last two slots go.
    if (kept < count)
        m_children.RemoveAt(kept, count - kept);
}

// ---- queries -------------------------------------------------------------------------------------------

void GuXMLTree::CollectChildren(GuArrayTempl<GuXMLTree*>* out) const
{
    if (!out)
        return;
    for (GuXMLTree* child : m_children) {
        // Each node comes before its descendants, in child order. Results are added to what out
        // already holds, whereas GetChildren empties it first.
        out->Add(child);
        child->CollectChildren(out);
    }
}

// Walks the path one level at a time: level holds every node matched so far, starting with this
// one, and each step replaces it with the matching children, in tree order. The results are thus
// the matches of the last step alone, and out stays empty when a step finds nothing.
size_t GuXMLTree::GetChildren(const GWCHAR* path, GuArrayTempl<GuXMLTree*>& out, bool create)
{
    out.SetCapacity(0);
    if (!path)
        return 0;
    GuObjectArrayTempl<GuString> words;
    // The path is cut at "/" before the conditions are read, so a condition's value cannot contain
    // one.
    if (GuString(path).ExtractWords(words, u"/", 0, true) == 0)
        return 0;
    GuArrayTempl<GuXMLTree*> level;
    level.Add(this);
    for (size_t w = 0; w < words.GetSize(); ++w) {
        Step step;
        ParseStep(words[w], step);
        GuArrayTempl<GuXMLTree*> next;
        for (GuXMLTree* node : level)
            for (GuXMLTree* child : node->m_children) {
                if (child->m_strName != step.name)
                    continue;
                bool match = true;
                for (size_t c = 0; c < step.conditions.GetSize() && match; ++c) {
                    const GuXMLAttribute* a = child->FindAttribute(step.conditions[c].name);
                    // ParseStep keeps no condition with an empty value, so a child lacking the
                    // attribute fails here.
                    match = a ? a->m_strValue == step.conditions[c].value : step.conditions[c].value.IsEmpty();
                }
                if (match)
                    next.Add(child);
            }
        // A node is made just when no node of the level has a match, and then a single one under
        // the first of them. For "a/b" with two a and no b, the first a gets the b. The conditions
        // become its attributes, so the same path finds it next time.
        if (next.IsEmpty() && create && !level.IsEmpty()) {
            GuXMLTree* node = new (std::nothrow) GuXMLTree(step.name, nullptr);
            if (node) {
                for (size_t c = 0; c < step.conditions.GetSize(); ++c)
                    node->SetAttribute(step.conditions[c].name, step.conditions[c].value);
                level[0]->InsertChild(node, true, false);
                if (node->m_pParent)
                    next.Add(node);
                else
                    delete node;
            }
        }
        level = next;
        if (level.IsEmpty())
            return 0;
    }
    out = level;
    return out.GetCount();
}

GuXMLTree* GuXMLTree::GetChild(const GWCHAR* path, bool create)
{
    GuArrayTempl<GuXMLTree*> found;
    return GetChildren(path, found, create) ? found[0] : nullptr;
}

// Of several matches the last in tree order is taken; with create and no match, the newly made
// node is the sole result.
GuXMLTree* GuXMLTree::GetLastChild(const GWCHAR* path, bool create)
{
    GuArrayTempl<GuXMLTree*> found;
    const size_t n = GetChildren(path, found, create);
    return n ? found[n - 1] : nullptr;
}

GuXMLTree* GuXMLTree::GetChild(const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue)
{
    if (!attrValue)
        return nullptr;
    GuArrayTempl<GuXMLTree*> found;
    GetChildren(path, found, false);
    for (GuXMLTree* node : found) {
        const GuXMLAttribute* a = attrName ? node->FindAttribute(attrName) : nullptr;
        // A node without the attribute, or any node when attrName is null, counts as having an
        // empty value, so an empty attrValue selects it.
        if (a ? a->m_strValue == attrValue : *attrValue == 0)
            return node;
    }
    return nullptr;
}

GuXMLTree* GuXMLTree::GetChildByValue(const GWCHAR* path, const GWCHAR* value)
{
    if (!value)
        return nullptr;
    GuArrayTempl<GuXMLTree*> found;
    GetChildren(path, found, false);
    for (GuXMLTree* node : found)
        if (node->m_strValue == value)
            return node;
    return nullptr;
}

// Builds the path from the topmost node down by recursion. Nodes that are not elements add
// nothing: for a comment the result is the path of its parent.
GuString GuXMLTree::GetFullPath(const GWCHAR* separator) const
{
    if (m_nType != TypeElement)
        return m_pParent ? m_pParent->GetFullPath(separator) : GuString();
    GuString path = m_pParent ? m_pParent->GetFullPath(separator) : GuString();
    // An unnamed root yields an empty path and gets no separator: with "/" the result is "b/c",
    // not "/b/c". A null separator joins the names directly.
    if (m_pParent && !path.IsEmpty() && separator)
        path += separator;
    path += m_strName;
    return path;
}

const GuXMLAttribute* GuXMLTree::FindAttribute(const GWCHAR* name) const
{
    if (!name)
        return nullptr;
    for (const GuXMLAttribute* a : m_attributes)
        if (a->m_strName == name)
            return a;
    return nullptr;
}

// ---- text attributes -----------------------------------------------------------------------------------

void GuXMLTree::SetAttribute(const GWCHAR* name, const GWCHAR* value)
{
    if (!name)
        return;
    for (GuXMLAttribute* a : m_attributes)
        if (a->m_strName == name) {
            a->m_strValue = value ? value : u"";
            return;
        }
    // A null value is stored as an empty string, so the attribute exists all the same.
    GuXMLAttribute* a = new (std::nothrow) GuXMLAttribute(name, value ? value : u"");
    if (a && (!RoomForOne(m_attributes) || m_attributes.Add(a) < 0))
        delete a;
}

void GuXMLTree::TakeAttribute(GuString&& name, GuString&& value)
{
    for (GuXMLAttribute* a : m_attributes)
        if (a->m_strName == name) {
            // The attribute keeps its place and its own name; just the value is moved in, and the
            // name argument is left unmoved.
            a->m_strValue = std::move(value);
            return;
        }
    GuXMLAttribute* a = new (std::nothrow) GuXMLAttribute();
    if (!a)
        return;
    a->m_strName = std::move(name);
    a->m_strValue = std::move(value);
    if (!RoomForOne(m_attributes) || m_attributes.Add(a) < 0)
        delete a;
}

// The return value tells a missing attribute from one with an empty value, since out is empty in
// both cases.
bool GuXMLTree::GetAttribute(const GWCHAR* name, GuString& out) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    if (!a) {
        out.Empty();
        return false;
    }
    out = a->m_strValue;
    return true;
}

void GuXMLTree::Replace(const GWCHAR* attrName, const GuString& oldValue, const GuString& newValue, bool recursive)
{
    // The attribute must exist: an empty oldValue matches one whose value is empty, never a
    // missing one.
    const GuXMLAttribute* a = FindAttribute(attrName);
    if (a && a->m_strValue == oldValue) {
        SetAttribute(attrName, newValue);
        GuTrace(u"Replaced %s=%s by %s at node %s\n", attrName, static_cast<const GWCHAR*>(oldValue),
                static_cast<const GWCHAR*>(newValue), static_cast<const GWCHAR*>(m_strName));
    }
    if (!recursive)
        return;
    const GuArrayTempl<GuXMLTree*> children(m_children);
    for (GuXMLTree* child : children)
        child->Replace(attrName, oldValue, newValue, true);
}
