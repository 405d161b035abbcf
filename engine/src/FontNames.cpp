// Fonts by face and style name, and conversions between points and heights.
#include "ClassLib.h"
#include <functional>
#include <string.h>

namespace {

typedef std::function<bool(const ENUMLOGFONTEX&)> FontTest;

struct CFontQuery
{
    const FontTest* pTest;
    BOOL bFound;
    ENUMLOGFONTEX found;
};

int CALLBACK TestFont(const LOGFONT* plf, const TEXTMETRIC*, DWORD, LPARAM lParam)
{
    CFontQuery* pQuery = (CFontQuery*)lParam;
    const ENUMLOGFONTEX& font = *(const ENUMLOGFONTEX*)plf;
    if (!(*pQuery->pTest)(font))
        return 1;
    pQuery->found = font;
    pQuery->bFound = TRUE;
    return 0;
}

// The first installed font of a face in a character set that passes the test.
BOOL FirstFont(HDC hDC, const char* pszFace, BYTE nCharSet, const FontTest& test,
               ENUMLOGFONTEX& found)
{
    if (hDC == NULL)
        return FALSE;
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    lf.lfCharSet = nCharSet;
    lstrcpynA(lf.lfFaceName, pszFace != NULL ? pszFace : "", LF_FACESIZE);
    CFontQuery query = {&test, FALSE, {}};
    ::EnumFontFamiliesExA(hDC, &lf, TestFont, (LPARAM)&query, 0);
    if (query.bFound)
        found = query.found;
    return query.bFound;
}

BOOL Empty(const char* psz)
{
    return psz == NULL || *psz == '\0';
}

// Script and style names as the enumeration gives them; an empty name
// matches any.
BOOL FindByNames(HDC hDC, const char* pszFace, BYTE nCharSet, const char* pszScript,
                 const char* pszStyle, LOGFONT& lf)
{
    FontTest test = [=](const ENUMLOGFONTEX& font) {
        return (Empty(pszScript) || strcmp(pszScript, (const char*)font.elfScript) == 0)
            && (Empty(pszStyle) || strcmp(pszStyle, (const char*)font.elfStyle) == 0);
    };
    ENUMLOGFONTEX found;
    if (!FirstFont(hDC, pszFace, nCharSet, test, found))
        return FALSE;
    lf = found.elfLogFont;
    return TRUE;
}

// The vertical resolution of a device context, the screen's without one.
int VerticalDpi(CDC* pDC)
{
    HDC hDC = pDC != NULL ? pDC->m_hAttribDC : NULL;
    if (hDC != NULL)
        return ::GetDeviceCaps(hDC, LOGPIXELSY);
    HDC hScreen = ::GetDC(NULL);
    int nDpi = ::GetDeviceCaps(hScreen, LOGPIXELSY);
    ::ReleaseDC(NULL, hScreen);
    return nDpi;
}

BOOL Found(CDC* pDC, const LOGFONT& lf, int nPoints, LOGFONT* pLogFont)
{
    *pLogFont = lf;
    pLogFont->lfHeight = GetFontHeight(pDC, nPoints);
    pLogFont->lfWidth = 0;
    return TRUE;
}

// A client device context of the application's main window (the screen's
// when there is no main window), for the life of the scope.
class CMainWindowDC : public CDC
{
public:
    CMainWindowDC()
    {
        CWnd* pMainWnd = AfxGetMainWnd();
        m_hWnd = pMainWnd != NULL ? pMainWnd->GetSafeHwnd() : NULL;
        Attach(::GetDC(m_hWnd));
    }
    ~CMainWindowDC() override
    {
        HDC hDC = Detach();
        if (hDC != NULL)
            ::ReleaseDC(m_hWnd, hDC);
    }
    CMainWindowDC(const CMainWindowDC&) = delete;
    CMainWindowDC& operator=(const CMainWindowDC&) = delete;

private:
    HWND m_hWnd;
};

// The first font of the face and character set of *pLogFont that passes.
BOOL FindLike(const LOGFONT* pLogFont, const FontTest& test, ENUMLOGFONTEX& found)
{
    if (pLogFont == NULL)
        return FALSE;
    char szFace[LF_FACESIZE];
    lstrcpynA(szFace, pLogFont->lfFaceName, LF_FACESIZE);
    CMainWindowDC dc;
    return FirstFont(dc.GetSafeHdc(), szFace, pLogFont->lfCharSet, test, found);
}

} // namespace

BOOL WINAPI FillLogfont(CDC* pDC, const char* lpszFace, const char* lpszStyle,
                        const char* lpszScript, int nPoints, LOGFONT* pLogFont)
{
    if (pDC == NULL || pDC->GetSafeHdc() == NULL || pLogFont == NULL)
        return FALSE;
    HDC hDC = pDC->GetSafeHdc();
    LOGFONT lf;
    // The script and style asked for, then any script, then any style.
    if (FindByNames(hDC, lpszFace, DEFAULT_CHARSET, lpszScript, lpszStyle, lf)
        || (!Empty(lpszScript) && FindByNames(hDC, lpszFace, DEFAULT_CHARSET, NULL, lpszStyle, lf))
        || FindByNames(hDC, lpszFace, DEFAULT_CHARSET, NULL, NULL, lf))
        return Found(pDC, lf, nPoints, pLogFont);
    return FALSE;
}

BOOL WINAPI FillLogfont(CDC* pDC, const char* lpszFace, const char* lpszStyle,
                        int nCharSet, int nPoints, LOGFONT* pLogFont)
{
    if (pDC == NULL || pDC->GetSafeHdc() == NULL || pLogFont == NULL)
        return FALSE;
    HDC hDC = pDC->GetSafeHdc();
    LOGFONT lf;
    // The character set asked for, then any, then any style.
    if (FindByNames(hDC, lpszFace, (BYTE)nCharSet, NULL, lpszStyle, lf)
        || (nCharSet != DEFAULT_CHARSET
            && FindByNames(hDC, lpszFace, DEFAULT_CHARSET, NULL, lpszStyle, lf))
        || FindByNames(hDC, lpszFace, DEFAULT_CHARSET, NULL, NULL, lf))
        return Found(pDC, lf, nPoints, pLogFont);
    return FALSE;
}

BOOL WINAPI FillLogfont(const char* lpszFace, const char* lpszStyle, int nPoints,
                        LOGFONT* pLogFont)
{
    CMainWindowDC dc;
    return FillLogfont(&dc, lpszFace, lpszStyle, (int)DEFAULT_CHARSET, nPoints, pLogFont);
}

BOOL WINAPI FillLogfont(const char* lpszFace, const char* lpszStyle, BYTE nCharSet,
                        int nPoints, LOGFONT* pLogFont)
{
    CMainWindowDC dc;
    return FillLogfont(&dc, lpszFace, lpszStyle, (int)nCharSet, nPoints, pLogFont);
}

BOOL WINAPI FillLogfont(const char* lpszFace, const char* lpszStyle, const char* lpszScript,
                        int nPoints, LOGFONT* pLogFont)
{
    CMainWindowDC dc;
    return FillLogfont(&dc, lpszFace, lpszStyle, lpszScript, nPoints, pLogFont);
}

void WINAPI GetFontStyle(LOGFONT* pLogFont, CString& strStyle)
{
    if (pLogFont == NULL)
        return;
    // Italic compared as a flag: the enumeration gives 255, callers often 1.
    const bool bItalic = pLogFont->lfItalic != 0;
    const LONG nWeight = pLogFont->lfWeight;
    ENUMLOGFONTEX found;
    if (FindLike(pLogFont, [=](const ENUMLOGFONTEX& font) {
            return (font.elfLogFont.lfItalic != 0) == bItalic
                && font.elfLogFont.lfWeight == nWeight;
        }, found))
        strStyle = (LPCSTR)found.elfStyle;
}

void WINAPI GetFontScript(LOGFONT* pLogFont, CString& strScript)
{
    ENUMLOGFONTEX found;
    if (FindLike(pLogFont, [](const ENUMLOGFONTEX&) { return true; }, found))
        strScript = (LPCSTR)found.elfScript;
}

int WINAPI GetFontPointSize(int nDpi, int nHeight)
{
    return ::MulDiv(nHeight < 0 ? -nHeight : nHeight, 72, nDpi);
}

int WINAPI GetFontPointSize(CDC* pDC, int nHeight)
{
    return GetFontPointSize(VerticalDpi(pDC), nHeight);
}

int WINAPI GetFontHeight(int nDpi, int nPoints)
{
    return -::MulDiv(nPoints, nDpi, 72);
}

int WINAPI GetFontHeight(CDC* pDC, int nPoints)
{
    return GetFontHeight(VerticalDpi(pDC), nPoints);
}
