// XML documents: building, finding, loading, saving and sharing. The parser
// is in guxmldocument_parse.cpp.
#include "duvuro/guxmldocument.h"

#include "duvuro/detail/guxmlpages.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gupath.h"
#include "duvuro/guwstr.h"
#include "duvuro/localization/gulocutl.h"
#include "duvuro/os/guos.h"

using duvuro::detail::XmlAllocatorScope;
using duvuro::detail::XmlDocumentPages;

namespace {

void PrintOut(const GWCHAR* text) { duvuro::os::ConsoleWrite(duvuro::os::Stream::Out, text, GuWcsLen(text)); }

bool Contains(const GWCHAR* text, const GWCHAR* part) { return text && GuWcsStr(text, part) != nullptr; }

// Whether node matches the name and, when both are given, the attribute.
bool MatchesByName(const GuXmlNode* node, const GWCHAR* name, const GWCHAR* attrName, const GWCHAR* attrValue)
{
    if (GuWcsICmp(node->GetNodeName(), name) != 0)
        return false;
    // An empty attribute name or value counts as not given, so this filter cannot ask for an
    // attribute whose value is empty.
    if (!attrName || !*attrName || !attrValue || !*attrValue)
        return true;
    // Once an attribute is asked for, comments, instructions and other nodes that are not elements
    // never match, even when their name does.
    if (!node->IsKindOf(&GuXmlElement::GuClassGuXmlElement))
        return false;
    const GWCHAR* value = node->GetAttribute(attrName);
    return value && GuWcsICmp(value, attrValue) == 0;
}

// The first processing instruction below root whose data holds part.
GuXmlNode* Instruction(const GuXmlNode* root, const GWCHAR* part)
{
    // Only the instruction's data is examined, not its target, and the comparison is exact in
    // case.
    for (GuXmlNode* n = root ? root->GetFirstNode(GU_XMLNODE_PROCESSING_INSTRUCTION) : nullptr; n;
         n = n->GetNextSiblingNode(GU_XMLNODE_PROCESSING_INSTRUCTION))
        if (*n->GetNodeValue() && Contains(n->GetNodeValue(), part))
            return n;
    return nullptr;
}

} // namespace

// ---- life cycle -------------------------------------------------------------------------------

GU_IMPLEMENT_DYNCREATE(GuXmlDocument, GuDynObject)

GuXmlDocument::GuXmlDocument() : m_pAllocator(new XmlDocumentPages), m_nFlags(0)
{
    // Registration lets this thread find the pages as the owner of a pointer. Without it, a
    // release made while another allocator is current would find no owner and do nothing.
    if (m_pAllocator)
        GuXmlAllocator::RegisterPageAllocator(m_pAllocator);
}

bool GuXmlDocument::OnDynamicCreation() { return m_pAllocator != nullptr; }

GuXmlDocument::~GuXmlDocument()
{
    // The shared list holds plain pointers, so the document must leave it before anything is torn
    // down. Otherwise a later search by path would read a destroyed document.
    if (DocumentList* list = GetSharedDocumentList())
        list->Remove(this);
    if (!m_pAllocator)
        return;
    GuPageAllocator* previous = GuXmlAllocator::SetCurrentAllocator(m_pAllocator);
    {
        // The pages go whole: releases into them are not looked up one by
        // one.
        duvuro::detail::XmlDiscardScope discard(*m_pAllocator);
        GuXmlTreeItem* rootItem = m_tree.GetRoot();
        // The tree lets go of its root before the node is released, so it never points at a node
        // that is being destroyed.
        m_tree.SetRoot(nullptr);
        if (GuXmlNode* root = rootItem ? rootItem->GetNode() : nullptr)
            root->Release();
        // The path's text is set while the document's pages are selected. The member's own
        // destructor runs only after this body, when those pages may already be deleted, so the
        // text is given up here.
        m_strPath.FreeData();
    }
    // If these pages were already current, as on the failure paths of CreateDocument, restoring
    // them would leave the thread allocating from deleted pages. No allocator is selected instead,
    // and the thread's default one serves.
    GuXmlAllocator::SetCurrentAllocator(previous == m_pAllocator ? nullptr : previous);
    // The pages are deleted at once when no node lives in them. If a caller still holds a node,
    // they are only marked as orphaned, and the release of the last node deletes them.
    duvuro::detail::RetireDocumentPages(static_cast<XmlDocumentPages*>(m_pAllocator));
    m_pAllocator = nullptr;
}

GuString GuXmlDocument::ToString() const { return ToString(false); }

GuString GuXmlDocument::ToString(bool noIndent) const
{
    GuStringStream stream(noIndent ? 0 : 2, u' ');
    // A document without a root dumps nothing, and the stream's output is returned as it is.
    if (GuXmlNode* root = GetDocumentNode())
        root->Dump(false, true, stream);
    return stream.GetOutput();
}

// ---- building ---------------------------------------------------------------------------------

GuXmlDocument* GuXmlDocument::CreateDocument(const GWCHAR* elementName, XmlEncoding encoding)
{
    GuXmlDocument* doc = static_cast<GuXmlDocument*>(GuDynObject::DynamicCreateObject(&GuClassGuXmlDocument));
    if (!doc)
        return nullptr;
    // The pages are selected before the first node is made, so that the root and all that follows
    // belong to this document and end with it.
    XmlAllocatorScope use(doc->m_pAllocator);
    // This is the document node, a container above the real document element. It is an element
    // object that carries the DOCUMENT type, and the declaration and the document element become
    // its children.
    GuXmlElement* root = new GuXmlElement(u"root", nullptr, GU_XMLNODE_DOCUMENT);
    if (!root || !root->InitializeReference(true)) {
        // The tree does not know the root yet, so the document's destructor could not release it.
        // After SetRoot, releasing the document is enough.
        if (root)
            root->Release();
        doc->Release();
        return nullptr;
    }
    // The root's first reference is not released here: it passes to the document, whose destructor
    // gives it back.
    doc->m_tree.SetRoot(root->GetItem());
    // Null and empty differ below. Null writes no declaration at all, while an empty suffix writes
    // one with the version alone. XmlEncodingUTF8 gives "version='1.0' encoding='UTF-8'".
    const GWCHAR* suffix = nullptr;
    switch (encoding) {
    case XmlEncodingNone:
        break;
    case XmlEncodingISO88591:
        suffix = u" encoding='ISO-8859-1'";
        break;
    case XmlEncodingUTF8:
        suffix = u" encoding='UTF-8'";
        break;
    case XmlEncodingUTF16:
    case XmlEncodingUnicode:
        suffix = u" encoding='UTF-16'";
        break;
    case XmlEncodingUTF32:
        suffix = u" encoding='UTF-32'";
        break;
    default:
        suffix = u"";
        break;
    }
    bool ok = true;
    if (suffix) {
        GuString data(u"version='1.0'");
        data += suffix;
        ok = doc->CreateProcessingInstruction(u"xml", data) != nullptr;
    }
    // A null element name is allowed and leaves the document without a document element. An empty
    // name is refused by CreateElement, and the whole creation then fails.
    if (ok && elementName)
        ok = doc->CreateElement(elementName, nullptr, root, nullptr) != nullptr;
    if (!ok) {
        doc->Release();
        return nullptr;
    }
    return doc;
}

// Last step of the node-making methods, which takes over the new node and releases it on failure.
// Without a parent, the caller receives the node's first reference and must release it. With a
// parent, the tree keeps the node and the returned pointer is only borrowed.
GuXmlNode* GuXmlDocument::Adopt(GuXmlNode* node, GuXmlNode* parent, GuXmlNode* before)
{
    if (!node)
        return nullptr;
    if (!node->InitializeReference(true)) {
        node->Release();
        return nullptr;
    }
    if (!parent)
        return node;
    // InsertChild hands back the node it placed, so any other result counts as a failure.
    if (parent->InsertChild(node, before) != node) {
        PrintOut(u"** Error: Insert child failed !!!!\n");
        node->Release();
        return nullptr;
    }
    // The parent holds the node by now, so the creation reference is dropped. Keeping it would
    // hold the node, and with it the document's pages, after the document is gone.
    node->Release();
    return node;
}

GuXmlNode* GuXmlDocument::CreateElement(const GWCHAR* name, const GWCHAR* value, GuXmlNode* parent, GuXmlNode* before)
{
    if (!name || !*name)
        return nullptr;
    // The scope has to be open before the new expression runs, because the node and its texts are
    // carved from whichever allocator is current at that moment.
    XmlAllocatorScope use(m_pAllocator);
    return Adopt(new GuXmlElement(name, value, GU_XMLNODE_ELEMENT), parent, before);
}

GuXmlNode* GuXmlDocument::CreateComment(const GWCHAR* text, GuXmlNode* parent, GuXmlNode* before)
{
    XmlAllocatorScope use(m_pAllocator);
    return Adopt(new GuXmlComment(text), parent, before);
}

GuXmlNode* GuXmlDocument::CreateDocType(const GWCHAR* text, GuXmlNode* parent, GuXmlNode* before)
{
    XmlAllocatorScope use(m_pAllocator);
    return Adopt(new GuXmlDocType(text), parent, before);
}

GuXmlNode* GuXmlDocument::CreateProcessingInstruction(const GWCHAR* target, const GWCHAR* data)
{
    GuXmlNode* root = GetDocumentNode();
    if (!target || !*target || !data || !*data || !root)
        return nullptr;
    XmlAllocatorScope use(m_pAllocator);
    // The instruction goes right before the document element, so comments and instructions already
    // there stay ahead of it.
    return Adopt(new GuXmlProcessingInstruction(target, data), root, root->GetFirstNode(GU_XMLNODE_ELEMENT));
}

GuXmlNode* GuXmlDocument::CreateNode(int type, const GWCHAR* name, const GWCHAR* value, GuXmlNode* parent,
                                     GuXmlNode* before)
{
    // The arguments do not matter equally for each type: a comment ignores name, and an
    // instruction ignores parent and before because it has a fixed place. A document type is not
    // made here and gives null; CreateDocType serves that.
    switch (type) {
    case GU_XMLNODE_ELEMENT:
        return CreateElement(name, value, parent, before);
    case GU_XMLNODE_COMMENT:
        return CreateComment(value, parent, before);
    case GU_XMLNODE_PROCESSING_INSTRUCTION:
        return CreateProcessingInstruction(name, value);
    case GU_XMLNODE_DOCUMENT: {
        XmlAllocatorScope use(m_pAllocator);
        return Adopt(new GuXmlElement(name, value, GU_XMLNODE_DOCUMENT), parent, before);
    }
    default:
        return nullptr;
    }
}

// ---- finding ----------------------------------------------------------------------------------

GuXmlNode* GuXmlDocument::GetDocumentNode() const
{
    GuXmlTreeItem* root = m_tree.GetRoot();
    return root ? root->GetNode() : nullptr;
}

GuXmlNode* GuXmlDocument::GetDocumentElement() const
{
    GuXmlNode* root = GetDocumentNode();
    return root ? root->GetFirstNode(GU_XMLNODE_ELEMENT) : nullptr;
}

GuXmlNode* GuXmlDocument::GetDocumentTypeDefinition() const
{
    GuXmlNode* root = GetDocumentNode();
    return root ? root->GetFirstNode(GU_XMLNODE_DOCTYPE) : nullptr;
}

GuXmlNode* GuXmlDocument::GetFileEncoding() const { return Instruction(GetDocumentNode(), u"encoding"); }

GuXmlNode* GuXmlDocument::GetFileVersion() const { return Instruction(GetDocumentNode(), u"version"); }

int GuXmlDocument::GetChildCount() const
{
    GuXmlNode* element = GetDocumentElement();
    // -1 means that there is no document element, 0 that it has no children.
    return element ? int(element->GetChildCount()) : -1;
}

GuXmlNode* GuXmlDocument::GetFirstNode() const
{
    // This is the first child of the document element, not the element itself. Searches that start
    // here by default therefore never test the document element.
    GuXmlNode* element = GetDocumentElement();
    return element ? element->GetFirstNode(GU_XMLNODE_ANY) : nullptr;
}

// Steps through the tree in document order: first down, then to the next sibling, then to the next
// sibling of the nearest ancestor that has one. With a holding b and d, and b holding c, the steps
// from a are b, c, d. The walk is not confined to the subtree it started in.
GuXmlNode* GuXmlDocument::GetNextNode(const GuXmlNode* node) const
{
    const GuXmlTreeItem* item = node ? node->GetItem() : nullptr;
    if (!item)
        return nullptr;
    // An item without a node is passed over together with everything below it.
    for (const GuXmlTreeItem* c = item->GetFirstChild(); c; c = c->GetNextSibling())
        if (c->GetNode())
            return c->GetNode();
    for (; item; item = item->GetParent())
        for (const GuXmlTreeItem* s = item->GetNextSibling(); s; s = s->GetNextSibling())
            if (s->GetNode())
                return s->GetNode();
    return nullptr;
}

GuXmlNode* GuXmlDocument::GetNode(const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue,
                                  bool recursive) const
{
    // The path is resolved from the document element, so it is relative to that element.
    GuXmlNode* element = GetDocumentElement();
    return element ? element->GetNode(path, attrName, attrValue, recursive) : nullptr;
}

size_t GuXmlDocument::GetNodes(GuXmlNodeList& list, const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue,
                               bool recursive) const
{
    GuXmlNode* element = GetDocumentElement();
    return element ? element->GetNodes(list, path, attrName, attrValue, recursive) : 0;
}

GuXmlNode* GuXmlDocument::GetNodeByName(const GWCHAR* name, const GuXmlNode* start, const GWCHAR* attrName,
                                        const GWCHAR* attrValue) const
{
    if (!name || !*name)
        return nullptr;
    // The start node is tested too. To find the next match, pass GetNextNode of the last hit;
    // passing the hit itself returns it again. The search runs on past the subtree of start to the
    // end of the document.
    for (const GuXmlNode* n = start ? start : GetFirstNode(); n; n = GetNextNode(n))
        if (MatchesByName(n, name, attrName, attrValue))
            return const_cast<GuXmlNode*>(n);
    return nullptr;
}

GuXmlNode* GuXmlDocument::GetSiblingNodeByName(const GWCHAR* name, GuXmlNode* node, bool backwards,
                                               const GWCHAR* attrName, const GWCHAR* attrValue) const
{
    // Without a name the given node itself comes back, whereas GetNodeByName returns null in that
    // case.
    if (!name || !*name)
        return node;
    // The given node is the first candidate, so a caller looking for a further match must start
    // from its neighbour.
    for (GuXmlTreeItem* item = node ? node->GetItem() : nullptr; item;
         item = backwards ? item->GetPrevSibling() : item->GetNextSibling())
        if (GuXmlNode* n = item->GetNode())
            if (MatchesByName(n, name, attrName, attrValue))
                return n;
    return nullptr;
}

const GWCHAR* GuXmlDocument::GetPathName() const
{
    // A document that was neither loaded from a file nor saved with keepPath has no path and gives
    // null. The text belongs to the document and is valid until its path changes.
    return m_strPath.IsEmpty() ? nullptr : static_cast<const GWCHAR*>(m_strPath);
}

// ---- loading ----------------------------------------------------------------------------------

GuXmlDocument* GuXmlDocument::LoadFile(const GWCHAR* path, GuXmlError* error)
{
    return LoadFileEx(path, nullptr, error);
}

GuXmlDocument* GuXmlDocument::LoadFileEx(const GWCHAR* path, GuMemFile::GuMemFileKeyStr* key, GuXmlError* error)
{
    return LoadFileInternal(path, key, error);
}

GuXmlDocument* GuXmlDocument::LoadFileInternal(const GWCHAR* path, GuMemFile::GuMemFileKeyStr* key, GuXmlError* error)
{
    if (!path || !*path) {
        GuSetError(GU_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    // Variables are expanded before the path is made canonical, since their values may bring in
    // further path parts.
    GuString expanded(path);
    if (!expanded.ReplaceEnvironmentVariables(true)) {
        GuSetError(GuLocalizeStringExW(u"'%s' : Failed to expand variables", nullptr), path);
        return nullptr;
    }
    GWCHAR canonical[GU_MAX_PATH];
    // The canonical form may take two units more than its source.
    if (expanded.GetLength() + 2 > GU_MAX_PATH || !GuPathCanonicalizeW(canonical, expanded)) {
        GuSetError(GU_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    // A shared document with the same path is handed out again with one more reference. The file
    // is not read, key and error are not used, and the caller sees changes already made in memory.
    // The caller releases the result just as it would a freshly loaded one.
    if (DocumentList* list = GetSharedDocumentList())
        for (DocumentList::Node* n = list->GetHead(); n; n = n->next)
            if (!n->data->m_strPath.IsEmpty() && GuFileUtl::AreSamePath(n->data->m_strPath, canonical)) {
                n->data->AddRef();
                return n->data;
            }
    if (!key)
        return LoadFromPath(canonical, error);
    GuMemFile* file = GuMemFile::LoadEncryptedFileInMemoryEx(canonical, key, true);
    if (!file) {
        GuSetError(GU_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    GuXmlDocument* doc = LoadFromMemFile(file, error);
    // The parser's caller does not take the file over: LoadFromPath passes one from its stack. The
    // heap file is therefore deleted here, whether or not parsing succeeded.
    delete file;
    return doc;
}

GuXmlDocument* GuXmlDocument::LoadFromPath(const GWCHAR* path, GuXmlError* error)
{
    GuMemFile file(path, false, GuMemFile::EncodingNone, true, 1024);
    // An unreadable or empty file ends here, before the parser runs, so nothing is written to
    // error.
    if (!file.IsValid() || file.GetCharacterCount() == 0)
        return nullptr;
    return LoadFromMemFile(&file, error);
}

GuXmlDocument* GuXmlDocument::LoadFromMemFile(GuMemFile* file, GuXmlError* error)
{
    if (!file || !file->IsValid())
        return nullptr;
    // Declared outside the branch because text may point into it, and it must live until ParseXML
    // has returned.
    GuString wide;
    const GWCHAR* text;
    size_t count = size_t(file->GetCharacterCount());
    if (file->IsASCIICharacter()) {
        // A narrow memory file: its text decoded by the narrow rule first.
        wide.InitContent(reinterpret_cast<const char*>(file->GetBuffer()), count);
        text = wide;
        // The count is taken again after decoding, as several bytes can become one unit.
        count = size_t(wide.GetLength());
    } else {
        text = reinterpret_cast<const GWCHAR*>(file->GetBuffer());
    }
    if (!text || count == 0)
        return nullptr;
    GuXmlDocument* doc = ParseXML(text, count, error, file->GetFileName());
    if (!doc)
        return nullptr;
    {
        // The path must lie in the document's own pages, where the destructor releases it, and not
        // in those of the calling code.
        XmlAllocatorScope use(doc->m_pAllocator);
        const GWCHAR* name = file->GetFileName();
        doc->m_strPath.InitContent(name, 0);
    }
    // A declaration that names an encoding is left alone; otherwise the form of the file decides.
    // The addition also steers SaveFile, which picks its output encoding from the declaration: a
    // UTF-8 file declaring only version='1.0' gets encoding='UTF-16' here and is later saved as
    // UTF-16LE.
    if (!doc->GetFileEncoding())
        doc->CompleteDeclaration(file->GetFileEncoding());
    return doc;
}

void GuXmlDocument::CompleteDeclaration(GuMemFile::Encoding encoding)
{
    const GWCHAR* suffix;
    switch (encoding) {
    case GuMemFile::EncodingAnsi:
        suffix = u" encoding='ISO-8859-1'";
        break;
    case GuMemFile::EncodingUTF8:
    case GuMemFile::EncodingUTF16LE:
    case GuMemFile::EncodingUTF16BE:
    case GuMemFile::EncodingUTF32LE:
    case GuMemFile::EncodingUTF32BE:
        // The text is held as UTF-16, whatever form the file had.
        suffix = u" encoding='UTF-16'";
        break;
    default:
        // For other encodings nothing is added, and the document keeps the declaration it had, if
        // any.
        return;
    }
    GuXmlNode* version = GetFileVersion();
    // An existing declaration keeps its own version text and is extended in place, so
    // "version='1.1'" becomes "version='1.1' encoding='UTF-16'". Only without one is a new
    // instruction made, with version 1.0.
    GuString data(version ? version->GetNodeValue() : u"version='1.0'");
    data += suffix;
    if (version) {
        version->SetNodeValue(data);
        return;
    }
    GuXmlNode* root = GetDocumentNode();
    if (!root)
        return;
    // Mended: a new declaration comes first. Placed after a leading comment
    // (before the document element, where other instructions go), it made
    // the saved file unreadable to other parsers.
    XmlAllocatorScope use(m_pAllocator);
    Adopt(new GuXmlProcessingInstruction(u"xml", data), root, root->GetFirstNode(GU_XMLNODE_ANY));
}

// ---- saving -----------------------------------------------------------------------------------

bool GuXmlDocument::SaveFile(const GWCHAR* path, bool keepPath)
{
    // With keepPath the document's path is rewritten below, and its new text has to come from the
    // document's own pages.
    XmlAllocatorScope use(m_pAllocator);
    // Only a null path falls back to the document's own path. An empty one is refused below. The
    // text is copied, so it stays intact when the path member changes.
    const GuString target(path ? path : static_cast<const GWCHAR*>(m_strPath));
    if (target.IsEmpty()) {
        GuSetError(GU_ERR_INVALID_ARGUMENT);
        return false;
    }
    GuXmlNode* root = GetDocumentNode();
    if (!root) {
        GuSetError(GU_ERR_EMPTY, GuLocalizeStringExW(u"XML document not defined", nullptr));
        return false;
    }
    // This value stands when no instruction mentions an encoding.
    GuMemFile::Encoding encoding = GuMemFile::EncodingAnsi;
    if (GuXmlNode* declaration = Instruction(root, u"encoding")) {
        GuString data(declaration->GetNodeValue());
        // The comparisons below are exact in case, so a lowered copy is searched and the
        // declaration itself stays as written. "encoding='UTF-8'" becomes "encoding='utf-8'" and
        // selects EncodingUTF8.
        data.MakeLower();
        if (Contains(data, u"iso-8859-1"))
            encoding = GuMemFile::EncodingAnsi;
        else if (Contains(data, u"utf-16"))
            encoding = GuMemFile::EncodingUTF16LE;
        else if (Contains(data, u"utf-8"))
            encoding = GuMemFile::EncodingUTF8;
        else if (Contains(data, u"utf-32"))
            // Mended: written as UTF-16, a file declared UTF-32 said one
            // thing and held another.
            encoding = GuMemFile::EncodingUTF32LE;
        else
            encoding = GuMemFile::EncodingUTF16LE;
    }
    // Mended: the file is written beside the target and moved over it once
    // complete, and a failed write is reported; the target used to be cut
    // open first and the save reported true whatever happened.
    GuFileStream stream(target, true, encoding);
    if (stream.IsErrorDetected())
        return false;
    root->Dump(false, true, stream);
    // The result of Dump is not looked at, so closing the stream is what decides whether the save
    // succeeded. It must come before the path is taken over.
    if (!stream.Close())
        return false;
    // Only a saved document takes its new path.
    if (keepPath && m_strPath.Compare(target) != 0)
        m_strPath.InitContent(target, size_t(target.GetLength()));
    return true;
}

// ---- sharing ----------------------------------------------------------------------------------

GuXmlDocument::DocumentList* GuXmlDocument::GetSharedDocumentList()
{
    // Never destroyed: the documents it lists stay reachable to the end of
    // the process, as they stay loaded.
    static DocumentList* const list = new DocumentList;
    return list;
}

bool GuXmlDocument::IsShared() const
{
    const DocumentList* list = GetSharedDocumentList();
    for (const DocumentList::Node* n = list ? list->GetHead() : nullptr; n; n = n->next)
        if (n->data == this)
            return true;
    return false;
}

int GuXmlDocument::ShareDocument(GuXmlDocument* doc, bool share)
{
    if (!doc || !doc->IsReferenceUsed())
        return -1;
    DocumentList* list = GetSharedDocumentList();
    if (!list)
        return -1;
    if (doc->IsShared()) {
        // Adding a reference reads the count without risk of reaching zero. A result of 2 means
        // that one reference was left, so the document leaves the list before it is destroyed.
        if (doc->AddRef() == 2)
            list->Remove(doc);
        const uint32_t left = doc->Release();
        // A listed document loses one reference by this call, and share is not consulted. With 3
        // references the steps are 4, 3, 2: it returns 2 and the document stays listed. With 1
        // they are 2, 1, 0: the document is destroyed and 0 is returned.
        if (left > 1)
            return int(doc->Release());
        doc->Release();
        return 0;
    }
    // Asking to end the sharing of a document that is not listed gives -1.
    if (!share || !list->AddTail(doc))
        return -1;
    // The list gets a reference of its own beside the caller's, so a new document with 1 reference
    // returns 2.
    return int(doc->AddRef());
}

GuXmlDocument* GuXmlDocument::GetSharedDocument(const GWCHAR* path, bool load)
{
    if (!path) {
        GuSetErrorCode(GU_ERR_INVALID_ARGUMENT, u"Invalid path name");
        return nullptr;
    }
    GuString expanded(path);
    if (!expanded.ReplaceEnvironmentVariables(true)) {
        GuSetErrorCode(GU_ERR_INVALID_DATA, u"'%s' : Invalid file path (Variable expanding error)", path);
        return nullptr;
    }
    // The caller gets its own reference on a hit and must release it.
    if (DocumentList* list = GetSharedDocumentList())
        for (DocumentList::Node* n = list->GetHead(); n; n = n->next)
            if (!n->data->m_strPath.IsEmpty() && GuFileUtl::AreSamePath(n->data->m_strPath, expanded)) {
                n->data->AddRef();
                return n->data;
            }
    // With load false this only looks for a document that is already shared; null then means that
    // none has this path, and no error is set.
    if (!load)
        return nullptr;
    // The list has just been searched, so the file is read directly. No error object is passed, so
    // the caller gets no parse details.
    GuXmlDocument* doc = LoadFromPath(expanded, nullptr);
    // After this the document has two references, one for the list and one for the caller. If the
    // listing fails, the caller still gets the document, unshared.
    if (doc)
        ShareDocument(doc, true);
    return doc;
}
