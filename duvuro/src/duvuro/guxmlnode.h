// The XML document model's nodes: the reference-counted GuXmlNode with its
// four kinds GuXmlElement, GuXmlComment, GuXmlDocType and
// GuXmlProcessingInstruction, their attributes, navigation and path search,
// and the writer that turns a node or a tree into XML text through a
// GuTextStream. The document that owns a tree, builds, parses and saves it
// is GuXmlDocument (guxmldocument.h).
//
// Ownership. A node's own tree item holds a reference to it that never keeps
// it alive (the self reference); a parent link holds one more. So a node
// made by a document and linked into its tree has two references and goes
// when it is unlinked, unless a caller has added one of its own; a node made
// without a parent goes at the caller's single Release:
//
//   GuXmlNode* a = doc->CreateElement(u"a", nullptr, root, nullptr);  // borrowed: the tree holds it
//   a->AddRef();      // now the caller's too
//   a->Detach();      // unlinked; it survives with the caller's reference
//   a->Release();     // gone
//
// Navigation results (GetFirstNode, GetParentNode, GetNode...) are borrowed:
// valid while the tree holds the node. A node, its strings and attributes
// are carved from its document's pages (guxmlallocator.h); a node that a
// caller keeps beyond its document keeps those pages alive until it goes.
//
// Names of elements and attributes compare without regard to case.
#ifndef DUVURO_GUXMLNODE_H
#define DUVURO_GUXMLNODE_H

#include <cstddef>
#include <cstdint>

#include "duvuro/gulist.h"
#include "duvuro/guobject.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"
#include "duvuro/gutextstream.h"
#include "duvuro/gutree.h"
#include "duvuro/gutstring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guxmlallocator.h"

// The type code every node carries (GuXmlNode::GetType).
enum GuXmlNodeType : int32_t {
    GU_XMLNODE_ANY = 0, // navigation filter: any type
    GU_XMLNODE_ELEMENT = 1,
    GU_XMLNODE_COMMENT = 2,
    GU_XMLNODE_PROCESSING_INSTRUCTION = 3, // the declaration "xml" is one
    GU_XMLNODE_DOCUMENT = 5,               // the root of a document's tree: an element named "root"
    GU_XMLNODE_DOCTYPE = 6,
};

class GuXmlNode;
class GuXmlDocument;

typedef GuTString<GWCHAR, GuTStringTraits<GWCHAR>, GuXmlAllocator> GuXmlString;
typedef GuTTreeItemByReference<GuXmlNode*, GuXmlAllocator> GuXmlItemPolicy;
typedef GuTTreeItem<GuXmlNode*, GuXmlItemPolicy, GuXmlAllocator> GuXmlTreeItem;
typedef GuTTree<GuXmlNode*, GuXmlItemPolicy, GuXmlAllocator> GuXmlTree;

// One attribute: a name and a value, both owned.
struct GuXmlAttributesStr {
    GuXmlString name;
    GuXmlString value;
};

typedef GuTList<GuXmlAttributesStr*, GuXmlAllocator> GuXmlAttributeList;
typedef GuTList<GuXmlNode*, GuXmlAllocator> GuXmlNodeList;

class DUVURO_API GuXmlNode : public GuDynObject {
    GU_DECLARE_DYNAMIC(GuXmlNode)

public:
    ~GuXmlNode() override;

    // Nodes are carved from GuXmlAllocator (null when it has no room).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    // Destroys the node and returns its storage to its allocator.
    bool OnDynamicDeletion() override;
    // "<name>value</name>", or "<name/>" without a value; attributes and
    // children are left out.
    GuString ToString() const override;
    // At the count of 2 with the self reference installed, the self
    // reference goes first, so the node is destroyed.
    uint32_t Release() override;
    // The text Dump(self, true) writes into a string stream of width 0
    // (noIndent) or 2.
    virtual GuString ToString(bool self, bool noIndent) const;
    // The writer: with self, the node's own tags; with children, its
    // children (see guxmlnode.cpp). Nesting of any depth is written without
    // recursion.
    virtual void Dump(bool self, bool children, GuTextStream& stream) const;

    // ---- the node ----------------------------------------------------------------------
    int GetType() const { return m_nType; }
    // The element name, or the target of a processing instruction.
    const GWCHAR* GetNodeName() const { return m_strName; }
    // The text of an element, or the data of a processing instruction.
    const GWCHAR* GetNodeValue() const { return m_strValue; }
    GuXmlTreeItem* GetItem() const { return m_pItem; }
    operator GuXmlTreeItem*() const { return m_pItem; }
    const GuXmlAttributeList& GetAttributes() const { return m_attributes; }
    GuXmlAttributeList& GetAttributes() { return m_attributes; }
    // Ignored for a null or empty name.
    void SetNodeName(const GWCHAR* name);
    // Null empties the value.
    void SetNodeValue(const GWCHAR* value);

    // ---- attributes (names compared without regard to case) ----------------------------
    // The first attribute of that name; null for a null or empty name or
    // when there is none.
    const GWCHAR* GetAttribute(const GWCHAR* name) const;
    // With replace, the first attribute of that name takes the value and
    // keeps its place; otherwise (or when there is none) a new attribute is
    // appended, so replace false can make two of one name. False for a null
    // or empty name, and when memory runs out.
    bool SetAttribute(const GWCHAR* name, const GWCHAR* value, bool replace = true);
    // Removes the first attribute of that name; false for a null or empty
    // name or when there is none.
    bool RemoveAttribute(const GWCHAR* name);

    // ---- navigation (results borrowed) -------------------------------------------------
    bool HasChildren() const { return m_pItem && m_pItem->HasChildren(); }
    size_t GetChildCount() const { return m_pItem ? m_pItem->GetChildCount() : 0; }
    // The first child, the next or previous sibling, or the last child
    // whose type is type (GU_XMLNODE_ANY: any); null when there is none.
    GuXmlNode* GetFirstNode(int type = GU_XMLNODE_ANY) const;
    GuXmlNode* GetNextSiblingNode(int type = GU_XMLNODE_ANY) const;
    GuXmlNode* GetPrevSiblingNode(int type = GU_XMLNODE_ANY) const;
    GuXmlNode* GetLastNode(int type = GU_XMLNODE_ANY) const;
    // Null when there is no parent or the parent is a document node.
    GuXmlNode* GetParentNode() const;

    // ---- the tree ----------------------------------------------------------------------
    // Links child under this node before before (at the end for null, or
    // for a node that is not a child here), adding a reference for the
    // link; child. Null for a null child, one linked elsewhere already, and
    // (mended) for this node or one of its ancestors, which would make the
    // tree a loop.
    GuXmlNode* InsertChild(GuXmlNode* child, GuXmlNode* before = nullptr);
    // Unlinks every child and releases it: each goes with its subtree
    // unless the caller holds a reference of its own (it then survives,
    // detached, with its subtree).
    void DeleteAllChildren();
    // Unlinks this node from its parent and releases the link's reference.
    void Detach();

    // ---- path search -------------------------------------------------------------------
    // path is words separated by "/" below this node ("a/b": a child "a",
    // then its child "b"). At the last word, with attrName given, a node
    // matches only when its attribute attrName equals attrValue (both
    // without regard to case; a null attrValue matches nothing). recursive:
    // the path may also begin at any depth below this node. The first match
    // (GetNode; null for none or a path without words), or every match in
    // the order met, into list, emptied first (GetNodes; their number; 0 and
    // list untouched for a path without words).
    GuXmlNode* GetNode(const GWCHAR* path, const GWCHAR* attrName = nullptr, const GWCHAR* attrValue = nullptr,
                       bool recursive = false) const;
    size_t GetNodes(GuXmlNodeList& list, const GWCHAR* path, const GWCHAR* attrName = nullptr,
                    const GWCHAR* attrValue = nullptr, bool recursive = false) const;

protected:
    // A counted text: text[0, length).
    struct TextSpan {
        const GWCHAR* text;
        size_t length;
    };

    // Uncounted, with copies of the texts (null: empty) and its own item.
    GuXmlNode(int type, const GWCHAR* name, const GWCHAR* value);
    GuXmlNode(int type, TextSpan name);

    // Installs the self reference once the node is counted; false when the
    // node has no item.
    bool OnDynamicCreation() override;
    // The first attribute of that name (its record), or null.
    GuXmlAttributesStr* GetAttributeByName(const GWCHAR* name) const;
    // The path search below start: first (GetNode) stops at the first
    // match; otherwise every match is appended to list. The number found.
    static size_t CollectPathMatches(const GuXmlNode* start, const GuString* words, size_t count,
                                     const GWCHAR* attrName, const GWCHAR* attrValue, bool recursive, bool first,
                                     GuXmlNodeList* list, GuXmlNode** found);

    // The allocator this node's storage comes from: its strings and
    // attributes are carved there too.
    GuPageAllocator* GetOwnerAllocator() const { return m_pOwner; }
    // For a constructor that could not store its text: the node is left
    // without an item, which its creation refuses.
    void RefuseCreation()
    {
        GuXmlTreeItem::Delete(m_pItem);
        m_pItem = nullptr;
    }

private:
    friend class GuXmlDocument;
    friend struct GuXmlNodeReleaser;

    // The two halves of an element's output (see Dump).
    void WriteStartTag(GuTextStream& stream) const;
    void WriteEndTag(bool self, bool children, GuTextStream& stream) const;
    // Appends an attribute whose name (not searched for) is name[0,
    // nameLength); false when memory runs out.
    bool AppendAttribute(const GWCHAR* name, size_t nameLength, const GWCHAR* value, size_t valueLength);
    // SetAttribute(name, value, true) of counted texts, with the node's
    // allocator current already.
    bool StoreAttribute(const GWCHAR* name, size_t nameLength, const GWCHAR* value, size_t valueLength);
    // Sets the counted value; false when memory runs out.
    bool SetValue(const GWCHAR* value, size_t length);
    bool MatchesAttribute(const GWCHAR* attrName, const GWCHAR* attrValue) const;
    bool IsAncestorOrSelf(const GuXmlNode* node) const;

    int32_t m_nType;
    GuXmlString m_strName;
    GuXmlString m_strValue;
    GuXmlTreeItem* m_pItem;
    GuXmlAttributeList m_attributes;
    GuPageAllocator* m_pOwner;
    bool m_bSelfReference; // the item's hold on the node is counted
};

class DUVURO_API GuXmlElement : public GuXmlNode {
    GU_DECLARE_DYNCREATE(GuXmlElement)

public:
    ~GuXmlElement() override;

protected:
    explicit GuXmlElement(const GWCHAR* name = nullptr, const GWCHAR* value = nullptr, int type = GU_XMLNODE_ELEMENT);
    explicit GuXmlElement(TextSpan name);

private:
    friend class GuXmlDocument;
};

class DUVURO_API GuXmlComment : public GuXmlNode {
    GU_DECLARE_DYNCREATE(GuXmlComment)

public:
    ~GuXmlComment() override;
    void Dump(bool self, bool children, GuTextStream& stream) const override;

    const GWCHAR* GetComment() const { return m_strComment; }
    // append adds text at the end, nothing between; otherwise text replaces
    // the comment.
    void SetComment(const GWCHAR* text, bool append = false);

protected:
    explicit GuXmlComment(const GWCHAR* text = nullptr);
    explicit GuXmlComment(TextSpan text);

private:
    friend class GuXmlDocument;
    GuXmlString m_strComment;
};

class DUVURO_API GuXmlDocType : public GuXmlNode {
    GU_DECLARE_DYNCREATE(GuXmlDocType)

public:
    ~GuXmlDocType() override;
    void Dump(bool self, bool children, GuTextStream& stream) const override;

    const GWCHAR* GetDocType() const { return m_strDocType; }
    // append adds one space and then text when the text is not empty;
    // otherwise text replaces it.
    void SetDocType(const GWCHAR* text, bool append = false);

protected:
    explicit GuXmlDocType(const GWCHAR* text = nullptr);
    explicit GuXmlDocType(TextSpan text);

private:
    friend class GuXmlDocument;
    GuXmlString m_strDocType;
};

// The target is the node name, the data its value.
class DUVURO_API GuXmlProcessingInstruction : public GuXmlNode {
    GU_DECLARE_DYNCREATE(GuXmlProcessingInstruction)

public:
    ~GuXmlProcessingInstruction() override;
    void Dump(bool self, bool children, GuTextStream& stream) const override;

protected:
    explicit GuXmlProcessingInstruction(const GWCHAR* target = u"xml", const GWCHAR* data = u"version='1.0'");

private:
    friend class GuXmlDocument;
};

extern "C" {
// The text escaped for an attribute value: TAB, LF and CR as "&#9;",
// "&#10;" and "&#13;", '"' as "&quot;", '&', '<' and '>' as "&amp;", "&lt;"
// and "&gt;"; everything else, a backslash included, as it is. The escaped
// text is built in buffer and returned; a text that needs no escape is
// returned itself (its first length units) with buffer left empty. length
// -1: to the terminator. The parser reads the result back as text.
//   GuXmlEncodeAttributeValue(buf, u"a\"b\nc", -1)  -> u"a&quot;b&#10;c"
//   GuXmlEncodeAttributeValue(buf, u"C:\\temp", -1) -> the text itself
DUVURO_API const GWCHAR* GuXmlEncodeAttributeValue(GuString& buffer, const GWCHAR* text, int length);
} // extern "C"

#endif
