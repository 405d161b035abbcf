// Shared helpers of the page-image tests: documents in the working folder,
// synthetic page bitmaps and raw image streams.
#pragma once

#include <BGLookupTbl.h>
#include <CompressFile.h>
#include <DIB.h>
#include <PageImage.h>
#include <Quire.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pagetest {

struct BGR
{
    BYTE b, g, r;
};

// A 24-bit bitmap (bottom-up unless topDown) whose pixel (x, y), y counted
// from the top, is colour(x, y).
inline CDIB* MakeDIB(int w, int h, UINT dpi, const std::function<BGR(int, int)>& colour,
                     bool topDown = false)
{
    CDIB* dib = new CDIB(w, topDown ? -h : h, 24);
    dib->SetXRes(dpi);
    dib->SetYRes(dpi);
    for (int y = 0; y < h; y++)
    {
        BYTE* line = (BYTE*)dib->GetLine(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; x++)
        {
            BGR c = colour(x, y);
            line[3 * x] = c.b;
            line[3 * x + 1] = c.g;
            line[3 * x + 2] = c.r;
        }
    }
    return dib;
}

// Pixel (x, y from the top) of a 24-bit bitmap.
inline BGR PixelAt(CDIB* dib, int x, int y)
{
    int h = dib->GetHeight() < 0 ? -dib->GetHeight() : dib->GetHeight();
    const BYTE* line = (const BYTE*)dib->GetLine(dib->GetHeight() < 0 ? y : h - 1 - y);
    BGR c = {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
    return c;
}

// The luminance level a grey value is stored at (nearest of the 32).
inline int StoredLevel(int v)
{
    int best = 0;
    for (int q = 0; q < 32; q++)
    {
        int level = (255 * q + 15) / 31;
        int bestLevel = (255 * best + 15) / 31;
        if (std::abs(level - v) < std::abs(bestLevel - v))
            best = q;
    }
    return (255 * best + 15) / 31;
}

// A document whose read-only flag tests can set, as Load does for a file it
// can only read.
class TestQuire : public CQuire
{
public:
    void MakeReadOnly() { m_bReadOnly = TRUE; }
};

// A new document in the working folder with `pages` empty pages.
class Document
{
public:
    explicit Document(const char* name, int pages = 1) : m_path(name)
    {
        DeleteFileA(m_path.c_str());
        EXPECT_EQ(0u, m_quire.Create(m_path.c_str()));
        for (int i = 0; i < pages; i++)
            EXPECT_TRUE(m_quire.AddPageTail(STGM_READWRITE) != NULL);
    }
    ~Document()
    {
        m_quire.Close();
        DeleteFileA(m_path.c_str());
    }
    CQuire& Quire() { return m_quire; }
    const std::string& Path() const { return m_path; }
    void MakeReadOnly() { m_quire.MakeReadOnly(); }

    // Writes raw bytes as an image stream of the page.
    void PutStream(int page, const char* name, const std::string& bytes)
    {
        IStream* s = m_quire.GetImageStream(
            page, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, name);
        ASSERT_TRUE(s != NULL);
        ULONG done = 0;
        if (!bytes.empty())
            s->Write(bytes.data(), (ULONG)bytes.size(), &done);
        s->Commit(STGC_DEFAULT);
        s->Release();
    }
    std::string GetStream(int page, const char* name)
    {
        std::string out;
        IStream* s = m_quire.GetImageStream(page, STGM_READ, name);
        if (s == NULL)
            return out;
        char buf[4096];
        ULONG n = 0;
        while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n > 0)
            out.append(buf, n);
        s->Release();
        return out;
    }
    void PutLUT(int page, const std::string& bytes)
    {
        IStream* s = m_quire.GetBGLUTStreamCreate(
            page, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, "BGLUT");
        ASSERT_TRUE(s != NULL);
        ULONG done = 0;
        if (!bytes.empty())
            s->Write(bytes.data(), (ULONG)bytes.size(), &done);
        s->Commit(STGC_DEFAULT);
        s->Release();
    }
    std::string GetLUTBytes(int page)
    {
        std::string out;
        IStream* s = m_quire.GetBGLUTStream(page, STGM_SHARE_EXCLUSIVE, "BGLUT");
        if (s == NULL)
            return "<none>";
        char buf[512];
        ULONG n = 0;
        while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n > 0)
            out.append(buf, n);
        s->Release();
        return out;
    }

private:
    std::string m_path;
    TestQuire m_quire;
};

} // namespace pagetest
