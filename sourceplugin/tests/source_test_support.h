// Shared helpers of the source plug-in's tests: documents built through the
// flat interface or from page XML, the library's own page bitmaps, and what
// the engine is expected to receive.
#pragma once

#include <DIB.h>
#include <Quire.h>
#include <QuireFlat.h>
#include <QuireSource.h>
#include <gtest/gtest.h>

#include "../../doclib/tests/xml_test_support.h"

#include <string>
#include <vector>

namespace srctest
{
const std::string kXmlDecl = "<?xml version=\"1.0\"?>\n";

inline void Remove(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

// A page bitmap whose pixels depend on their place and the seed; a grey
// one has equal channels.
inline CDIB* PageBitmap(int w, int h, int dpi, int seed, bool grey)
{
    CDIB* dib = new CDIB(w, h, 24);
    dib->SetXRes(dpi);
    dib->SetYRes(dpi);
    for (int y = 0; y < h; y++)
    {
        BYTE* line = (BYTE*)dib->GetLine(y);
        for (int x = 0; x < w; x++)
        {
            BYTE v = (BYTE)(40 + (x * 3 + y * 5 + seed * 17) % 200);
            line[3 * x] = v;
            line[3 * x + 1] = grey ? v : (BYTE)(255 - v);
            line[3 * x + 2] = grey ? v : (BYTE)((x * 7 + seed) & 0xFF);
        }
    }
    return dib;
}

inline void WriteBitmapFile(const std::string& path, CDIB* dib)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    ASSERT_TRUE(dib->SaveImage(file));
    file.Close();
}

struct Word
{
    std::string text;
    RECT box;            // twips on the page
    int font;            // index into the document's styles below
};

struct Style
{
    const char* face;
    int points, weight;
    bool italic, underline;
};

const Style kStyles[] = {
    { "Arial", 14, 701, false, false },
    { "Times New Roman", 10, 400, false, false },
    { "Courier New", 8, 400, true, true },
};

struct PageSpec
{
    int width, height;   // pixels at 150 dpi
    bool grey;
    bool image;          // stored with a page image
    std::vector<std::vector<Word>> lines;   // one paragraph per two lines
};

inline LOGFONTA FontRecord(const Style& s)
{
    LOGFONTA f;
    memset(&f, 0, sizeof(f));
    f.lfHeight = s.points;
    f.lfWeight = s.weight;
    f.lfItalic = s.italic;
    f.lfUnderline = s.underline;
    f.lfPitchAndFamily = (BYTE)(VARIABLE_PITCH | FF_ROMAN);
    lstrcpynA(f.lfFaceName, s.face, LF_FACESIZE);
    return f;
}

inline RECT Union(const std::vector<Word>& words)
{
    RECT r = words[0].box;
    for (const Word& w : words)
        UnionRect(&r, &r, &w.box);
    return r;
}

// A page of lines of words, word i of line l at a place that depends on
// both, in the style the line names.
inline std::vector<std::vector<Word>> SomeLines(int lines, int words, int firstStyle)
{
    static const char* const vocabulary[] = { "ledger", "r\xE9sum\xE9", "notes", "Ab",
                                              "\x80uro", "filing", "x" };
    std::vector<std::vector<Word>> out;
    for (int l = 0; l < lines; l++)
    {
        std::vector<Word> line;
        for (int i = 0; i < words; i++)
        {
            Word w;
            w.text = vocabulary[(l * words + i) % 7];
            int left = 200 + i * 700 + l * 13, top = 300 + l * 400;
            SetRect(&w.box, left, top, left + 500 + (i % 3) * 37, top + 250 + l % 2);
            w.font = (firstStyle + l) % 3;
            line.push_back(w);
        }
        out.push_back(line);
    }
    return out;
}

// Builds the document through the flat interface: per page the image (when
// asked), a picture region and paragraphs of two lines each.
inline void BuildDocument(const std::string& path, const std::vector<PageSpec>& pages)
{
    Remove(path);
    std::string bmp = path + ".bmp";
    ASSERT_EQ(0u, Create(path.c_str()));
    ASSERT_EQ(0u, BeginQuireDoc());
    for (size_t p = 0; p < pages.size(); p++)
    {
        const PageSpec& want = pages[p];
        RECT page = { 0, 0, want.width * 1440 / 150, want.height * 1440 / 150 };
        ASSERT_EQ(0u, BeginQuirePage((int)p + 1, &page));
        if (want.image)
        {
            CDIB* dib = PageBitmap(want.width, want.height, 150, (int)p, want.grey);
            WriteBitmapFile(bmp, dib);
            delete dib;
            ASSERT_EQ(0u, PageDIB(bmp.c_str()));
        }
        RECT picture = { 1440, 2880, 2880, 3600 };
        ASSERT_EQ(0u, RegionImage(&picture, 0));
        for (size_t l = 0; l < want.lines.size(); l++)
        {
            if (l % 2 == 0)
            {
                std::vector<Word> both = want.lines[l];
                if (l + 1 < want.lines.size())
                    both.insert(both.end(), want.lines[l + 1].begin(), want.lines[l + 1].end());
                RECT pr = Union(both);
                ASSERT_EQ(0u, RegionParagraph(&pr));
            }
            RECT lr = Union(want.lines[l]);
            LOGFONTA font = FontRecord(kStyles[want.lines[l][0].font]);
            ASSERT_EQ(0u, RegionTextLine(&lr, &font));
            for (const Word& w : want.lines[l])
            {
                RECT wr = w.box;
                ASSERT_EQ(0u, RegionText(&wr, w.text.c_str()));
            }
        }
        ASSERT_EQ(0u, EndQuirePage());
    }
    ASSERT_EQ(0u, EndQuireDoc());
    Close();
    Remove(bmp);
}

// The library's page bitmap (what the engine is to receive), or NULL.
inline CDIB* LibraryBitmap(const std::string& path, int page)
{
    CQuire doc;
    if (doc.Load(path.c_str()) != 0)
        return NULL;
    CDIB* dib = NULL;
    doc.GetDIB(page, &dib, 0, 0);
    doc.Close();
    return dib;
}

// A document of pages whose XML is given as text (NETLEAF documents), each
// with a page bitmap of w x h at dpi unless w is 0.
inline void BuildFromXml(const std::string& path, const std::vector<std::string>& pages, int w,
                         int h, int dpi)
{
    Remove(path);
    CQuire doc;
    ASSERT_EQ(0u, doc.Create(path.c_str()));
    for (size_t p = 0; p < pages.size(); p++)
    {
        ASSERT_TRUE(doc.InsertPage((int)p + 1, STGM_READWRITE) != NULL);
        if (w > 0)
        {
            CDIB* dib = PageBitmap(w, h, dpi, (int)p, false);
            ASSERT_EQ(0u, doc.SaveDIB((int)p + 1, dib));
            delete dib;
        }
        CQuireXMLRoot tree;
        ASSERT_EQ(0, xmltest::LoadRoot(tree, xmltest::Utf16(kXmlDecl + pages[p])))
            << pages[p];
        ASSERT_EQ(0u, doc.SavePage((int)p + 1, &tree));
    }
    doc.Close();
}

// Parses an XML document from text.
inline CQuireXMLRoot* ParseXml(const std::string& text)
{
    CQuireXMLRoot* root = new CQuireXMLRoot;
    if (xmltest::LoadRoot(*root, xmltest::Utf16(kXmlDecl + text)) != 0)
    {
        delete root;
        return NULL;
    }
    return root;
}

inline ZETA_RUN RunDocument(const std::string& path, bool grey = false, int rows = 0)
{
    ZETA_OPTIONS options = { grey ? TRUE : FALSE, rows };
    ZETA_RUN run;
    ZetaRun(ZetaFindSource(ID_ESOURCE_QUIRE), path.c_str(), options, run);
    return run;
}

inline std::wstring Wide(const std::string& ansi)
{
    std::wstring out;
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), NULL, 0);
    out.resize((size_t)n);
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), &out[0], n);
    return out;
}

// Every word the engine received on a page, in reading order.
inline std::vector<ZETA_WORD> WordsOf(const ZETA_PAGE& page)
{
    std::vector<ZETA_WORD> out;
    for (const ZETA_TEXT& t : page.text)
        for (const ZETA_PARAGRAPH& p : t.paragraphs)
            for (const ZETA_LINE& l : p.lines)
                out.insert(out.end(), l.words.begin(), l.words.end());
    return out;
}

inline int Px(int twips) { return (int)ESOURCE_QUIRE::TwipsToPixels(twips, 300); }

// Live engine objects and records, to show a run leaves nothing behind.
struct LiveCount
{
    long objects = EOBJECT::LiveObjects();
    long records = ZetaLiveRecords();
};
}
