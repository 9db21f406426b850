// GuXMLTree: the XML text writer and its tolerant reader, files, and the
// one-line-per-node text form.
#include <cstring>
#include <new>

#include "duvuro/guarray.h"
#include "duvuro/guasciifile.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gumemfile.h"
#include "duvuro/guxmltree.h"

namespace {

const GWCHAR kDeclaration[] = u"<?xml version=\"1.0\"?>\n";

struct Entity {
    GWCHAR ch;
    const GWCHAR* text;
    int length;
};
// What EncodeString writes for each character it escapes and DecodeString
// reads back; "\n" and "\t" are the forms of line feed and tab.
const Entity kEntities[] = {
    {u'&', u"&amp;", 5}, {u'"', u"&quot;", 6}, {u'<', u"&lt;", 4}, {u'>', u"&gt;", 4}, {u'\\', u"&#92;", 5},
};

bool Blank(GWCHAR c) { return c == u' ' || c == u'\t'; }

// The n units at p; GuString's own constructor reads a length of 0 as "up
// to the terminator".
GuString Units(const GWCHAR* p, ptrdiff_t n) { return n > 0 ? GuString(p, int(n)) : GuString(); }
GuString Sub(const GuString& s, int i, int n) { return n > 0 ? s.Mid(i, size_t(n)) : GuString(); }

const GWCHAR* FindUnit(const GWCHAR* p, const GWCHAR* end, GWCHAR ch)
{
    for (; p < end; ++p)
        if (*p == ch)
            return p;
    return nullptr;
}

void AppendUnits(GuString& out, const GWCHAR* p, size_t n)
{
    if (n)
        out.Append(p, n);
}

void AppendRepeated(GuString& out, GWCHAR ch, int n)
{
    for (int i = 0; i < n; ++i)
        out += ch;
}

// A stretch of the text being read.
struct Range {
    const GWCHAR* p;
    const GWCHAR* e;
    bool Empty() const { return p >= e; }
};

// The words of a tag: runs between blanks, a double-quoted stretch kept
// whole with its quotes. Ranges into the text: reading a tag makes no
// string until a name or value is kept.
void TagWords(const GWCHAR* p, const GWCHAR* end, GuArrayTempl<Range>& words)
{
    words.RemoveAll();
    while (p < end) {
        while (p < end && Blank(*p))
            ++p;
        if (p == end)
            break;
        const GWCHAR* start = p;
        bool quoted = false;
        for (; p < end && (quoted || !Blank(*p)); ++p)
            if (*p == u'"')
                quoted = !quoted;
        words.Add(Range{start, p});
    }
}

// The parts of an attribute word between equals signs outside quotes,
// empty parts dropped: the first two, and their number (counting stops
// at three).
int AttributeParts(Range word, Range& name, Range& value)
{
    int parts = 0;
    bool quoted = false;
    const GWCHAR* start = word.p;
    for (const GWCHAR* q = word.p; parts < 3; ++q) {
        if (q < word.e && *q == u'"')
            quoted = !quoted;
        if (q == word.e || (*q == u'=' && !quoted)) {
            if (q > start) {
                if (parts == 0)
                    name = Range{start, q};
                else if (parts == 1)
                    value = Range{start, q};
                ++parts;
            }
            if (q == word.e)
                break;
            start = q + 1;
        }
    }
    return parts;
}

// The range without its double quotes, as a string.
GuString Unquoted(Range r)
{
    GuString out;
    const GWCHAR* run = r.p;
    for (const GWCHAR* q = r.p;; ++q)
        if (q == r.e || *q == u'"') {
            AppendUnits(out, run, size_t(q - run));
            if (q == r.e)
                break;
            run = q + 1;
        }
    return out;
}

// Decoded only when something in it may be an escape.
GuString Decoded(GuString text)
{
    const GWCHAR* p = text;
    const GWCHAR* e = p + text.GetLength();
    if (FindUnit(p, e, u'\\') || FindUnit(p, e, u'&'))
        return GuXMLTree::DecodeString(text);
    return text;
}

// Trims blanks (the "C" white space) at both ends of [p, end).
void TrimRange(const GWCHAR*& p, const GWCHAR*& end)
{
    auto white = [](GWCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (p < end && white(*p))
        ++p;
    while (end > p && white(end[-1]))
        --end;
}

bool StartsWith(const GWCHAR* p, const GWCHAR* end, const GWCHAR* text)
{
    for (; *text; ++p, ++text)
        if (p >= end || *p != *text)
            return false;
    return true;
}

// Appends text as EncodeString gives it, in runs: no string of its own.
void AppendEncoded(GuString& out, const GuString& text)
{
    const GWCHAR* p = text;
    const int n = text.GetLength();
    int run = 0; // units copied as they stand, waiting to be appended
    for (int i = 0; i < n; ++i) {
        const GWCHAR c = p[i];
        const GWCHAR* escape = nullptr;
        int length = 0;
        if (c == u'\r') {
            escape = u"";
        } else if (c == u'\n') {
            escape = u"\\n", length = 2;
        } else if (c == u'\t') {
            escape = u"\\t", length = 2;
        } else if (c == u'&' || c == u'"' || c == u'<' || c == u'>' || c == u'\\') {
            for (const Entity& e : kEntities)
                if (e.ch == c) {
                    escape = e.text, length = e.length;
                    break;
                }
        }
        if (!escape) {
            ++run;
            continue;
        }
        AppendUnits(out, p + i - run, size_t(run));
        run = 0;
        AppendUnits(out, escape, size_t(length));
    }
    AppendUnits(out, p + n - run, size_t(run));
}

// Whether writing the children puts out anything: only unnamed elements
// without such children do not.
bool ChildrenWrite(const GuArrayTempl<GuXMLTree*>& children)
{
    for (const GuXMLTree* child : children)
        if (!child->IsNamed(u"") || child->GetNodeType() != GuXMLTree::TypeElement ||
            ChildrenWrite(child->GetChildren()))
            return true;
    return false;
}

} // namespace

// ---- text escapes ----------------------------------------------------------------------------------------

GuString GuXMLTree::EncodeString(const GuString& text)
{
    GuString out;
    AppendEncoded(out, text);
    return out;
}

GuString GuXMLTree::DecodeString(const GuString& text)
{
    const GWCHAR* p = text;
    const int n = text.GetLength();
    if (FindUnit(p, p + n, u'\\') == nullptr && FindUnit(p, p + n, u'&') == nullptr)
        return text;
    GuString out;
    int i = 0;
    while (i < n) {
        const GWCHAR c = p[i];
        if (c == u'\\' && i + 1 < n && (p[i + 1] == u'n' || p[i + 1] == u't')) {
            out += p[i + 1] == u'n' ? u'\n' : u'\t';
            i += 2;
            continue;
        }
        if (c == u'&') {
            bool known = false;
            for (const Entity& e : kEntities)
                if (i + e.length <= n && std::memcmp(p + i, e.text, size_t(e.length) * sizeof(GWCHAR)) == 0) {
                    out += e.ch;
                    i += e.length;
                    known = true;
                    break;
                }
            if (known)
                continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// ---- writer ---------------------------------------------------------------------------------------------------

void GuXMLTree::DumpAsXML(GuString& out, bool noHeader, bool tabs)
{
    out.Empty();
    if (!noHeader)
        out += kDeclaration;
    WriteNode(out, -1, tabs);
}

void GuXMLTree::DumpNodeAsXML(GuString& out, int depth, bool tabs)
{
    out.Empty();
    WriteNode(out, depth, tabs);
}

// Appends this node's text to out.
void GuXMLTree::WriteNode(GuString& out, int d, bool tabs) const
{
    if (m_nType == TypeComment) {
        AppendRepeated(out, tabs ? u'\t' : u' ', tabs ? d + 1 : 2 * d);
        out += u"<!-- ";
        out += m_strName;
        out += u" -->\n";
        return;
    }
    if (m_nType == TypeDocType) {
        AppendRepeated(out, tabs ? u'\t' : u' ', tabs ? d + 1 : 2 * d);
        out += u"<!DOCTYPE ";
        out += m_strName;
        out += u">\n";
        return;
    }
    if (m_strName.IsEmpty()) {
        for (const GuXMLTree* child : m_children)
            child->WriteNode(out, d + 1, tabs);
        return;
    }
    const size_t attributeCount = m_attributes.GetCount();
    const int indent = tabs ? d + 1 : 2 * d;
    const GWCHAR indentUnit = tabs ? u'\t' : u' ';
    const bool childrenWrite = ChildrenWrite(m_children);
    AppendRepeated(out, indentUnit, indent);
    out += u'<';
    out += m_strName;
    // Attributes: one line each (names aligned) in tab mode with three or
    // more, else on the tag's line.
    if (tabs && attributeCount > 2) {
        int width = 0;
        for (const GuXMLAttribute* a : m_attributes)
            width = a->m_strName.GetLength() > width ? a->m_strName.GetLength() : width;
        ++width;
        for (const GuXMLAttribute* a : m_attributes) {
            out += u'\n';
            AppendRepeated(out, u'\t', d + 2);
            out += a->m_strName;
            AppendRepeated(out, u' ', width - a->m_strName.GetLength());
            out += u"= \"";
            AppendEncoded(out, a->m_strValue);
            out += u'"';
        }
        out += u'\n';
        AppendRepeated(out, u'\t', d + 2);
    } else {
        for (const GuXMLAttribute* a : m_attributes) {
            out += u' ';
            out += a->m_strName;
            out += u"=\"";
            AppendEncoded(out, a->m_strValue);
            out += u'"';
        }
    }
    if (!childrenWrite) {
        if (tabs && m_strValue.IsEmpty()) {
            out += attributeCount > 2 ? u"/>\n" : u" />\n";
            return;
        }
        out += u'>';
        AppendEncoded(out, m_strValue);
    } else {
        out += u">\n";
        // Children are written in place: no subtree's text is built apart
        // and copied into its parent's, so writing is linear in the size.
        for (const GuXMLTree* child : m_children)
            child->WriteNode(out, d + 1, tabs);
        if (!m_strValue.IsEmpty()) {
            AppendRepeated(out, u' ', 2 * d + 4);
            AppendEncoded(out, m_strValue);
            out += u'\n';
        }
        AppendRepeated(out, indentUnit, indent);
    }
    out += u"</";
    out += m_strName;
    out += u">\n";
}

// ---- files ----------------------------------------------------------------------------------------------------

GuErrObj* GuXMLTree::SaveToFile(const GWCHAR* path, bool tabs)
{
    if (!path || !*path)
        return GuSetError(GU_ERR_INVALID_ARGUMENT, u"%s", path ? path : u"");
    GuString text;
    DumpAsXML(text, false, tabs);
    const GuString target(path);
    GuAsciiFile file(target);
    // An existing file stays whole until the new one is complete.
    if (!file.SecurePreWrite(true))
        return GuSetError(GU_ERR_OPEN_FAILED, u"%s", path);
    const bool written = file.WriteLine(static_cast<const GWCHAR*>(text)) >= 0;
    if (!file.SecurePostWrite(target, written))
        return GuErrObj::GetLastErrorObject();
    return nullptr;
}

GuErrObj* GuXMLTree::LoadFromFile(const GWCHAR* path, const GWCHAR* rootPath)
{
    GuString expanded(path ? path : u"");
    expanded.ReplaceEnvironmentVariables(false);
    GuMemFile file(expanded, false, GuMemFile::EncodingNone, true, 1024);
    // Line ends are dropped before parsing anyway: the lines are joined.
    GuString content;
    GuString line;
    while (file.ReadLine(line))
        content += line;
    if (content.IsEmpty())
        return GuSetError(GU_ERR_OPEN_FAILED, u"%s", static_cast<const GWCHAR*>(expanded));
    content.Remove(u'\r');
    ParseFlat(content, rootPath);
    return nullptr;
}

// ---- reader ---------------------------------------------------------------------------------------------------

void GuXMLTree::ParseXML(const GuString& text, const GWCHAR* rootPath)
{
    GuString flat(text);
    flat.Remove(u'\r');
    flat.Remove(u'\n');
    ParseFlat(flat, rootPath);
}

void GuXMLTree::ParseFlat(const GuString& source, const GWCHAR* rootPath)
{
    const GWCHAR* p = source;
    const GWCHAR* end = p + source.GetLength();
    {
        const int decl = source.Find(u"<?xml");
        const int declEnd = decl < 0 ? -1 : source.Find(u"?>");
        if (decl >= 0 && declEnd >= 0)
            p += declEnd + 2;
    }
    GuXMLTree root(u"root", nullptr);
    GuLifoStackTempl<GuXMLTree*> open;
    const GWCHAR* textStart = p;
    GuArrayTempl<Range> words;
    GuString joined; // holds a word made of two
    for (;;) {
        // A "<" in text is no tag's start, whatever quotes the text holds
        // (a lone quote in text would otherwise hide the tags after it);
        // inside a tag, quotes protect a ">" in a value.
        const GWCHAR* lt = FindUnit(p, end, u'<');
        if (!lt)
            break;
        // A comment ends at "-->", whatever it holds: one written without
        // blanks ("<!--x-->"), or around a tag put out of use ("<!-- <a/>
        // -->"), would otherwise become an element, an open one that takes
        // every later element in. A processing instruction is dropped for
        // the same reason. One blank on each side of a comment's text is
        // the writer's and goes.
        if (StartsWith(lt, end, u"<!--") || StartsWith(lt, end, u"<?")) {
            const bool comment = lt[1] == u'!';
            const GWCHAR* close = nullptr;
            for (const GWCHAR* q = lt + (comment ? 4 : 2); q + (comment ? 2 : 1) < end && !close; ++q)
                if (comment ? (q[0] == u'-' && q[1] == u'-' && q[2] == u'>') : (q[0] == u'?' && q[1] == u'>'))
                    close = q;
            if (!close)
                break;
            if (comment) {
                const GWCHAR* from = lt + 4;
                const GWCHAR* to = close;
                if (from < to && *from == u' ')
                    ++from;
                if (to > from && to[-1] == u' ')
                    --to;
                GuXMLTree* parent = open.IsEmpty() ? &root : open.Peek();
                parent->AddChildComment(Units(from, to - from), false);
            }
            p = close + (comment ? 3 : 2);
            textStart = p;
            continue;
        }
        const GWCHAR* gt = nullptr;
        bool quoted = false;
        for (const GWCHAR* q = lt + 1; q < end; ++q) {
            if (*q == u'"')
                quoted = !quoted;
            else if (*q == u'>' && !quoted) {
                gt = q;
                break;
            }
        }
        if (!gt)
            break;
        GuXMLTree* parent = open.IsEmpty() ? &root : open.Peek();
        if (StartsWith(lt, end, u"<!DOCTYPE ")) {
            // The ">" that ends it stands outside any "[...]" stretch.
            const GWCHAR* close = nullptr;
            int nesting = 0;
            for (const GWCHAR* q = lt + 10; q < end; ++q) {
                if (*q == u'[')
                    ++nesting;
                else if (*q == u']' && nesting > 0)
                    --nesting;
                else if (*q == u'>' && nesting == 0) {
                    close = q;
                    break;
                }
            }
            if (close) {
                parent->AddDocType(Units(lt + 10, close - (lt + 10)), false);
                gt = close;
            }
        } else {
            TagWords(lt + 1, gt, words);
            if (words.IsEmpty())
                break;
            if (*words[0].p == u'/') {
                GuXMLTree* closing = open.Peek();
                const GWCHAR* vs = textStart;
                const GWCHAR* ve = lt;
                TrimRange(vs, ve);
                if (closing && ve > vs)
                    closing->m_strValue = Decoded(Units(vs, ve - vs));
                open.Pop();
            } else {
                Range& last = words[words.GetCount() - 1];
                bool emptyElement = false;
                while (!last.Empty() && last.e[-1] == u'/') {
                    --last.e;
                    emptyElement = true;
                }
                GuXMLTree* node = new (std::nothrow) GuXMLTree();
                if (node) {
                    node->m_strName = Units(words[0].p, words[0].e - words[0].p);
                    parent->InsertChild(node, true, false);
                    if (!node->m_pParent) {
                        delete node;
                        node = nullptr;
                    }
                }
                for (size_t w = 1; node && w < words.GetCount(); ++w) {
                    Range name{nullptr, nullptr}, value{nullptr, nullptr};
                    const int parts = AttributeParts(words[w], name, value);
                    if (parts == 2) {
                        node->TakeAttribute(Unquoted(name), Decoded(Unquoted(value)));
                    } else if (w + 1 < words.GetCount()) {
                        // "name = value" written as separate words.
                        GuString both = Units(words[w].p, words[w].e - words[w].p);
                        AppendUnits(both, words[w + 1].p, size_t(words[w + 1].e - words[w + 1].p));
                        joined.Swap(both);
                        const GWCHAR* j = joined;
                        words[w + 1] = Range{j, j + joined.GetLength()};
                    }
                }
                if (node && !emptyElement)
                    open.Push(node);
            }
        }
        p = gt + 1;
        textStart = p;
    }
    GuXMLTree* from = rootPath ? root.GetChild(rootPath, false) : &root;
    if (from) {
        const GuArrayTempl<GuXMLTree*> children(from->m_children);
        from->m_children.SetCapacity(0);
        for (GuXMLTree* child : children) {
            child->m_pParent = nullptr;
            InsertChild(child, true, false);
            if (!child->m_pParent)
                delete child;
        }
    }
}

// ---- line form --------------------------------------------------------------------------------------------------

void GuXMLTree::GetStringFromTree(GuString& out)
{
    out.Empty();
    for (GuXMLTree* child : m_children)
        GetStringFromTree(child, out);
}

void GuXMLTree::GetStringFromTree(GuXMLTree* node, GuString& out)
{
    if (!node)
        return;
    if (node->HasAttributes()) {
        GuString path;
        for (const GuXMLTree* a = node->m_pParent; a && a->m_pParent; a = a->m_pParent) {
            GuString step(a->m_strName);
            step.Replace(u'/', u'_');
            step += u'/';
            path.Insert(0, static_cast<const GWCHAR*>(step));
        }
        path += node->m_strName;
        if (!out.IsEmpty())
            out += u"\r\n";
        out += path;
        out += u' ';
        bool firstAttribute = true;
        for (const GuXMLAttribute* a : node->m_attributes) {
            if (!firstAttribute)
                out += u' ';
            firstAttribute = false;
            out += a->m_strName;
            out += u"=\"";
            out += a->m_strValue;
            out += u'"';
        }
    }
    for (GuXMLTree* child : node->m_children)
        GetStringFromTree(child, out);
}

void GuXMLTree::SetTreeFromString(const GuString& text)
{
    Flush();
    int pos = 0;
    GuString line;
    while (text.ExtractLine(pos, line)) {
        GuObjectArrayTempl<GuString> words;
        if (line.ExtractWords(words, u" ", 0, true) == 0)
            continue;
        GuString path(words[0]);
        const int firstLength = path.GetLength();
        path.Replace(u"//", u"/");
        const int at = line.Find(static_cast<const GWCHAR*>(words[0]));
        GuString rest = line.Mid(at + firstLength);
        rest.Trim();
        GuXMLTree* parent = this;
        GuString name(path);
        const int slash = path.ReverseFind(u'/');
        if (slash > 0) {
            parent = GetLastChild(path.Left(size_t(slash)), true);
            name = path.Mid(slash + 1);
        }
        if (!parent)
            continue;
        GuXMLTree* node = new (std::nothrow) GuXMLTree(name, nullptr);
        if (!node)
            continue;
        if (!RoomForOne(parent->m_children) || parent->m_children.Add(node) < 0) {
            delete node;
            continue;
        }
        node->m_pParent = parent;
        int i = 0;
        for (;;) {
            const int eq = rest.Find(u'=', i);
            if (eq < 0)
                break;
            const int close = rest.Find(u'"', eq + 2);
            if (close < 0)
                break;
            GuString attrName = Sub(rest, i, eq - i);
            attrName.Trim();
            node->SetAttribute(attrName, Sub(rest, eq + 2, close - eq - 2));
            i = close + 1;
        }
    }
}
