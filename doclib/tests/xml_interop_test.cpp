// Writes documents for the Linux-side check with Python's XML parser: each
// <name>.xml (as the container stores it: UTF-16LE, no byte-order mark)
// comes with <name>.json, the tree as this program holds it.
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>

using xmltest::Pairs;

namespace
{
// A JSON string of ANSI text, non-ASCII characters as \u escapes.
std::string Json(LPCSTR ansi)
{
    std::string out = "\"";
    // A length of -1 makes n count the terminating NUL as well; a failed conversion gives 0.
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, NULL, 0);
    // The vector has at least one element, so data() is usable even when n is 0; the loop below
    // then adds nothing and the result is an empty JSON string.
    std::vector<WCHAR> wide(n > 0 ? n : 1);
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), n);
    for (int i = 0; i + 1 < n; i++)
    {
        WCHAR c = wide[i];
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char)c;
        }
        else if (c >= 0x20 && c < 0x7F)
            out += (char)c;
        else
        {
            char escape[8];
            sprintf(escape, "\\u%04x", (unsigned)c);
            out += escape;
        }
    }
    return out + "\"";
}

// {"tag": .., "attributes": [[name, value], ..] in map order, "text": ..,
//  "children": [..]}
std::string Describe(CQuireXMLNode* pNode)
{
    std::string out = "{\"tag\": " + Json(pNode->GetTag()) + ", \"attributes\": [";
    bool first = true;
    // An element read back without attributes has a null map, so Pairs is handed NULL here as well
    // as real maps.
    for (auto& pair : Pairs(pNode->GetAttrs()))
    {
        out += first ? "" : ", ";
        out += "[" + Json(pair.first.c_str()) + ", " + Json(pair.second.c_str()) + "]";
        first = false;
    }
    out += "], \"text\": " + Json(pNode->GetContent()) + ", \"children\": [";
    first = true;
    for (CQuireXMLNode* pChild = pNode->GetHead(); pChild != NULL; pChild = pNode->GetNext(pChild))
    {
        out += first ? "" : ", ";
        out += Describe(pChild);
        first = false;
    }
    return out + "]}";
}

CQuireXMLNode* Add(CQuireXMLNode* pParent, LPCSTR tag, LPCSTR text = NULL)
{
    // The parent argument is what places the node in the tree, so callers may drop the returned
    // pointer.
    return new CQuireXMLNode(tag, text, pParent);
}

void BuildHub(CQuireXMLRoot& root)
{
    root.GetAttrs()->SetAttr("encoding", "UTF-16");
    root.GetAttrs()->SetAttr("DTDName", "TESSARY");
    root.GetAttrs()->SetAttr("DTDURL", "tessary.dtd");
    CQuireXMLNode* pDoc = root.GetDocument();
    pDoc->SetAttr("VERSION", 3);
    // The literal is split before the e because a \x escape takes in all hex digits that follow,
    // and e is one. K\xF6ln needs no split, as l is not a hex digit.
    pDoc->SetAttr("TITLE", "Gr\xFC\xDF" "e aus K\xF6ln");
    pDoc->SetAttr("QUOTE", "say \"cheese\"");
    // Whichever quote delimits this value in the file, the same character also occurs inside it
    // and has to be escaped.
    pDoc->SetAttr("BOTH", "it's \"both\" & more");
    CQuireXMLNode* pAdaptor = Add(pDoc, "MEDIAADAPTOR", "CPageAdaptor");
    CQuireXMLNode* pOptions = Add(pAdaptor, "OPTIONS");
    Add(pOptions, "NAME", "PAGE");
    Add(pOptions, "VALUE", "2");
    for (int i = 1; i <= 2; i++)
        Add(pDoc, "PAGE")->SetAttr("ID", i);
    Add(pDoc, "SUMMARY", "Tom & Jerry <tm> \"q\" 's' \xA9 2026");
}

void BuildPage(CQuireXMLRoot& root)
{
    CQuireXMLNode* pDoc = root.GetDocument();
    CQuireXMLNode* pPage = Add(pDoc, "PAGE");
    // The name lengths give the numbers: X and Y 100, WIDTH 500, HEIGHT 600, DPI 300.
    for (LPCSTR name : {"X", "Y", "WIDTH", "HEIGHT", "DPI"})
        pPage->SetAttr(name, (int)strlen(name) * 100);
    CQuireXMLNode* pLine = Add(pPage, "LINE", "line text");
    Add(pLine, "WORD", "na\xEFve")->SetAttr("CONF", -1);
    Add(pLine, "WORD", "&<>");
    Add(pLine, "EMPTY");
    // pDeep moves down with each new node, so the 20 LEVEL elements nest and the text set
    // afterwards lands in the innermost one.
    CQuireXMLNode* pDeep = pPage;
    for (int i = 0; i < 20; i++)
        pDeep = Add(pDeep, "LEVEL");
    pDeep->SetContent("bottom");
}

void WriteDocument(const char* name, void (*build)(CQuireXMLRoot&), LPCSTR tag)
{
    CQuireXMLRoot root(tag);
    build(root);
    CString path;
    path.Format("%s.xml", name);
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        root.Save(&file, TRUE);
        file.Close();
    }
    // The line end belongs to the compared string too, so the check at the end has to append it
    // again.
    std::string json = Describe(root.GetDocument()) + "\n";
    path.Format("%s.json", name);
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write(json.data(), (UINT)json.size());
    file.Close();

    // And our reader gives the same tree back from the file.
    path.Format("%s.xml", name);
    CFile in(path, CFile::modeRead);
    CQuireXMLRoot back;
    // A failed ASSERT leaves this helper but not the test that called it, so the next document is
    // still written.
    ASSERT_EQ(0, back.Load(&in)) << name;
    EXPECT_EQ(json, Describe(back.GetDocument()) + "\n") << name;
}
} // namespace

TEST(XmlInterop, WriteDocumentsForThePythonCheck)
{
    WriteDocument("hub", BuildHub, "TESSARY");
    WriteDocument("page", BuildPage, "NETLEAF");
}
