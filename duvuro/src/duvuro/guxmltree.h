// GuXMLTree: the lightweight XML model. A plain owning tree of heap nodes,
// addressed by slash-separated paths with attribute predicates, with typed
// attribute and value accessors, its own tolerant reader and writer, and a
// one-line-per-node text form. Unrelated to the XML document model
// (guxmldocument.h).
//
//   GuXMLTree root;
//   root.GetChild(u"a/b[@k=v&&n=1]", true);   // makes a, then b with k="v" n="1"
//   root.GetChild(u"a/b[@k=v]", false);       // finds that b again
#ifndef DUVURO_GUXMLTREE_H
#define DUVURO_GUXMLTREE_H

#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/gucoord.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class GuErrObj;

class DUVURO_API GuXMLAttribute {
public:
    GuXMLAttribute() = default;
    GuXMLAttribute(const GWCHAR* name, const GWCHAR* value) : m_strName(name), m_strValue(value) {}

    GuString m_strName;
    GuString m_strValue;
};

class DUVURO_API GuXMLTree {
public:
    // The node kinds (the codes of GuXmlNodeType).
    enum : int32_t {
        TypeElement = 1,
        TypeComment = 2,
        TypeDocType = 6,
    };

    GuXMLTree();
    // A null value is the empty value.
    GuXMLTree(const GWCHAR* name, const GWCHAR* value);
    // Name, value, type, attributes and deep copies of the children; the
    // copy has no parent.
    GuXMLTree(const GuXMLTree& other);
    // The same into this node, whose parent stays; safe when other is this
    // node or one of its descendants.
    GuXMLTree& operator=(const GuXMLTree& other);
    // Deletes the subtree and takes this node out of its parent's children,
    // so that any node may be deleted directly.
    ~GuXMLTree();

    // Nodes are made with new and deleted by their owner (the parent, or the
    // caller for a root).
    void CopyFrom(GuXMLTree* source, bool replace);
    // Appends deep copies of source's children. With replace, each copy
    // first deletes this node's first direct child of the same name and
    // kind. (Names are not read as paths here: a comment "a/b" must not
    // delete a grandchild.)
    void CopyChildrenFrom(GuXMLTree* source, bool replace);
    // Deletes the children (last first) and the attributes.
    void Flush();

    // ---- building ----------------------------------------------------------------------------
    // Makes child a child of this node: with group, right after the last
    // child of the same name (appended when there is none); else first with
    // front, or last. A child that has a parent is taken out of that
    // parent's children first, so that no node has two owners. Refused
    // (null) for a null child, this node or one of its ancestors.
    GuXMLTree* AddChild(GuXMLTree* child, bool group, bool front);
    GuXMLTree* AddChild(const GWCHAR* name, const GWCHAR* value, bool group);
    GuXMLTree* AddChild(const GWCHAR* name, bool group);
    // The first node that name finds as a path, else a new child.
    GuXMLTree* AddSingleChild(const GWCHAR* name, bool group);
    // Type 2 with the text as name (type 1 for a null text).
    GuXMLTree* AddChildComment(const GWCHAR* text, bool front);
    // Null for a null or empty text.
    GuXMLTree* AddDocType(const GWCHAR* text, bool front);
    // Type 2 (and the name) with a text, type 1 without.
    void SetCommentType(const GWCHAR* text);

    void SetName(const GWCHAR* name) { m_strName = name; }
    GuString GetName() const { return m_strName; }
    int32_t GetNodeType() const { return m_nType; }
    GuXMLTree* GetParent() const { return m_pParent; }
    size_t GetChildCount() const { return m_children.GetCount(); }
    bool HasChildren() const { return !m_children.IsEmpty(); }
    bool HasAttributes() const { return !m_attributes.IsEmpty(); }
    bool IsComment() const { return m_nType == TypeComment; }
    bool IsDocType() const { return m_nType == TypeDocType; }
    bool IsNamed(const GWCHAR* text) const { return text && m_strName == text; }
    // No attribute and no child.
    bool IsEmpty() const { return m_attributes.IsEmpty() && m_children.IsEmpty(); }

    // ---- moving and removing -------------------------------------------------------------------
    // Nothing when newParent is this node or its parent already; null
    // leaves the node without parent. A new parent inside this node's own
    // subtree is refused.
    void ChangeParent(GuXMLTree* newParent);
    void SetAsRoot() { ChangeParent(nullptr); }
    // Directly after sibling; a sibling under another parent only with
    // changeParent (this node then moves there first).
    bool MoveAfter(GuXMLTree* sibling, bool changeParent);
    // The only child's children take its place; false unless there is
    // exactly one child.
    bool RemoveRoot();
    // Deletes the first node path finds and makes it anew (with the path's
    // predicate attributes).
    GuXMLTree* ClearNode(const GWCHAR* path);
    bool ClearAttribute(const GWCHAR* name);
    // Depth first: every descendant left without children, attributes and
    // value goes; this node stays.
    void DeleteEmptyChildren();

    // ---- queries ---------------------------------------------------------------------------------
    GuArrayTempl<GuXMLTree*> GetChildren() const { return m_children; }
    // Every descendant, depth-first pre-order, appended to out.
    void CollectChildren(GuArrayTempl<GuXMLTree*>* out) const;
    // The nodes path finds, in order; their count. With create, a missing
    // step is made under the first node of the level above, with the
    // step's predicate attributes. Predicates: "name[@a=1&&b=2]", names and
    // values taken exactly as written (no trimming, no quote removal).
    size_t GetChildren(const GWCHAR* path, GuArrayTempl<GuXMLTree*>& out, bool create);
    GuXMLTree* GetChild(const GWCHAR* path, bool create);
    GuXMLTree* GetLastChild(const GWCHAR* path, bool create);
    // The first node found whose attribute attrName (absent: empty) is
    // attrValue; null for a null attrValue.
    GuXMLTree* GetChild(const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue);
    GuXMLTree* GetChildByValue(const GWCHAR* path, const GWCHAR* value);
    // The element names from the root down joined by separator; a node of
    // another kind gives its parent's path.
    GuString GetFullPath(const GWCHAR* separator) const;

    // ---- text attributes and values ----------------------------------------------------------------
    void SetAttribute(const GWCHAR* name, const GWCHAR* value);
    // False, out emptied, when there is none.
    bool GetAttribute(const GWCHAR* name, GuString& out) const;
    bool ValueIs(const GWCHAR* text) const { return text && m_strValue == text; }
    // attrName's value oldValue becomes newValue, on this node and with
    // recursive on the whole subtree.
    void Replace(const GWCHAR* attrName, const GuString& oldValue, const GuString& newValue, bool recursive);

    // ---- typed attributes ------------------------------------------------------------------------------
    // Numbers are written in the shortest form that reads back as the same
    // value ("%g" when that is exact, more digits when it is not), in the
    // "C" form whatever the process locale. A reader returns false, its
    // outputs unchanged, when the attribute is absent; otherwise true when
    // it read as many numbers as it has outputs (a partial read keeps the
    // numbers read). Leading blanks and trailing text are ignored.
    void SetAttribute(const GWCHAR* name, bool value);
    void SetAttribute(const GWCHAR* name, int value);
    void SetAttribute(const GWCHAR* name, int a, int b, int c);
    void SetAttribute(const GWCHAR* name, float value);
    void SetAttribute(const GWCHAR* name, const GuCoord2Dd& value);
    void SetAttribute(const GWCHAR* name, const GuCoord2Df& value);
    void SetAttribute(const GWCHAR* name, const GuCoord3Dd& value);
    void SetAttribute(const GWCHAR* name, const GuCoord3Df& value);
    // "yes", "1" and "on" in any case are true, any other text false; true
    // whenever the attribute exists.
    bool GetAttribute(const GWCHAR* name, bool& value) const;
    bool GetAttribute(const GWCHAR* name, int& value) const;
    bool GetAttribute(const GWCHAR* name, int& a, int& b, int& c) const;
    bool GetAttribute(const GWCHAR* name, float& value) const;
    bool GetAttribute(const GWCHAR* name, GuCoord2Dd& value) const;
    bool GetAttribute(const GWCHAR* name, GuCoord2Df& value) const;
    bool GetAttribute(const GWCHAR* name, GuCoord3Dd& value) const;
    bool GetAttribute(const GWCHAR* name, GuCoord3Df& value) const;

    // ---- typed values ------------------------------------------------------------------------------------
    void SetValue(const GWCHAR* text) { m_strValue = text; }
    void SetValue(int value);
    void SetValue(float value);
    void SetValue(const GuCoord2Dd& value);
    void SetValue(const GuCoord2Df& value);
    void SetValue(const GuCoord3Dd& value);
    void SetValue(const GuCoord3Df& value);
    // The value of the first node path finds (this node without a path);
    // false, out unchanged, when path finds nothing.
    bool GetValue(int& out, const GWCHAR* path = nullptr);
    bool GetValue(float& out, const GWCHAR* path = nullptr);
    bool GetValue(GuCoord2Dd& out, const GWCHAR* path = nullptr);
    bool GetValue(GuCoord2Df& out, const GWCHAR* path = nullptr);
    bool GetValue(GuCoord3Dd& out, const GWCHAR* path = nullptr);
    bool GetValue(GuCoord3Df& out, const GWCHAR* path = nullptr);
    bool GetValue(GuString& out, const GWCHAR* path = nullptr);

    // ---- XML text --------------------------------------------------------------------------------------
    // CR removed; LF as "\n", TAB as "\t", and the characters that would end
    // a value or a tag as entities: "&amp;", "&quot;", "&lt;", "&gt;", and a
    // backslash as "&#92;" (so "C:\new" does not read back with a line
    // feed). DecodeString reverses it in one pass and keeps what it does not
    // know ("\x", a lone "&") as it stands, so files written before these
    // entities read as they always did.
    static GuString EncodeString(const GuString& text);
    static GuString DecodeString(const GuString& text);

    // The declaration line (unless noHeader), then this node's text.
    void DumpAsXML(GuString& out, bool noHeader, bool tabs);
    // out becomes this node's text; depth -1 for the node writing starts on.
    void DumpNodeAsXML(GuString& out, int depth, bool tabs);
    // Written beside an existing file and moved over it. Null, or the error
    // (9 with the path when the file cannot be made, 17 when a write fails).
    GuErrObj* SaveToFile(const GWCHAR* path, bool tabs);
    // The parsed nodes are added to this node's children: those of the first
    // node rootPath finds, or all of them.
    void ParseXML(const GuString& text, const GWCHAR* rootPath);
    // Null, or error 9 with the path when the file has no content.
    GuErrObj* LoadFromFile(const GWCHAR* path, const GWCHAR* rootPath);

    // ---- line form: "path a=\"1\" b=\"2\"" per node with attributes, CR LF between lines ----
    void GetStringFromTree(GuString& out);
    void SetTreeFromString(const GuString& text);

protected:
    static void GetStringFromTree(GuXMLTree* node, GuString& out);

private:
    // Room for one more value. Most nodes hold a few children or
    // attributes, so the arrays start at two slots and double, rather than
    // at the arrays' own sixteen: small blocks are also freed without the
    // heap's coalescing, which made freeing a large tree slow.
    template <class T>
    static bool RoomForOne(GuArrayTempl<T>& a)
    {
        const size_t capacity = a.GetCapacity();
        return a.GetCount() < capacity || a.SetCapacity(capacity ? capacity * 2 : 2);
    }
    // Children array operations that keep the parent links.
    void InsertChild(GuXMLTree* child, bool group, bool front);
    void DetachFromParent();
    bool IsSelfOrAncestorOf(const GuXMLTree* node) const;
    void CopyContentFrom(const GuXMLTree& other);
    const GuXMLAttribute* FindAttribute(const GWCHAR* name) const;
    // SetAttribute with strings the node may keep as they are.
    void TakeAttribute(GuString&& name, GuString&& value);
    // The first node of the path, or this node without a path; null when
    // the path finds nothing.
    GuXMLTree* ValueNode(const GWCHAR* path);
    void WriteNode(GuString& out, int depth, bool tabs) const;
    // Parses text already cleared of CR and LF.
    void ParseFlat(const GuString& text, const GWCHAR* rootPath);

    GuString m_strName;
    GuArrayTempl<GuXMLTree*> m_children;
    GuArrayTempl<GuXMLAttribute*> m_attributes;
    GuString m_strValue;
    int32_t m_nType;
    GuXMLTree* m_pParent; // borrowed: the parent owns this node
};

#endif
