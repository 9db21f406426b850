// GuXmlDocument: one tree of XML nodes (guxmlnode.h) with the pages it is
// carved from. It makes nodes in its tree, finds them, parses XML text with
// its own non-validating parser, loads files of any supported text encoding,
// saves them in the encoding their declaration names, and keeps a
// process-wide list of shared documents so that one file is loaded once.
// GuXmlError is where the parser says where and why it refused a text.
//
// The parser reads elements, attributes, text, comments, processing
// instructions and a DOCTYPE, which it keeps as text: no DTD is read, no
// external entity is fetched, and no entity is expanded beyond the five
// predefined ones (&amp; &lt; &gt; &quot; &apos;) and character references
// (&#10; &#x20AC;). An unknown "&name;" is kept as written, so a text can
// neither grow without bound nor reach out of the document. CDATA sections
// are not read.
//
//   GuXmlError error;
//   GuXmlDocument* doc = GuXmlDocument::LoadFile(u"settings.xml", &error);
//   if (!doc) { ... error.GetReason(), error.GetLinePos() ... }
//   GuXmlNode* section = doc->GetNode(u"Section", u"Name", u"duvuro", false);   // borrowed
//   ...
//   doc->Release();
//
// A document and its nodes are used on the thread that made the document.
// The shared-document list is process-wide and unlocked: sharing, looking
// up and destroying documents are done from one thread at a time.
#ifndef DUVURO_GUXMLDOCUMENT_H
#define DUVURO_GUXMLDOCUMENT_H

#include <cstddef>
#include <cstdint>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gulist.h"
#include "duvuro/gumemfile.h"
#include "duvuro/guobject.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guxmlnode.h"

// Where and why the parser refused a text: the reason ("Malformed", "Junk
// after document element"), the line (from 1) and column of the place, up
// to 32 characters of the text from there, and the code 15.
class DUVURO_API GuXmlError : public GuObject {
    GU_DECLARE_DYNAMIC(GuXmlError)

public:
    // Empty texts and zeros.
    GuXmlError();
    GuXmlError(const GuXmlError& other);
    GuXmlError& operator=(const GuXmlError& other);
    ~GuXmlError() override;

    const GWCHAR* GetReason() const { return m_strReason; }
    // Line 1 plus the line feeds up to and including the place.
    uint32_t GetLinePos() const { return m_nLine; }
    // The distance from the line feed before the place (0 at a line feed
    // itself); on the first line, the index from the start of the text. So
    // the first character of a text is at (1, 0), the first of its second
    // line at (2, 1).
    uint32_t GetColumnPos() const { return m_nColumn; }
    // CR and LF shown as "\r" and "\n".
    const GWCHAR* GetSrcText() const { return m_strSrcText; }
    int32_t GetErrorCode() const { return m_nErrorCode; }

private:
    friend class GuXmlDocument;

    GuString m_strReason;
    uint32_t m_nLine;
    uint32_t m_nColumn;
    GuString m_strSrcText;
    int32_t m_nErrorCode;
};

class DUVURO_API GuXmlDocument : public GuDynObject {
    GU_DECLARE_DYNCREATE(GuXmlDocument)

public:
    // The declaration CreateDocument writes.
    enum XmlEncoding : int32_t {
        XmlEncodingNone = 0,     // no declaration
        XmlEncodingUTF16 = 1,    // encoding='UTF-16'
        XmlEncodingISO88591 = 2, // encoding='ISO-8859-1'
        XmlEncodingUTF8 = 3,     // encoding='UTF-8'
        XmlEncodingUnicode = 4,  // encoding='UTF-16'
        XmlEncodingUTF32 = 5,    // encoding='UTF-32'
        // any other value: a declaration without encoding
    };

    // Unlists the document, destroys its tree (nodes a caller still holds
    // survive, detached) and gives its pages back (those of surviving
    // nodes once the last of them goes).
    ~GuXmlDocument() override;

    // ToString(false).
    GuString ToString() const override;
    // The document as XML text: width 0 (noIndent) or 2, CR LF line ends;
    // empty without a document node.
    GuString ToString(bool noIndent) const;

    // ---- building (results borrowed while they have a parent) -------------------------------
    // A new document (one reference, the caller's) with its document node,
    // the declaration the encoding names and, when elementName is given,
    // the document element; null when it cannot be made.
    static GuXmlDocument* CreateDocument(const GWCHAR* elementName, XmlEncoding encoding);
    // A node of this document, linked under parent before before (at the
    // end for null); without a parent the caller owns it (one Release
    // destroys it). Null for a null or empty element name, when memory runs
    // out, and when the link is refused ("** Error: Insert child failed
    // !!!!" on the standard output).
    GuXmlNode* CreateElement(const GWCHAR* name, const GWCHAR* value, GuXmlNode* parent, GuXmlNode* before);
    GuXmlNode* CreateComment(const GWCHAR* text, GuXmlNode* parent, GuXmlNode* before);
    GuXmlNode* CreateDocType(const GWCHAR* text, GuXmlNode* parent, GuXmlNode* before);
    // Under the document node, before the document element (at the end
    // without one); null for a null or empty target or data, or without a
    // document node.
    GuXmlNode* CreateProcessingInstruction(const GWCHAR* target, const GWCHAR* data);
    // By type: element (1), comment (2: the value is its text), processing
    // instruction (3: name and value are target and data), or a further
    // node of type 5 made like an element; null for any other type.
    GuXmlNode* CreateNode(int type, const GWCHAR* name, const GWCHAR* value, GuXmlNode* parent, GuXmlNode* before);

    // ---- finding (results borrowed) ------------------------------------------------------
    GuXmlNode* GetDocumentNode() const;
    // The first element below the document node.
    GuXmlNode* GetDocumentElement() const;
    // The first DOCTYPE below the document node.
    GuXmlNode* GetDocumentTypeDefinition() const;
    // The first processing instruction below the document node whose data
    // contains "encoding", respectively "version" (exact case).
    GuXmlNode* GetFileEncoding() const;
    GuXmlNode* GetFileVersion() const;
    // Children of the document element; -1 without one.
    int GetChildCount() const;
    // The first child of the document element.
    GuXmlNode* GetFirstNode() const;
    // The node after node in document order: its first child, else its
    // next sibling, else the next sibling of its nearest ancestor that has
    // one; null at the end and for null.
    GuXmlNode* GetNextNode(const GuXmlNode* node) const;
    // The path search of the document element (paths start below it).
    GuXmlNode* GetNode(const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue, bool recursive) const;
    size_t GetNodes(GuXmlNodeList& list, const GWCHAR* path, const GWCHAR* attrName, const GWCHAR* attrValue,
                    bool recursive) const;
    // From start (included; null: GetFirstNode()) in document order, the
    // first node named name (case ignored) that, when attrName and attrValue
    // are both given and not empty, is an element whose attribute attrName
    // equals attrValue (case ignored). Null for a null or empty name.
    GuXmlNode* GetNodeByName(const GWCHAR* name, const GuXmlNode* start, const GWCHAR* attrName,
                             const GWCHAR* attrValue) const;
    // The same over node (included) and its later siblings, or its earlier
    // ones when backwards; node itself for a null or empty name.
    GuXmlNode* GetSiblingNodeByName(const GWCHAR* name, GuXmlNode* node, bool backwards, const GWCHAR* attrName,
                                    const GWCHAR* attrValue) const;
    // The file the document was loaded from or saved to; null for none.
    const GWCHAR* GetPathName() const;

    // ---- text and files ------------------------------------------------------------------
    // The document of length units of text (0: to its terminator), or null:
    // for a null or empty text, and for a text it refuses, which sets the
    // last error (code 14, with sourceName, the reason, what was expected,
    // the place and an extract), fills error when given, and prints "Error
    // is %d, \n%s\n" with the last error's code and message on the standard
    // output. Mended: an end tag must name the element it closes (case
    // ignored), and a text that ends with elements still open is refused,
    // so a cut file does not load as if it were whole.
    static GuXmlDocument* ParseXML(const GWCHAR* text, size_t length, GuXmlError* error, const GWCHAR* sourceName);
    // LoadFileEx(path, null, error).
    static GuXmlDocument* LoadFile(const GWCHAR* path, GuXmlError* error);
    // The document in the file at path (its variables expanded), read in
    // the encoding its byte-order mark gives (ANSI without one), or through
    // the keyed memory file with key. A shared document of the same file is
    // returned instead, with one reference more. A document whose file has
    // no declaration naming an encoding gains one: ISO-8859-1 for an ANSI
    // file, UTF-16 for every Unicode form. Null with error 5 for a null,
    // empty or unusable path and for a keyed file that cannot be loaded;
    // null without a report for a file that cannot be read.
    static GuXmlDocument* LoadFileEx(const GWCHAR* path, GuMemFile::GuMemFileKeyStr* key, GuXmlError* error);
    // Writes the document to path (null: its own path) in the encoding its
    // declaration names (ISO-8859-1: ANSI, UTF-16: UTF-16 little-endian,
    // UTF-8: UTF-8 with its mark, UTF-32: UTF-32 little-endian, any other:
    // UTF-16; no declaration: ANSI), two-space indentation, CR LF line
    // ends. The file is written beside the target and moved over it once
    // complete, so a failed save leaves the old file whole. keepPath: the
    // document's path becomes path once saved. False with error 5 without a
    // path, 8 without a tree, and when the file could not be written (17).
    bool SaveFile(const GWCHAR* path, bool keepPath);

    // ---- sharing ----------------------------------------------------------------------------
    // A listed document: one reference dropped, and a document that only the
    // list held is unlisted and destroyed (0); else the count left. An
    // unlisted one: with share, listed with a reference of the list's own
    // (the new count); without, -1. -1 for a null or uncounted document.
    static int ShareDocument(GuXmlDocument* doc, bool share);
    // The listed document of the same file (one reference more), or, with
    // load, the file loaded and shared (the caller and the list hold one
    // reference each); null otherwise. A null path: error 5; variables that
    // cannot be expanded: error 16.
    static GuXmlDocument* GetSharedDocument(const GWCHAR* path, bool load);
    bool IsShared() const;

protected:
    // An empty document: no path, no tree, its pages made and registered.
    GuXmlDocument();
    // False when the document has no pages.
    bool OnDynamicCreation() override;

private:
    class Parser;
    typedef GuTList<GuXmlDocument*, GuCRTAllocator> DocumentList;

    // Bit 0 of the flags: the parser is filling the document.
    enum : uint32_t { FlagParsing = 1 };

    static GuXmlDocument* LoadFileInternal(const GWCHAR* path, GuMemFile::GuMemFileKeyStr* key, GuXmlError* error);
    static GuXmlDocument* LoadFromPath(const GWCHAR* path, GuXmlError* error);
    static GuXmlDocument* LoadFromMemFile(GuMemFile* file, GuXmlError* error);
    static DocumentList* GetSharedDocumentList();
    // The error report for the place position in text[.., textEnd).
    static void ReportError(GuXmlError* error, const GWCHAR* fileName, const GWCHAR* reason, const GWCHAR* text,
                            const GWCHAR* textEnd, const GWCHAR* expected, const GWCHAR* position);

    // A node just made, counted and linked under parent; null (with the
    // node released) when it cannot be.
    GuXmlNode* Adopt(GuXmlNode* node, GuXmlNode* parent, GuXmlNode* before);
    // The declaration an encoding's file gains when it names none.
    void CompleteDeclaration(GuMemFile::Encoding encoding);

    GuXmlString m_strPath;
    GuXmlTree m_tree;
    GuPageAllocator* m_pAllocator; // the document's pages (owned)
    uint32_t m_nFlags;
};

#endif
