// Helpers of the simple XML tree tests: a tree written as one line of text.
#ifndef DUVURO_TESTS_TEST_XMLTREE_H
#define DUVURO_TESTS_TEST_XMLTREE_H

#include <string>

#include "duvuro/guxmltree.h"
#include "duvuro/test_xml.h"

namespace treetest {

// name[a=1,b=2]="value"(child,child); comments as !text, DOCTYPE as #text.
inline std::string Shape(GuXMLTree* node)
{
    std::string out = node->IsComment() ? "!" : node->IsDocType() ? "#" : "";
    out += xmltest::U8(node->GetName());
    GuString value;
    node->GetValue(value);
    std::string attributes;
    for (const GWCHAR* probe : {u"a", u"b", u"c", u"k", u"n", u"id", u"type"}) {
        GuString v;
        if (node->GetAttribute(probe, v))
            attributes += (attributes.empty() ? "" : ",") + xmltest::U8(probe) + "=" + xmltest::U8(v);
    }
    if (!attributes.empty())
        out += "[" + attributes + "]";
    if (!value.IsEmpty())
        out += "=\"" + xmltest::U8(value) + "\"";
    GuArrayTempl<GuXMLTree*> children = node->GetChildren();
    if (!children.IsEmpty()) {
        out += "(";
        for (size_t i = 0; i < children.GetCount(); ++i)
            out += (i ? "," : "") + Shape(children[i]);
        out += ")";
    }
    return out;
}

} // namespace treetest

#endif
