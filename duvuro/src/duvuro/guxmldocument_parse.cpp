// The XML parser of GuXmlDocument, its error report and GuXmlError.
//
// One pass over the text with a stack of open elements (no recursion, so
// nesting of any depth is read). Tags:
//   <?target data?>     a processing instruction, placed under the document
//                       node before the document element
//   <!--text-->         a comment, under the open element
//   <!DOCTYPE text>     kept as text; a [...] subset may hold '>'
//   <name a="v" b='w'>  an element; "/>" ends it at once
//   </name>             ends the open element, which it must name
// Text directly before an end tag, trimmed of blanks and with its escapes
// decoded, becomes the element's value; other text is dropped.
#include "duvuro/detail/guxmlpages.h"
#include "duvuro/detail/guxmltext.h"
#include "duvuro/guarray.h"
#include "duvuro/guerrobj.h"
#include "duvuro/guwstr.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/os/guos.h"

using duvuro::detail::XmlIsBlank;
using duvuro::detail::XmlIsNameChar;

// ---- GuXmlError -------------------------------------------------------------------------------

GU_IMPLEMENT_DYNAMIC(GuXmlError, GuObject)

GuXmlError::GuXmlError() : m_nLine(0), m_nColumn(0), m_nErrorCode(0) {}

GuXmlError::GuXmlError(const GuXmlError& other)
    : GuObject(other),
      m_strReason(other.m_strReason),
      m_nLine(other.m_nLine),
      m_nColumn(other.m_nColumn),
      m_strSrcText(other.m_strSrcText),
      m_nErrorCode(other.m_nErrorCode)
{
}

GuXmlError& GuXmlError::operator=(const GuXmlError& other)
{
    m_strReason = other.m_strReason;
    m_nLine = other.m_nLine;
    m_nColumn = other.m_nColumn;
    m_strSrcText = other.m_strSrcText;
    m_nErrorCode = other.m_nErrorCode;
    return *this;
}

GuXmlError::~GuXmlError() = default;

// ---- the error report -------------------------------------------------------------------------

namespace {

// The parse error's code in the error record; the last error has 14.
constexpr int32_t kSyntaxErrorCode = GU_ERR_CATASTROPHIC;

// The most characters of the text an error report shows.
constexpr size_t kExtractLength = 32;

const GWCHAR kMalformed[] = u"Malformed";
const GWCHAR kJunk[] = u"Junk after document element";

} // namespace

void GuXmlDocument::ReportError(GuXmlError* error, const GWCHAR* fileName, const GWCHAR* reason, const GWCHAR* text,
                                const GWCHAR* textEnd, const GWCHAR* expected, const GWCHAR* position)
{
    if (!reason)
        reason = u"Undefined";
    if (!expected)
        expected = u"Undefined";
    if (position > textEnd)
        position = textEnd;
    uint32_t line = 1;
    const GWCHAR* lastLineFeed = nullptr;
    for (const GWCHAR* p = text; p < textEnd && p <= position && *p; ++p)
        if (*p == u'\n') {
            ++line;
            if (p < position)
                lastLineFeed = p;
        }
    uint32_t column;
    if (position < textEnd && *position == u'\n')
        column = 0;
    else if (lastLineFeed)
        column = uint32_t(position - lastLineFeed);
    else
        column = uint32_t(position - text);
    GuString extract;
    for (const GWCHAR* p = position; p < textEnd && p < position + kExtractLength && *p; ++p) {
        if (*p == u'\r')
            extract += u"\\r";
        else if (*p == u'\n')
            extract += u"\\n";
        else
            extract += *p;
    }
    GuSetError(
        GU_ERR_PARSE_FAILED,
        u"File         : %s\nParsing error: %s\nExpected     : %s\nLocation     : Line:%d, Column:%d\nExtract      : %s",
        fileName ? fileName : u"(none)", reason, expected, int(line), int(column), static_cast<const GWCHAR*>(extract));
    if (error) {
        error->m_strReason = reason;
        error->m_nLine = line;
        error->m_nColumn = column;
        error->m_strSrcText = extract;
        error->m_nErrorCode = kSyntaxErrorCode;
    }
}

// ---- the parser -------------------------------------------------------------------------------

class GuXmlDocument::Parser {
public:
    Parser(GuXmlDocument& doc, const GWCHAR* text, size_t length, GuXmlError* error, const GWCHAR* source)
        : m_doc(doc), m_text(text), m_length(length), m_error(error), m_source(source)
    {
    }

    // False once an error is reported.
    bool Run();

private:
    typedef GuXmlNode::TextSpan Span;

    bool Fail(const GWCHAR* reason, const GWCHAR* expected, size_t at)
    {
        ReportError(m_error, m_source, reason, m_text, m_text + m_length, expected, m_text + at);
        return false;
    }
    bool OutOfMemory()
    {
        GuSetError(GU_ERR_OUT_OF_MEMORY);
        return false;
    }

    size_t SkipBlanks(size_t i, size_t end) const
    {
        while (i < end && XmlIsBlank(m_text[i]))
            ++i;
        return i;
    }
    // The first index of c in [i, end), or end.
    size_t Find(GWCHAR c, size_t i, size_t end) const { return duvuro::detail::XmlFind(m_text, i, end, c); }
    // The index of the first "needle" (2 or 3 units) from i, or npos.
    size_t FindMark(const GWCHAR* needle, size_t n, size_t i) const;
    bool StartsWith(size_t i, const GWCHAR* mark, size_t n) const
    {
        return m_length - i >= n && GuWcsNCmp(m_text + i, mark, n) == 0;
    }
    // [begin, end) without blanks at either end.
    void Trim(size_t* begin, size_t* end) const
    {
        while (*begin < *end && XmlIsBlank(m_text[*begin]))
            ++*begin;
        while (*end > *begin && XmlIsBlank(m_text[*end - 1]))
            --*end;
    }
    // text[begin, end) with its escapes decoded, in the scratch buffer when
    // it had any.
    Span Decoded(size_t begin, size_t end)
    {
        if (duvuro::detail::XmlDecode(m_text + begin, end - begin, m_scratch))
            return Span{m_scratch, size_t(m_scratch.GetLength())};
        return Span{m_text + begin, end - begin};
    }
    GuXmlNode* Top() const { return m_open.IsEmpty() ? nullptr : m_open[m_open.GetCount() - 1]; }

    bool Instruction(size_t begin, size_t end);
    bool Element(size_t begin, size_t end, size_t textStart, size_t lt);
    bool EndTag(size_t begin, size_t end, size_t textStart, size_t lt);
    bool Attributes(GuXmlNode* element, size_t k, size_t end, bool* empty);
    // A comment or DOCTYPE under the open element, else last under the
    // document node.
    bool Leaf(GuXmlNode* node);

    static constexpr size_t npos = size_t(-1);

    GuXmlDocument& m_doc;
    const GWCHAR* m_text;
    size_t m_length;
    GuXmlError* m_error;
    const GWCHAR* m_source;
    GuLifoStackTempl<GuXmlNode*> m_open;
    GuString m_scratch;
};

size_t GuXmlDocument::Parser::FindMark(const GWCHAR* needle, size_t n, size_t i) const
{
    for (; i + n <= m_length; ++i) {
        i = Find(needle[0], i, m_length - n + 1);
        if (i + n > m_length)
            break;
        if (GuWcsNCmp(m_text + i, needle, n) == 0)
            return i;
    }
    return npos;
}

bool GuXmlDocument::Parser::Leaf(GuXmlNode* node)
{
    if (!node)
        return OutOfMemory();
    GuXmlNode* parent = Top() ? Top() : m_doc.GetDocumentNode();
    return m_doc.Adopt(node, parent, nullptr) != nullptr || OutOfMemory();
}

bool GuXmlDocument::Parser::Run()
{
    size_t pos = 0;
    while (pos < m_length) {
        const size_t textStart = pos;
        const size_t i = SkipBlanks(pos, m_length);
        if (i == m_length)
            break;
        const size_t lt = Find(u'<', i, m_length);
        if (lt == m_length)
            return Fail(kMalformed, u"<", i);
        if (StartsWith(lt, u"<?", 2)) {
            const size_t end = FindMark(u"?>", 2, lt);
            if (end == npos)
                return Fail(kMalformed, u">", lt);
            if (!Instruction(lt + 2, end < lt + 2 ? lt + 2 : end))
                return false;
            pos = end + 2;
        } else if (StartsWith(lt, u"<!--", 4)) {
            const size_t end = FindMark(u"-->", 3, lt);
            if (end == npos)
                return Fail(kMalformed, u">", lt);
            const size_t begin = lt + 4;
            if (!Leaf(new GuXmlComment(Span{m_text + begin, end > begin ? end - begin : 0})))
                return false;
            pos = end + 3;
        } else if (StartsWith(lt, u"<!DOCTYPE", 9)) {
            // One level of [...] is counted; '>' inside it does not end the tag.
            bool subset = false;
            size_t end = lt + 1;
            for (; end < m_length; ++end) {
                const GWCHAR c = m_text[end];
                if (c == u'[')
                    subset = true;
                else if (c == u']')
                    subset = false;
                else if (c == u'>' && !subset)
                    break;
            }
            if (end == m_length)
                return Fail(kMalformed, u">", lt);
            // The blank after the keyword is dropped. Mended: anything else
            // there is kept; dropped, it was lost ("<!DOCTYPE[...]>").
            const size_t begin = lt + 9 < end && XmlIsBlank(m_text[lt + 9]) ? lt + 10 : lt + 9;
            if (!Leaf(new GuXmlDocType(Span{m_text + begin, end > begin ? end - begin : 0})))
                return false;
            pos = end + 1;
        } else {
            // Ends at the first '>' outside quotes.
            GWCHAR quote = 0;
            size_t end = lt + 1;
            for (; end < m_length; ++end) {
                const GWCHAR c = m_text[end];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    break;
                }
            }
            if (end == m_length)
                return Fail(kMalformed, u">", lt);
            if (!Element(lt + 1, end, textStart, lt))
                return false;
            pos = end + 1;
        }
    }
    // Mended: a text that ends inside an element (a file cut short) used to
    // load as if it were whole.
    if (GuXmlNode* open = Top()) {
        GuString expected;
        expected.Format(u"</%s>", open->GetNodeName());
        return Fail(kMalformed, expected, m_length);
    }
    return true;
}

bool GuXmlDocument::Parser::Instruction(size_t begin, size_t end)
{
    const size_t i = SkipBlanks(begin, end);
    if (i == end)
        return Fail(kMalformed, u"<", begin);
    if (i + 1 >= end || GuWIsDigit(m_text[i + 1]))
        return Fail(kMalformed, u"node name", begin);
    size_t nameEnd = i + 1;
    while (nameEnd < end && XmlIsNameChar(m_text[nameEnd]))
        ++nameEnd;
    size_t dataBegin = nameEnd, dataEnd = end;
    Trim(&dataBegin, &dataEnd);
    // Mended: an instruction without data ("<?xml?>") is a syntax error,
    // not the "Ran out of memory." its refused creation reported.
    if (dataBegin == dataEnd)
        return Fail(kMalformed, u"processing instruction data", begin);
    const GuString target(m_text + i, int(nameEnd - i));
    const GuString data(m_text + dataBegin, int(dataEnd - dataBegin));
    return m_doc.CreateProcessingInstruction(target, data) != nullptr || OutOfMemory();
}

bool GuXmlDocument::Parser::EndTag(size_t begin, size_t end, size_t textStart, size_t lt)
{
    GuXmlNode* open = Top();
    if (!open)
        return Fail(kJunk, u"End of xml document", begin);
    // Mended: the end tag must name the open element (case ignored, as
    // names compare in this model); a stray or misplaced one used to close
    // whatever was open.
    size_t nameBegin = SkipBlanks(begin + 1, end);
    size_t nameEnd = nameBegin;
    while (nameEnd < end && XmlIsNameChar(m_text[nameEnd]))
        ++nameEnd;
    const GuXmlString& name = open->m_strName;
    if (size_t(name.GetLength()) != nameEnd - nameBegin ||
        GuWcsNICmp(name, m_text + nameBegin, nameEnd - nameBegin) != 0) {
        GuString expected;
        expected.Format(u"</%s>", static_cast<const GWCHAR*>(name));
        return Fail(kMalformed, expected, begin);
    }
    size_t valueBegin = textStart, valueEnd = lt;
    Trim(&valueBegin, &valueEnd);
    if (valueBegin < valueEnd) {
        const Span value = Decoded(valueBegin, valueEnd);
        if (!open->SetValue(value.text, value.length))
            return OutOfMemory();
    }
    m_open.Pop();
    return true;
}

bool GuXmlDocument::Parser::Element(size_t begin, size_t end, size_t textStart, size_t lt)
{
    const size_t i = SkipBlanks(begin, end);
    if (i == end)
        return Fail(kMalformed, u"node name", begin);
    if (m_text[i] == u'/')
        return EndTag(i, end, textStart, lt);
    if (GuWIsDigit(m_text[i]))
        return Fail(kMalformed, u"node name", begin);
    size_t nameEnd = i;
    while (nameEnd < end && XmlIsNameChar(m_text[nameEnd]))
        ++nameEnd;
    if (nameEnd == i)
        return Fail(kMalformed, u"node name", begin);
    GuXmlNode* parent = Top();
    if (!parent) {
        parent = m_doc.GetDocumentNode();
        if (parent->GetFirstNode(GU_XMLNODE_ELEMENT))
            return Fail(kJunk, u"End of document", begin);
    }
    // The name is kept as written, like attribute names: it is written back
    // the same way.
    GuXmlNode* element = m_doc.Adopt(new GuXmlElement(Span{m_text + i, nameEnd - i}), parent, nullptr);
    if (!element)
        return OutOfMemory();
    bool empty = false;
    if (!Attributes(element, nameEnd, end, &empty))
        return false;
    if (GuGetLastError())
        return false;
    if (!empty && !m_open.Push(element))
        return OutOfMemory();
    return true;
}

bool GuXmlDocument::Parser::Attributes(GuXmlNode* element, size_t k, size_t end, bool* empty)
{
    for (;;) {
        k = SkipBlanks(k, end);
        if (k == end)
            return true;
        if (m_text[k] == u'/') {
            *empty = true;
            return true;
        }
        // The first character is taken whatever it is.
        const size_t nameBegin = k;
        if (nameBegin + 1 >= end)
            return Fail(kMalformed, u"attribute name", nameBegin);
        size_t nameEnd = nameBegin + 1;
        while (nameEnd < end && XmlIsNameChar(m_text[nameEnd]))
            ++nameEnd;
        const size_t equals = Find(u'=', nameEnd, end);
        if (equals == end)
            return Fail(kMalformed, u"=", nameEnd);
        size_t open = equals;
        while (open < end && m_text[open] != u'"' && m_text[open] != u'\'')
            ++open;
        if (open == end)
            return Fail(kMalformed, u"attribute value", equals);
        const size_t close = Find(m_text[open], open + 1, end);
        if (close == end)
            return Fail(kMalformed, u"end of attribute value", open + 1);
        const Span value = Decoded(open + 1, close);
        // A repeated name keeps its first place and takes the last value.
        if (!element->StoreAttribute(m_text + nameBegin, nameEnd - nameBegin, value.text, value.length))
            return OutOfMemory();
        k = close + 1;
    }
}

// ---- ParseXML ---------------------------------------------------------------------------------

GuXmlDocument* GuXmlDocument::ParseXML(const GWCHAR* text, size_t length, GuXmlError* error, const GWCHAR* sourceName)
{
    if (!text || !text[0])
        return nullptr;
    if (length == 0)
        length = GuWcsLen(text);
    // The text ends at its first zero unit: every name, value and report of
    // the model is a zero-terminated text, which one inside would cut.
    length = duvuro::detail::XmlFind(text, 0, length, 0);
    GuXmlDocument* doc = CreateDocument(nullptr, XmlEncodingNone);
    if (!doc) {
        GuSetError(GU_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    {
        duvuro::detail::XmlAllocatorScope use(doc->m_pAllocator);
        doc->m_nFlags |= FlagParsing;
        GuResetError();
        Parser parser(*doc, text, length, error, sourceName);
        parser.Run();
        doc->m_nFlags &= ~uint32_t(FlagParsing);
    }
    if (GuErrObj* last = GuGetLastError()) {
        int code = 0;
        last->GetErrorCode(code);
        const GWCHAR* message = last->GetErrorMessage();
        GuString line;
        line.Format(u"Error is %d, \n%s\n", code, message && *message ? message : u"No error message");
        duvuro::os::ConsoleWrite(duvuro::os::Stream::Out, line, size_t(line.GetLength()));
        doc->Release();
        return nullptr;
    }
    return doc;
}
