// XML nodes: life cycle, attributes, navigation, path search and the writer.
#include "duvuro/guxmlnode.h"

#include <climits>
#include <new>

#include "duvuro/detail/guxmlpages.h"
#include "duvuro/detail/guxmltext.h"
#include "duvuro/guarray.h"
#include "duvuro/guwstr.h"

using duvuro::detail::XmlAllocatorScope;

namespace {

size_t Length(const GWCHAR* text) { return text ? GuWcsLen(text) : 0; }

// Assigns text[0, n) to s; false when memory runs out (s then unchanged).
bool Assign(GuXmlString& s, const GWCHAR* text, size_t n)
{
    if (n == 0) {
        s.FreeData();
        return true;
    }
    s.InitContent(text, n);
    return size_t(s.GetLength()) == n;
}

bool SameName(const GWCHAR* a, const GWCHAR* b) { return GuWcsICmp(a, b) == 0; }

// Writes text[0, n) whatever its length (WriteString takes an int).
bool WriteSpan(GuTextStream& stream, const GWCHAR* text, size_t n)
{
    while (n > size_t(INT_MAX)) {
        if (!stream.WriteString(text, INT_MAX))
            return false;
        text += INT_MAX;
        n -= size_t(INT_MAX);
    }
    return n == 0 || stream.WriteString(text, int(n));
}

bool WriteEscaped(GuTextStream& stream, const GWCHAR* text, size_t n, duvuro::detail::XmlEscape form)
{
    return duvuro::detail::XmlWriteEscaped(text, n, form,
                                           [&](const GWCHAR* p, size_t k) { return WriteSpan(stream, p, k); });
}

// ---- releasing children without recursion -------------------------------------------------
// Destroying a node destroys its children, whose destructors destroy theirs:
// done by recursion, a deep document would overflow the stack. Instead the
// subtree is walked leaves first over the tree links: a node that only the
// tree holds is released once its children are gone (its destructor finds
// none), so the walk needs no memory and meets the nodes in the order they
// were made. A node that a caller holds as well is unlinked with its
// subtree and handed to a queue that the outermost release on the thread
// owns, which releases them one by one: the node survives, detached, with
// its children, and the stack stays flat at any depth.

thread_local GuArrayTempl<GuXmlNode*>* t_releaseQueue = nullptr;

} // namespace

struct GuXmlNodeReleaser {
    // Whether the release of its link destroys node (see Release).
    static bool GoesWithItsLink(const GuXmlNode* node)
    {
        return node->m_bSelfReference && node->GetReferenceCounter() == 2 && node->m_pItem &&
               node->m_pItem->GetNode() == node;
    }

    // Takes every node below top off the tree.
    static void Walk(GuXmlTreeItem* top, GuArrayTempl<GuXmlNode*>& queue)
    {
        GuXmlTreeItem* item = top->GetFirstChild();
        while (item) {
            GuXmlNode* node = item->GetNode();
            const bool goes = node && GoesWithItsLink(node);
            if (goes && item->HasChildren()) {
                item = item->GetFirstChild();
                continue;
            }
            GuXmlTreeItem* parent = item->GetParent();
            item->DetachKeepingReference();
            if (!node) {
                // An item whose node has gone (a node released once too
                // often while linked): only the item is left to free.
                GuXmlTreeItem::Delete(item);
            } else if (goes || queue.Add(node) < 0) {
                node->Release();
            }
            item = parent->GetFirstChild();
            if (!item && parent != top)
                item = parent;
        }
    }
};

namespace {

void ReleaseChildren(GuXmlTreeItem* item)
{
    if (!item || !item->HasChildren())
        return;
    if (t_releaseQueue) {
        GuXmlNodeReleaser::Walk(item, *t_releaseQueue);
        return;
    }
    GuArrayTempl<GuXmlNode*> queue(nullptr, 0, 0);
    t_releaseQueue = &queue;
    GuXmlNodeReleaser::Walk(item, queue);
    while (!queue.IsEmpty()) {
        GuXmlNode* node = queue[queue.GetCount() - 1];
        queue.SetCount(queue.GetCount() - 1);
        node->Release();
    }
    t_releaseQueue = nullptr;
}

} // namespace

// ---- life cycle ---------------------------------------------------------------------------

GU_IMPLEMENT_DYNAMIC(GuXmlNode, GuDynObject)

void* GuXmlNode::operator new(size_t size) noexcept
{
    GuPageAllocator* owner = nullptr;
    return duvuro::detail::XmlAllocateNode(size, &owner);
}

void GuXmlNode::operator delete(void* p) noexcept { duvuro::detail::XmlFreeNode(p, nullptr); }

GuXmlNode::GuXmlNode(int type, const GWCHAR* name, const GWCHAR* value)
    : m_nType(type), m_pItem(nullptr), m_pOwner(duvuro::detail::XmlServingAllocator()), m_bSelfReference(false)
{
    m_strName = name;
    m_strValue = value;
    m_pItem = new GuXmlTreeItem();
}

GuXmlNode::GuXmlNode(int type, TextSpan name)
    : m_nType(type), m_pItem(nullptr), m_pOwner(duvuro::detail::XmlServingAllocator()), m_bSelfReference(false)
{
    // A name that cannot be stored leaves the node without an item, which
    // its creation refuses.
    if (Assign(m_strName, name.text, name.length))
        m_pItem = new GuXmlTreeItem();
}

GuXmlNode::~GuXmlNode()
{
    if (m_pItem) {
        ReleaseChildren(m_pItem);
        if (m_pItem->GetNode() == this)
            m_pItem->TakeNode();
    }
    if (duvuro::detail::XmlIsDiscarded(m_pOwner)) {
        // Its document is giving its pages back whole, and everything of the
        // node lies in them: nothing is released piece by piece. (Its item
        // is unlinked and empty by now.)
        m_pItem = nullptr;
        m_attributes.Abandon();
        m_strName.Abandon();
        m_strValue.Abandon();
        return;
    }
    XmlAllocatorScope use(m_pOwner);
    if (m_pItem) {
        GuXmlTreeItem::Delete(m_pItem);
        m_pItem = nullptr;
    }
    for (GuXmlAttributeList::Node* n = m_attributes.GetHead(); n; n = n->next) {
        n->data->~GuXmlAttributesStr();
        GuXmlAllocator::DeallocateBytes(n->data);
    }
    m_attributes.RemoveAll();
}

bool GuXmlNode::OnDynamicCreation()
{
    if (!m_pItem)
        return false;
    if (m_pItem->GetNode() != this) {
        // An uncounted node is held too (navigation finds it), without a
        // count to add.
        m_pItem->SetNode(this);
        m_bSelfReference = IsReferenceUsed();
    } else if (IsReferenceUsed() && !m_bSelfReference) {
        // Made uncounted by CreateDynObject and counted since: the item's
        // hold becomes a reference now, once.
        AddRef();
        m_bSelfReference = true;
    }
    return true;
}

bool GuXmlNode::OnDynamicDeletion()
{
    GuPageAllocator* owner = m_pOwner;
    void* storage = dynamic_cast<void*>(this);
    this->~GuXmlNode();
    duvuro::detail::XmlFreeNode(storage, owner);
    return true;
}

uint32_t GuXmlNode::Release()
{
    if (m_bSelfReference && GetReferenceCounter() == 2 && m_pItem && m_pItem->GetNode() == this) {
        m_pItem->TakeNode();
        m_bSelfReference = false;
        GuDynObject::Release();
    }
    return GuDynObject::Release();
}

GuString GuXmlNode::ToString() const
{
    GuString text;
    if (m_strValue.IsEmpty())
        text.Format(u"<%s/>", static_cast<const GWCHAR*>(m_strName));
    else
        text.Format(u"<%s>%s</%s>", static_cast<const GWCHAR*>(m_strName), static_cast<const GWCHAR*>(m_strValue),
                    static_cast<const GWCHAR*>(m_strName));
    return text;
}

GuString GuXmlNode::ToString(bool self, bool noIndent) const
{
    GuStringStream stream(noIndent ? 0 : 2, u' ');
    Dump(self, true, stream);
    return stream.GetOutput();
}

// ---- the node -----------------------------------------------------------------------------

void GuXmlNode::SetNodeName(const GWCHAR* name)
{
    if (!name || !*name)
        return;
    XmlAllocatorScope use(m_pOwner);
    m_strName = name;
}

void GuXmlNode::SetNodeValue(const GWCHAR* value)
{
    XmlAllocatorScope use(m_pOwner);
    Assign(m_strValue, value, Length(value));
}

bool GuXmlNode::SetValue(const GWCHAR* value, size_t length)
{
    XmlAllocatorScope use(m_pOwner);
    return Assign(m_strValue, value, length);
}

// ---- attributes ---------------------------------------------------------------------------

GuXmlAttributesStr* GuXmlNode::GetAttributeByName(const GWCHAR* name) const
{
    if (!name || !*name)
        return nullptr;
    for (const GuXmlAttributeList::Node* n = m_attributes.GetHead(); n; n = n->next)
        if (SameName(n->data->name, name))
            return n->data;
    return nullptr;
}

const GWCHAR* GuXmlNode::GetAttribute(const GWCHAR* name) const
{
    const GuXmlAttributesStr* a = GetAttributeByName(name);
    return a ? static_cast<const GWCHAR*>(a->value) : nullptr;
}

bool GuXmlNode::AppendAttribute(const GWCHAR* name, size_t nameLength, const GWCHAR* value, size_t valueLength)
{
    void* block = GuXmlAllocator::AllocateBytes(sizeof(GuXmlAttributesStr));
    if (!block)
        return false;
    GuXmlAttributesStr* a = new (block) GuXmlAttributesStr;
    if (!Assign(a->name, name, nameLength) || !Assign(a->value, value, valueLength) || !m_attributes.AddTail(a)) {
        a->~GuXmlAttributesStr();
        GuXmlAllocator::DeallocateBytes(block);
        return false;
    }
    return true;
}

bool GuXmlNode::StoreAttribute(const GWCHAR* name, size_t nameLength, const GWCHAR* value, size_t valueLength)
{
    for (GuXmlAttributeList::Node* n = m_attributes.GetHead(); n; n = n->next) {
        GuXmlAttributesStr* a = n->data;
        if (size_t(a->name.GetLength()) == nameLength && GuWcsNICmp(a->name, name, nameLength) == 0)
            return Assign(a->value, value, valueLength);
    }
    return AppendAttribute(name, nameLength, value, valueLength);
}

bool GuXmlNode::SetAttribute(const GWCHAR* name, const GWCHAR* value, bool replace)
{
    if (!name || !*name)
        return false;
    // Mended: the node's allocator is current for this call only. Left
    // current, it went on serving whatever the thread carved next (a
    // caller's list, a node made on its own), which then ended with this
    // node's document.
    XmlAllocatorScope use(m_pOwner);
    if (replace)
        if (GuXmlAttributesStr* a = GetAttributeByName(name))
            return Assign(a->value, value, Length(value));
    return AppendAttribute(name, Length(name), value, Length(value));
}

bool GuXmlNode::RemoveAttribute(const GWCHAR* name)
{
    if (!name || !*name)
        return false;
    for (GuXmlAttributeList::Node* n = m_attributes.GetHead(); n; n = n->next)
        if (SameName(n->data->name, name)) {
            XmlAllocatorScope use(m_pOwner);
            GuXmlAttributesStr* a = n->data;
            m_attributes.RemoveNode(n);
            a->~GuXmlAttributesStr();
            GuXmlAllocator::DeallocateBytes(a);
            return true;
        }
    return false;
}

bool GuXmlNode::MatchesAttribute(const GWCHAR* attrName, const GWCHAR* attrValue) const
{
    if (!attrName)
        return true;
    const GWCHAR* value = GetAttribute(attrName);
    return value && attrValue && SameName(value, attrValue);
}

// ---- navigation ---------------------------------------------------------------------------

namespace {

// From item along next (or prev), the first node of the type.
GuXmlNode* Walk(GuXmlTreeItem* item, bool forward, int type)
{
    for (; item; item = forward ? item->GetNextSibling() : item->GetPrevSibling()) {
        GuXmlNode* node = item->GetNode();
        if (node && (type == GU_XMLNODE_ANY || node->GetType() == type))
            return node;
    }
    return nullptr;
}

} // namespace

GuXmlNode* GuXmlNode::GetFirstNode(int type) const
{
    return m_pItem ? Walk(m_pItem->GetFirstChild(), true, type) : nullptr;
}

GuXmlNode* GuXmlNode::GetNextSiblingNode(int type) const
{
    return m_pItem ? Walk(m_pItem->GetNextSibling(), true, type) : nullptr;
}

GuXmlNode* GuXmlNode::GetPrevSiblingNode(int type) const
{
    return m_pItem ? Walk(m_pItem->GetPrevSibling(), false, type) : nullptr;
}

GuXmlNode* GuXmlNode::GetLastNode(int type) const
{
    return m_pItem ? Walk(m_pItem->GetLastChild(), false, type) : nullptr;
}

GuXmlNode* GuXmlNode::GetParentNode() const
{
    GuXmlTreeItem* parent = m_pItem ? m_pItem->GetParent() : nullptr;
    GuXmlNode* node = parent ? parent->GetNode() : nullptr;
    return node && node->m_nType != GU_XMLNODE_DOCUMENT ? node : nullptr;
}

// ---- the tree -----------------------------------------------------------------------------

bool GuXmlNode::IsAncestorOrSelf(const GuXmlNode* node) const
{
    for (const GuXmlTreeItem* item = m_pItem; item; item = item->GetParent())
        if (item == node->m_pItem)
            return true;
    return false;
}

GuXmlNode* GuXmlNode::InsertChild(GuXmlNode* child, GuXmlNode* before)
{
    if (!child || !m_pItem || !child->m_pItem || child->m_pItem->GetParent())
        return nullptr;
    // Only a node with children can be an ancestor of this one; a fresh
    // node (the parser's) costs no walk.
    if (child == this || (child->HasChildren() && IsAncestorOrSelf(child)))
        return nullptr;
    if (!m_pItem->InsertChild(child->m_pItem, before ? before->m_pItem : nullptr))
        return nullptr;
    return child;
}

void GuXmlNode::DeleteAllChildren()
{
    XmlAllocatorScope use(m_pOwner);
    ReleaseChildren(m_pItem);
}

void GuXmlNode::Detach()
{
    if (m_pItem)
        m_pItem->Detach();
}

// ---- the writer ---------------------------------------------------------------------------
// An element: its indentation, "<name", each attribute as ' name="value"'
// (the value escaped), then ">" and a new line when it has children, "/>"
// and a new line when it has neither children nor a value, else ">"; its
// children one level deeper; its value, escaped; then, unless it ended with
// "/>", the indentation again when its children were written and "</name>"
// and a new line. With a value and children, the value follows the last
// child's line end.
//
//   <a x="1">        <a x="1">v</a>      <a/>
//     <b/>
//   </a>
//
// A negative stream level stays as it is (no indentation bookkeeping).

void GuXmlNode::WriteStartTag(GuTextStream& stream) const
{
    stream.AddIndentation();
    stream.WriteString(u"<", 1);
    WriteSpan(stream, m_strName, size_t(m_strName.GetLength()));
    for (const GuXmlAttributeList::Node* n = m_attributes.GetHead(); n; n = n->next) {
        stream.WriteString(u" ", 1);
        WriteSpan(stream, n->data->name, size_t(n->data->name.GetLength()));
        stream.WriteString(u"=\"", 2);
        WriteEscaped(stream, n->data->value, size_t(n->data->value.GetLength()), duvuro::detail::XmlEscape::Attribute);
        stream.WriteString(u"\"", 1);
    }
    if (HasChildren()) {
        stream.WriteString(u">", 1);
        stream.AddNewLine();
    } else if (m_strValue.IsEmpty()) {
        stream.WriteString(u"/>", 2);
        stream.AddNewLine();
    } else {
        stream.WriteString(u">", 1);
    }
    if (stream.GetLevel() >= 0)
        stream.ChangeLevel(1);
}

void GuXmlNode::WriteEndTag(bool self, bool children, GuTextStream& stream) const
{
    if (self && stream.GetLevel() >= 0)
        stream.ChangeLevel(-1);
    // Mended: the value is escaped ('<' or '&' in it made the file
    // unreadable), blanks at its ends too (the parser trims raw ones).
    WriteEscaped(stream, m_strValue, size_t(m_strValue.GetLength()), duvuro::detail::XmlEscape::Text);
    if (!self || (!HasChildren() && m_strValue.IsEmpty()))
        return;
    if (children && HasChildren())
        stream.AddIndentation();
    stream.WriteString(u"</", 2);
    WriteSpan(stream, m_strName, size_t(m_strName.GetLength()));
    stream.WriteString(u">", 1);
    stream.AddNewLine();
}

void GuXmlNode::Dump(bool self, bool children, GuTextStream& stream) const
{
    // The open elements, each with the next child item to write.
    struct Frame {
        const GuXmlNode* node;
        GuXmlTreeItem* next;
        bool self;
        bool children;
    };
    GuArrayTempl<Frame> open(Frame{nullptr, nullptr, false, false}, 0, 0);
    auto enter = [&](const GuXmlNode* node, bool withSelf, bool withChildren) {
        if (withSelf)
            node->WriteStartTag(stream);
        const Frame frame{node, withChildren && node->m_pItem ? node->m_pItem->GetFirstChild() : nullptr, withSelf,
                          withChildren};
        if (open.Add(frame) < 0) {
            // No room to go deeper: the element is closed at once (its
            // children are lost from this output, which the stream's
            // error state cannot tell; memory has run out).
            node->WriteEndTag(withSelf, withChildren, stream);
        }
    };
    enter(this, self, children);
    while (!open.IsEmpty()) {
        Frame& top = open[open.GetCount() - 1];
        while (top.next && !top.next->GetNode())
            top.next = top.next->GetNextSibling();
        if (top.next) {
            const GuXmlNode* child = top.next->GetNode();
            top.next = top.next->GetNextSibling();
            const int type = child->m_nType;
            if (type == GU_XMLNODE_COMMENT || type == GU_XMLNODE_PROCESSING_INSTRUCTION || type == GU_XMLNODE_DOCTYPE)
                child->Dump(true, true, stream);
            else
                enter(child, true, true);
            continue;
        }
        const Frame done = top;
        open.SetCount(open.GetCount() - 1);
        done.node->WriteEndTag(done.self, done.children, stream);
    }
}

// ---- path search --------------------------------------------------------------------------

namespace {

struct PathQuery {
    const GuString* words;
    size_t count;
    const GWCHAR* attrName;
    const GWCHAR* attrValue;
    bool first;
    GuXmlNodeList* list;
    GuXmlNode** found;
    size_t matches;
};

} // namespace

size_t GuXmlNode::CollectPathMatches(const GuXmlNode* start, const GuString* words, size_t count,
                                     const GWCHAR* attrName, const GWCHAR* attrValue, bool recursive, bool first,
                                     GuXmlNodeList* list, GuXmlNode** found)
{
    if (!start || !start->m_pItem || count == 0)
        return 0;
    // cursor[d]: the child item being matched against word d.
    GuArrayTempl<GuXmlTreeItem*> cursor(nullptr, 0, 0);
    if (!cursor.SetCapacity(count))
        return 0;
    cursor.SetCount(count);
    size_t matches = 0;
    // Matches the path below one starting node; false once the first match
    // is all that was asked for.
    auto matchBelow = [&](const GuXmlNode* from) {
        size_t d = 0;
        cursor[0] = from->m_pItem->GetFirstChild();
        for (;;) {
            GuXmlTreeItem* item = cursor[d];
            if (!item) {
                if (d == 0)
                    return true;
                --d;
                cursor[d] = cursor[d]->GetNextSibling();
                continue;
            }
            GuXmlNode* node = item->GetNode();
            if (node && SameName(node->m_strName, words[d])) {
                if (d + 1 < count) {
                    cursor[++d] = node->m_pItem->GetFirstChild();
                    continue;
                }
                if (node->MatchesAttribute(attrName, attrValue)) {
                    ++matches;
                    if (first) {
                        *found = node;
                        return false;
                    }
                    if (list)
                        list->AddTail(node);
                }
            }
            cursor[d] = item->GetNextSibling();
        }
    };
    if (!matchBelow(start) || !recursive)
        return matches;
    if (first && matches)
        return matches;
    // Every node below start, in document order, as a starting point.
    const GuXmlTreeItem* root = start->m_pItem;
    const GuXmlTreeItem* item = root->GetFirstChild();
    while (item) {
        if (const GuXmlNode* node = item->GetNode())
            if (!matchBelow(node))
                return matches;
        if (item->GetFirstChild()) {
            item = item->GetFirstChild();
            continue;
        }
        while (item != root && !item->GetNextSibling())
            item = item->GetParent();
        item = item == root ? nullptr : item->GetNextSibling();
    }
    return matches;
}

namespace {

// The words of a path; 0 for none.
size_t PathWords(const GWCHAR* path, GuTemplateArray<GuString, GuCRTAllocator>& words)
{
    if (!path)
        return 0;
    return GuString(path).ExtractWords(words, u"/", 0, true);
}

} // namespace

GuXmlNode* GuXmlNode::GetNode(const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue, bool recursive) const
{
    GuTemplateArray<GuString, GuCRTAllocator> words;
    const size_t count = PathWords(path, words);
    GuXmlNode* found = nullptr;
    if (count)
        CollectPathMatches(this, &words[0], count, attrName, attrValue, recursive, true, nullptr, &found);
    return found;
}

size_t GuXmlNode::GetNodes(GuXmlNodeList& list, const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue,
                           bool recursive) const
{
    GuTemplateArray<GuString, GuCRTAllocator> words;
    const size_t count = PathWords(path, words);
    if (!count)
        return 0;
    list.RemoveAll();
    CollectPathMatches(this, &words[0], count, attrName, attrValue, recursive, false, &list, nullptr);
    return size_t(list.GetCount());
}

// ---- the four kinds -----------------------------------------------------------------------

// CreateDynObject of each kind: uncounted, in GuXmlAllocator storage, with
// OnDynamicCreation run.
#define GU_XML_NODE_KIND(ClassName)                                                                                    \
    GU_IMPLEMENT_RUNTIMECLASS_(ClassName, GuXmlNode, &ClassName::CreateDynObject)                                      \
    GuObject* ClassName::CreateDynObject()                                                                             \
    {                                                                                                                  \
        ClassName* node = new ClassName();                                                                             \
        if (!node)                                                                                                     \
            return nullptr;                                                                                            \
        if (!node->OnDynamicCreation()) {                                                                              \
            delete node;                                                                                               \
            return nullptr;                                                                                            \
        }                                                                                                              \
        return node;                                                                                                   \
    }

GU_XML_NODE_KIND(GuXmlElement)
GU_XML_NODE_KIND(GuXmlComment)
GU_XML_NODE_KIND(GuXmlDocType)
GU_XML_NODE_KIND(GuXmlProcessingInstruction)

GuXmlElement::GuXmlElement(const GWCHAR* name, const GWCHAR* value, int type) : GuXmlNode(type, name, value) {}

GuXmlElement::GuXmlElement(TextSpan name) : GuXmlNode(GU_XMLNODE_ELEMENT, name) {}

GuXmlElement::~GuXmlElement() = default;

GuXmlComment::GuXmlComment(const GWCHAR* text) : GuXmlNode(GU_XMLNODE_COMMENT, nullptr, nullptr)
{
    m_strComment = text;
}

GuXmlComment::GuXmlComment(TextSpan text) : GuXmlNode(GU_XMLNODE_COMMENT, nullptr, nullptr)
{
    if (!Assign(m_strComment, text.text, text.length))
        RefuseCreation();
}

GuXmlComment::~GuXmlComment() = default;

void GuXmlComment::SetComment(const GWCHAR* text, bool append)
{
    XmlAllocatorScope use(GetOwnerAllocator());
    if (!append || m_strComment.IsEmpty()) {
        Assign(m_strComment, text, Length(text));
        return;
    }
    GuString joined(static_cast<const GWCHAR*>(m_strComment));
    joined += text;
    Assign(m_strComment, joined, size_t(joined.GetLength()));
}

// Mended: the text is written as it is between the marks; with a space on
// either side, as before, every load and save added two more.
void GuXmlComment::Dump(bool self, bool, GuTextStream& stream) const
{
    if (!self)
        return;
    stream.AddIndentation();
    stream.WriteString(u"<!--", 4);
    WriteSpan(stream, m_strComment, size_t(m_strComment.GetLength()));
    stream.WriteString(u"-->", 3);
    stream.AddNewLine();
}

GuXmlDocType::GuXmlDocType(const GWCHAR* text) : GuXmlNode(GU_XMLNODE_DOCTYPE, nullptr, nullptr)
{
    m_strDocType = text;
}

GuXmlDocType::GuXmlDocType(TextSpan text) : GuXmlNode(GU_XMLNODE_DOCTYPE, nullptr, nullptr)
{
    if (!Assign(m_strDocType, text.text, text.length))
        RefuseCreation();
}

GuXmlDocType::~GuXmlDocType() = default;

void GuXmlDocType::SetDocType(const GWCHAR* text, bool append)
{
    XmlAllocatorScope use(GetOwnerAllocator());
    if (!append || m_strDocType.IsEmpty()) {
        Assign(m_strDocType, text, Length(text));
        return;
    }
    GuString joined(static_cast<const GWCHAR*>(m_strDocType));
    joined += u" ";
    joined += text;
    Assign(m_strDocType, joined, size_t(joined.GetLength()));
}

// Mended: no space before the ">": the parser keeps what precedes it, so
// every load and save added one.
void GuXmlDocType::Dump(bool self, bool, GuTextStream& stream) const
{
    if (!self)
        return;
    stream.AddIndentation();
    stream.WriteString(u"<!DOCTYPE ", 10);
    WriteSpan(stream, m_strDocType, size_t(m_strDocType.GetLength()));
    stream.WriteString(u">", 1);
    stream.AddNewLine();
}

GuXmlProcessingInstruction::GuXmlProcessingInstruction(const GWCHAR* target, const GWCHAR* data)
    : GuXmlNode(GU_XMLNODE_PROCESSING_INSTRUCTION, target, data)
{
}

GuXmlProcessingInstruction::~GuXmlProcessingInstruction() = default;

void GuXmlProcessingInstruction::Dump(bool self, bool, GuTextStream& stream) const
{
    if (!self)
        return;
    stream.AddIndentation();
    const GWCHAR* target = GetNodeName();
    if (*target) {
        stream.WriteString(u"<?", 2);
        WriteSpan(stream, target, GuWcsLen(target));
        stream.WriteString(u" ", 1);
    } else {
        stream.WriteString(u"<?xml", 5);
    }
    const GWCHAR* data = GetNodeValue();
    WriteSpan(stream, data, GuWcsLen(data));
    stream.WriteString(u"?>", 2);
    stream.AddNewLine();
}

// ---- attribute values ---------------------------------------------------------------------

const GWCHAR* GuXmlEncodeAttributeValue(GuString& buffer, const GWCHAR* text, int length)
{
    buffer.Empty();
    if (!text)
        return text;
    const size_t n = length < 0 ? GuWcsLen(text) : size_t(length);
    const duvuro::detail::XmlEscape form = duvuro::detail::XmlEscape::Attribute;
    if (duvuro::detail::XmlFirstEscape(text, n, form) == n)
        return text;
    duvuro::detail::XmlWriteEscaped(text, n, form,
                                    [&](const GWCHAR* p, size_t k) { return buffer.Append(p, k) != nullptr; });
    return buffer;
}
