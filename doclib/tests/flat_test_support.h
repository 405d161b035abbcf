// Shared helpers of the flat-interface tests: files in the working folder,
// bitmap files, and reading back what the interface wrote.
#pragma once

#include <DIB.h>
#include <Quire.h>
#include <QuireFlat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flattest {

inline bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void Remove(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

// Closes the current document whatever a test left open.
struct CurrentGuard
{
    CurrentGuard() { Close(); }
    ~CurrentGuard() { Close(); }
};

// A 24-bit BMP file of w x h pixels at dpi whose colours depend on seed.
inline void WriteBmp(const std::string& path, int w, int h, int dpi, int seed)
{
    CDIB dib(w, h, 24);
    dib.SetXRes(dpi);
    dib.SetYRes(dpi);
    for (int y = 0; y < h; y++)
    {
        BYTE* line = (BYTE*)dib.GetLine(y);
        for (int x = 0; x < w; x++)
        {
            bool ink = ((x / 8 + y / 8 + seed) % 5) == 0;
            line[3 * x] = ink ? 20 : (BYTE)(200 + seed * 10);
            line[3 * x + 1] = ink ? 20 : 230;
            line[3 * x + 2] = ink ? (BYTE)(40 * seed) : 240;
        }
    }
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    ASSERT_TRUE(dib.SaveImage(file));
    file.Close();
}

inline RECT Rect(int l, int t, int r, int b)
{
    RECT rc = { l, t, r, b };
    return rc;
}

inline LOGFONTA Font(const char* face, int height, int weight, bool italic = false,
                     bool underline = false)
{
    LOGFONTA f;
    memset(&f, 0, sizeof(f));
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic ? 1 : 0;
    f.lfUnderline = underline ? 1 : 0;
    f.lfPitchAndFamily = (BYTE)(FF_ROMAN | VARIABLE_PITCH);
    lstrcpynA(f.lfFaceName, face, LF_FACESIZE);
    return f;
}

// The text of a global block of UTF-16 text, as UTF-16.
inline std::wstring BlockText(HGLOBAL h)
{
    if (h == NULL)
        return std::wstring();
    const WCHAR* p = (const WCHAR*)GlobalLock(h);
    std::wstring s = p != NULL ? p : L"";
    GlobalUnlock(h);
    return s;
}

inline std::vector<BYTE> BlockBytes(HGLOBAL h)
{
    std::vector<BYTE> out;
    if (h == NULL)
        return out;
    const BYTE* p = (const BYTE*)GlobalLock(h);
    out.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// Children of an element with a tag, in order.
inline std::vector<CQuireXMLNode*> Children(CQuireXMLNode* node, const char* tag)
{
    std::vector<CQuireXMLNode*> out;
    CListQuireXMLNode* list = node->GetChildren();
    for (POSITION pos = list->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* c = list->GetNext(pos);
        if (c->GetTag() == tag)
            out.push_back(c);
    }
    return out;
}

inline std::string Attr(CQuireXMLNode* node, const char* name)
{
    CString v;
    if (!node->GetAttr(name, v))
        return "<absent>";
    return std::string(v);
}

}  // namespace flattest

namespace flattest {

// A document of n pages built through the interface, each page with an
// image and one word "pN"; left closed.
inline void MakeDoc(const std::string& path, int pages)
{
    Remove(path);
    std::string bmp = path + ".bmp";
    ASSERT_EQ(0u, Create(path.c_str()));
    ASSERT_EQ(0u, BeginQuireDoc());
    for (int i = 1; i <= pages; i++)
    {
        RECT page = Rect(0, 0, 1440 * 2, 1440 * 3);
        ASSERT_EQ(0u, BeginQuirePage(i, &page));
        WriteBmp(bmp, 64 + 8 * i, 48, 150, i);
        ASSERT_EQ(0u, PageDIB(bmp.c_str()));
        RECT r = Rect(100, 100, 1000, 300);
        LOGFONTA f = Font("Arial", 200, 400);
        ASSERT_EQ(0u, RegionParagraph(&r));
        ASSERT_EQ(0u, RegionTextLine(&r, &f));
        std::string word = "p" + std::to_string(i);
        ASSERT_EQ(0u, RegionText(&r, word.c_str()));
        ASSERT_EQ(0u, EndQuirePage());
    }
    ASSERT_EQ(0u, EndQuireDoc());
    Close();
    Remove(bmp);
}

// The words of a document file through the interface ("" when none).
inline std::wstring WordsOf(const std::string& path)
{
    if (Load(path.c_str()) != 0)
        return L"<load failed>";
    HGLOBAL h = NULL;
    DWORD size = 0;
    GetWords(&h, &size);
    std::wstring s = BlockText(h);
    if (h != NULL)
        GlobalFree(h);
    Close();
    return s;
}

}  // namespace flattest
