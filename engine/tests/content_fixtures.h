// Stored documents for the tests of the engine's content: page XML written
// by hand, documents made of it through the document library (hub, pages,
// page images, line-art streams), documents made by the sample maker, and a
// canonical text form of XML trees to compare what was read with what was
// written.
#pragma once

#include <gtest/gtest.h>

#include <Bezier.h>
#include <CompressFile.h>
#include <DIB.h>
#include <Quire.h>
#include <QuireXML.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace content
{
// ---------------------------------------------------------------------------
// XML from text and back

// UTF-16LE bytes of an ANSI text, as the container stores XML.
inline std::string Utf16(const std::string& ansi)
{
    std::string out;
    if (ansi.empty())
        return out;
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), NULL, 0);
    std::vector<WCHAR> wide(n);
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), wide.data(), n);
    for (WCHAR c : wide)
    {
        out += (char)(c & 0xFF);
        out += (char)(c >> 8);
    }
    return out;
}

// A document read from XML text; NULL when the reader refuses it.
inline CQuireXMLRoot* ParseXML(const std::string& text)
{
    std::string bytes =
        Utf16(text.compare(0, 5, "<?xml") == 0 ? text : "<?xml version=\"1.0\"?>\n" + text);
    CMemFile file(1024);
    file.Write(bytes.data(), (UINT)bytes.size());
    file.SeekToBegin();
    CQuireXMLRoot* pRoot = new CQuireXMLRoot();
    if (pRoot->Load(&file) != QXML_OK)
    {
        delete pRoot;
        return NULL;
    }
    return pRoot;
}

inline std::string Trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return std::string((LPCSTR)text);
}

// One element without its children as text: tag, attributes in name order
// and the trimmed content.
inline std::string CanonicalHead(const CQuireXMLNode* pNode)
{
    std::string out = "<" + std::string((LPCSTR)pNode->GetTag());
    std::vector<std::string> attrs;
    if (pNode->GetAttrs() != NULL)
    {
        POSITION pos = pNode->GetAttrs()->GetStartPosition();
        while (pos != NULL)
        {
            LPCSTR name = NULL;
            CString value;
            pNode->GetAttrs()->GetNextAssoc(pos, name, value);
            attrs.push_back(std::string(name) + "=\"" + (LPCSTR)value + "\"");
        }
    }
    std::sort(attrs.begin(), attrs.end());
    for (const std::string& a : attrs)
        out += " " + a;
    return out + ">" + Trimmed(pNode->GetContent());
}

// One element and its subtree as text: the head, then the children in
// order.  Two trees are the same document when their forms are equal.
inline std::string Canonical(const CQuireXMLNode* pNode)
{
    std::string out = CanonicalHead(pNode);
    CQuireXMLNode* pNonConst = const_cast<CQuireXMLNode*>(pNode);
    CListQuireXMLNode* pChildren = pNonConst->GetChildren();
    for (POSITION pos = pChildren->GetHeadPosition(); pos != NULL;)
        out += Canonical(pChildren->GetNext(pos));
    return out + "</>";
}

// The first element of that tag below pNode (depth first), NULL if none.
inline CQuireXMLNode* Find(CQuireXMLNode* pNode, const char* tag)
{
    CListQuireXMLNode* pChildren = pNode->GetChildren();
    for (POSITION pos = pChildren->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* pChild = pChildren->GetNext(pos);
        if (pChild->GetTag() == tag)
            return pChild;
        if (CQuireXMLNode* pFound = Find(pChild, tag))
            return pFound;
    }
    return NULL;
}

// Every element of that tag below pNode, in document order.
inline void FindAll(CQuireXMLNode* pNode, const char* tag, std::vector<CQuireXMLNode*>& out)
{
    CListQuireXMLNode* pChildren = pNode->GetChildren();
    for (POSITION pos = pChildren->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* pChild = pChildren->GetNext(pos);
        if (pChild->GetTag() == tag)
            out.push_back(pChild);
        FindAll(pChild, tag, out);
    }
}

// The font identifier and style (b bold, i italic) that covers each word of
// a page, in document order ("" for a word no span covers), from its
// SPANFONT elements as the document library's readers see them.
inline std::vector<std::string> WordStyles(CQuireXMLRoot* pTree)
{
    CQuireXMLNode* pPage = Find(pTree->GetDocument(), "PAGE");
    std::vector<CQuireXMLNode*> words;
    FindAll(pPage, "WORD", words);
    std::vector<std::string> styles(words.size());
    for (CQuireXMLNode* pSpan = pPage->GetHead(); pSpan != NULL; pSpan = pPage->GetNext(pSpan))
    {
        if (pSpan->GetTag() != "SPANFONT")
            continue;
        CQuireXMLNode* pStart = pSpan->GetHead();
        CQuireXMLNode* pEnd = pStart != NULL ? pSpan->GetNext(pStart) : NULL;
        if (pEnd == NULL)
            continue;
        CQuireXMLNode* pFirst = pTree->FindFromXPath(Trimmed(pStart->GetContent()).c_str());
        CQuireXMLNode* pLast = pTree->FindFromXPath(Trimmed(pEnd->GetContent()).c_str());
        CString id, bold, italic;
        pSpan->GetAttr("ID", id);
        std::string style = std::string((LPCSTR)id) + (pSpan->GetAttr("BOLD", bold) ? "b" : "") +
                            (pSpan->GetAttr("ITALIC", italic) ? "i" : "");
        bool in = false;
        for (size_t i = 0; i < words.size(); i++)
        {
            if (words[i] == pFirst)
                in = true;
            if (in)
                styles[i] = style;
            if (words[i] == pLast)
                in = false;
        }
    }
    return styles;
}

// The same by word (the words of the page being different).
inline std::map<std::string, std::string> WordFonts(CQuireXMLRoot* pTree)
{
    std::map<std::string, std::string> fonts;
    CQuireXMLNode* pPage = Find(pTree->GetDocument(), "PAGE");
    std::vector<CQuireXMLNode*> words;
    FindAll(pPage, "WORD", words);
    std::vector<std::string> styles = WordStyles(pTree);
    for (size_t i = 0; i < words.size(); i++)
        fonts[Trimmed(words[i]->GetContent())] = styles[i];
    return fonts;
}

// ---------------------------------------------------------------------------
// Pages by hand

// A page of every element kind the page XML knows, plus content that no
// class understands: a font table of two faces; a text division (type as
// the attribute TYPE) with a paragraph of two lines; a second division whose
// type is written in the older form (attribute named after the element); a
// picture region; the page-bitmap and line-art adaptors; a table and an
// unknown behaviour kept verbatim; font spans; a highlight, a hyperlink and
// two metadata spans.
inline std::string FullPage(const char* lineArtStream = "LineArt0.zip")
{
    return std::string(
        "<NETLEAF>"
        "<FONTTABLE LANG=\"1033\">"
        "<FONTDEF><FONT_ID>0</FONT_ID><FONT_LANGUAGE>1033</FONT_LANGUAGE><FONT_FAMILY>2</FONT_FAMILY>"
        "<FONT_CHARSET>0</FONT_CHARSET><FONT_PITCH>2</FONT_PITCH><FONT_NAME>Arial</FONT_NAME></FONTDEF>"
        "<FONTDEF><FONT_ID>1</FONT_ID><FONT_LANGUAGE>1033</FONT_LANGUAGE><FONT_FAMILY>1</FONT_FAMILY>"
        "<FONT_CHARSET>0</FONT_CHARSET><FONT_PITCH>2</FONT_PITCH><FONT_NAME>Times New Roman</FONT_NAME></FONTDEF>"
        "</FONTTABLE>"
        "<PAGE SOURCE=\"scanner\"><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
        "<DIV TYPE=\"3101\"><RECT X=\"1440\" Y=\"1440\" WIDTH=\"9360\" HEIGHT=\"2880\"/>"
        "<P ALIGN=\"ql\"><RECT X=\"0\" Y=\"0\" WIDTH=\"9360\" HEIGHT=\"1440\"/>"
        "<LINE><RECT X=\"0\" Y=\"0\" WIDTH=\"9360\" HEIGHT=\"360\"/>"
        "<WORD>Quarterly<RECT X=\"0\" Y=\"0\" WIDTH=\"1440\" HEIGHT=\"360\"/></WORD>"
        "<WORD>ledger<RECT X=\"1600\" Y=\"0\" WIDTH=\"1000\" HEIGHT=\"360\"/></WORD>"
        "<WORD>review<RECT X=\"2800\" Y=\"0\" WIDTH=\"1100\" HEIGHT=\"360\"/></WORD>"
        "</LINE>"
        "<LINE><RECT X=\"0\" Y=\"500\" WIDTH=\"9360\" HEIGHT=\"360\"/>"
        "<WORD>signed<RECT X=\"0\" Y=\"0\" WIDTH=\"1000\" HEIGHT=\"360\"/></WORD>"
        "<WORD>copies<RECT X=\"1200\" Y=\"0\" WIDTH=\"1000\" HEIGHT=\"360\"/></WORD>"
        "</LINE>"
        "</P>"
        "</DIV>"
        "<DIV DIV=\"3101\"><RECT X=\"1440\" Y=\"9000\" WIDTH=\"9360\" HEIGHT=\"720\"/>"
        "<P><RECT X=\"0\" Y=\"0\" WIDTH=\"9360\" HEIGHT=\"720\"/>"
        "<LINE><RECT X=\"0\" Y=\"0\" WIDTH=\"9360\" HEIGHT=\"360\"/>"
        "<WORD>caption<RECT X=\"0\" Y=\"0\" WIDTH=\"1200\" HEIGHT=\"360\"/></WORD>"
        "</LINE></P></DIV>"
        "<IMG IMG=\"3104\"><RECT X=\"2000\" Y=\"5000\" WIDTH=\"4000\" HEIGHT=\"3000\"/></IMG>"
        "<MEDIAADAPTOR TYPE=\"3104\">CMediaAdaptorDIB<RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
        "</MEDIAADAPTOR>"
        "<MEDIAADAPTOR>CMediaAdaptorLineArt<RECT X=\"7000\" Y=\"11000\" WIDTH=\"2880\" HEIGHT=\"1440\"/>"
        "<OPTIONS><NAME>STREAM</NAME><VALUE>") + lineArtStream + "</VALUE></OPTIONS>"
        "</MEDIAADAPTOR>"
        "<TABLE ROWS=\"1\"><ROW><CELL>kept as it was</CELL></ROW></TABLE>"
        "<SPANFONT ID=\"1\" SIZE=\"11\" BOLD=\"0\">"
        "<MARK OFFSET=\"0\" TYPE=\"START\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[0]</MARK>"
        "<MARK OFFSET=\"6\" TYPE=\"END\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[1]/WORD[1]</MARK>"
        "</SPANFONT>"
        "<SPANFONT ID=\"0\" SIZE=\"9\" ITALIC=\"1\">"
        "<MARK OFFSET=\"0\">/NETLEAF/PAGE[0]/DIV[1]/P[0]/LINE[0]/WORD[0]</MARK>"
        "<MARK OFFSET=\"7\">/NETLEAF/PAGE[0]/DIV[1]/P[0]/LINE[0]/WORD[0]</MARK>"
        "</SPANFONT>"
        "<BEHAVIOR>CSpanHighlight"
        "<MARK OFFSET=\"0\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[1]</MARK>"
        "<MARK OFFSET=\"6\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[1]</MARK>"
        "<OPTIONS><NAME>BKCOLOR</NAME><VALUE>65535</VALUE></OPTIONS></BEHAVIOR>"
        "<BEHAVIOR>CSpanHyperlink"
        "<MARK OFFSET=\"0\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[1]/WORD[0]</MARK>"
        "<MARK OFFSET=\"6\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[1]/WORD[0]</MARK>"
        "<OPTIONS><NAME>URL</NAME><VALUE>https://example.org/ledger</VALUE>"
        "<NAME>FGCOLOR</NAME><VALUE>16711680</VALUE></OPTIONS></BEHAVIOR>"
        "<BEHAVIOR>CSpanMetaData"
        "<MARK OFFSET=\"0\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[2]</MARK>"
        "<MARK OFFSET=\"6\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[2]</MARK>"
        "<OPTIONS><NAME>LINKED</NAME><VALUE>1</VALUE><NAME>NAME</NAME><VALUE>Subject</VALUE>"
        "</OPTIONS></BEHAVIOR>"
        "<BEHAVIOR>CNoSuchAnnotation<RECT X=\"100\" Y=\"200\" WIDTH=\"300\" HEIGHT=\"400\"/>"
        "<OPTIONS><NAME>TEXT</NAME><VALUE>from elsewhere</VALUE></OPTIONS></BEHAVIOR>"
        "</PAGE>"
        "</NETLEAF>";
}

// A small page: one line of the given words (each 1000 units wide, 200
// apart) under a division, with no spans.
inline std::string WordsPage(const std::vector<std::string>& words)
{
    std::string xml =
        "<NETLEAF><PAGE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
        "<DIV TYPE=\"3101\"><RECT X=\"1440\" Y=\"1440\" WIDTH=\"9360\" HEIGHT=\"720\"/>"
        "<P><RECT X=\"0\" Y=\"0\" WIDTH=\"9360\" HEIGHT=\"720\"/>"
        "<LINE><RECT X=\"0\" Y=\"0\" WIDTH=\"9360\" HEIGHT=\"360\"/>";
    for (size_t i = 0; i < words.size(); i++)
        xml += "<WORD>" + words[i] + "<RECT X=\"" + std::to_string(i * 1200) +
               "\" Y=\"0\" WIDTH=\"1000\" HEIGHT=\"360\"/></WORD>";
    return xml + "</LINE></P></DIV></PAGE></NETLEAF>";
}

// ---------------------------------------------------------------------------
// Documents through the document library

// A 24-bit page image of w x h pixels at dpi: white paper with a dark bar
// across the top left quarter and a grey square in the middle.
inline CDIB* PageImage(int w, int h, int dpi)
{
    CDIB* pDIB = new CDIB(w, h, 24);
    pDIB->SetXRes(dpi);
    pDIB->SetYRes(dpi);
    for (int y = 0; y < h; y++)
    {
        BYTE* line = (BYTE*)pDIB->GetLine(h - 1 - y);   // rows are stored bottom-up
        for (int x = 0; x < w; x++)
        {
            BYTE v = 255;
            if (x < w / 2 && y < h / 8)
                v = 20;
            else if (x > w / 3 && x < 2 * w / 3 && y > h / 3 && y < 2 * h / 3)
                v = 128;
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
        }
    }
    return pDIB;
}

// Strokes of line art: each one Bezier segment with the given colour.
inline CBezier* Stroke(DWORD colour, std::vector<POINT> points)
{
    CBezier* pStroke = new CBezier();
    pStroke->SetAttribute(colour);
    pStroke->SetPoints(points.data(), (int)points.size());
    return pStroke;
}

inline void DeleteStrokes(CListBezier& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

// The stroke list's archive form, as the line-art adaptor stores it.
inline std::string ArchiveOf(CListBezier& list)
{
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store, 4096);
        list.Serialize(ar);
        ar.Close();
    }
    std::string out(file.GetLength(), '\0');
    file.SeekToBegin();
    if (!out.empty())
        file.Read(&out[0], (UINT)out.size());
    return out;
}

// Writes bytes as a page stream, gzip-compressed as line art is stored.
inline bool WriteCompressedStream(CQuire& q, int page, const char* name, const std::string& bytes)
{
    IStream* pStream = q.GetPageStream(page, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, name);
    if (pStream == NULL)
        return false;
    {
        CCompressFile z(pStream, CCompressFile::ModeWrite, 9);
        if (!bytes.empty())
            z.Write(bytes.data(), (UINT)bytes.size());
        z.Detach();
    }
    pStream->Commit(STGC_DEFAULT);
    pStream->Release();
    return true;
}

// A page stream's bytes, inflated; empty when there is none.
inline std::string ReadCompressedStream(CQuire& q, int page, const char* name)
{
    std::string out;
    IStream* pStream = q.GetPageStream(page, STGM_SHARE_EXCLUSIVE | STGM_READ, name);
    if (pStream == NULL)
        return out;
    {
        CCompressFile z(pStream, CCompressFile::ModeRead, 0);
        char buffer[4096];
        UINT n;
        while ((n = z.Read(buffer, sizeof(buffer))) > 0)
            out.append(buffer, n);
    }
    pStream->Release();
    return out;
}

// The names of a page's streams.
inline std::vector<std::string> PageStreams(CQuire& q, int page)
{
    std::vector<std::string> names;
    CString storage;
    storage.Format("PAGE%04d", page);
    WCHAR wide[64];
    MultiByteToWideChar(CP_ACP, 0, storage, -1, wide, 64);
    IStorage* pPage = NULL;
    if (q.GetRootStorage() == NULL ||
        FAILED(q.GetRootStorage()->OpenStorage(wide, NULL, STGM_SHARE_EXCLUSIVE | STGM_READ,
                                               NULL, 0, &pPage)))
        return names;
    IEnumSTATSTG* pEnum = NULL;
    if (SUCCEEDED(pPage->EnumElements(0, NULL, 0, &pEnum)))
    {
        STATSTG stat;
        while (pEnum->Next(1, &stat, NULL) == S_OK)
        {
            char name[128];
            WideCharToMultiByte(CP_ACP, 0, stat.pwcsName, -1, name, sizeof(name), NULL, NULL);
            if (stat.type == STGTY_STREAM)
                names.push_back(name);
            CoTaskMemFree(stat.pwcsName);
        }
        pEnum->Release();
    }
    pPage->Release();
    std::sort(names.begin(), names.end());
    return names;
}

// One page of a document to write: its XML, an optional page image (kept
// by the caller) and compressed page streams.
struct PageSpec
{
    std::string xml;
    CDIB* pImage = NULL;
    std::vector<std::pair<std::string, std::string>> streams;
};

// Creates a document at path (NULL: a temporary one) with a hub of one page
// adaptor record per page; the document stays open in q.
inline void WriteDocument(CQuire& q, const char* path, const std::vector<PageSpec>& pages)
{
    ASSERT_EQ(0u, q.Create(path));
    CQuireXMLRoot hub("TESSARY");
    for (size_t i = 0; i < pages.size(); i++)
    {
        int page = (int)i + 1;
        ASSERT_NE(nullptr, q.InsertPage(page, STGM_READWRITE));
        CQuireXMLRoot* pTree = ParseXML(pages[i].xml);
        ASSERT_NE(nullptr, pTree) << pages[i].xml;
        ASSERT_EQ(0u, q.SavePage(page, pTree));
        delete pTree;
        if (pages[i].pImage != NULL)
        {
            ASSERT_EQ(0u, q.SaveDIB(page, pages[i].pImage));
        }
        for (const auto& stream : pages[i].streams)
            ASSERT_TRUE(WriteCompressedStream(q, page, stream.first.c_str(), stream.second));
        CQuireXMLNode* pRecord =
            new CQuireXMLNode("MEDIAADAPTOR", "CMediaAdaptorNLM", hub.GetDocument());
        CQuireXMLNode* pOptions = new CQuireXMLNode("OPTIONS", NULL, pRecord);
        new CQuireXMLNode("NAME", "PAGE", pOptions);
        new CQuireXMLNode("VALUE", std::to_string(page).c_str(), pOptions);
    }
    ASSERT_EQ(0u, q.SaveHub(&hub));
}

// ---------------------------------------------------------------------------
// Documents made by the sample maker

// Runs the sample maker beside this build's tools (build/tools, next to the
// tests' folder) to make a document at path; false when it is not there or
// fails.
inline bool MakeSample(const std::string& path, int pages, int seed)
{
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    std::string tool(exe);
    size_t slash = tool.find_last_of("\\/");
    tool = tool.substr(0, slash);                    // build\tests\...
    size_t up = tool.find_last_of("\\/");
    tool = tool.substr(0, up) + "\\tools\\makesample.exe";
    std::string command = "\"" + tool + "\" \"" + path + "\" " + std::to_string(pages) + " " +
                          std::to_string(seed);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(tool.c_str(), line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0;
}
}
