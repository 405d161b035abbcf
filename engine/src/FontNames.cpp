// Fonts by face and style name, and conversions between points and heights.
#include "ClassLib.h"
#include <string.h>

namespace {

// One pass over the installed fonts of a face in one character set: the
// first whose script and style names match (an empty name matches any).
struct CFontQuery
{
    const char* pszScript;
    const char* pszStyle;
    BOOL bFound;
    LOGFONT lfFound;
};

BOOL NameMatches(const char* pszWanted, const BYTE* pszName)
{
    return pszWanted == NULL || *pszWanted == '\0'
        || strcmp(pszWanted, (const char*)pszName) == 0;
}

int CALLBACK MatchFont(const LOGFONT* plf, const TEXTMETRIC*, DWORD, LPARAM lParam)
{
    CFontQuery* pQuery = (CFontQuery*)lParam;
    const ENUMLOGFONTEX* pFont = (const ENUMLOGFONTEX*)plf;
    if (!NameMatches(pQuery->pszScript, pFont->elfScript)
        || !NameMatches(pQuery->pszStyle, pFont->elfStyle))
        return 1;
    pQuery->lfFound = pFont->elfLogFont;
    pQuery->bFound = TRUE;
    return 0;
}

BOOL FindFont(HDC hDC, const char* pszFace, BYTE nCharSet, const char* pszScript,
              const char* pszStyle, LOGFONT& lfFound)
{
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    lf.lfCharSet = nCharSet;
    lstrcpynA(lf.lfFaceName, pszFace != NULL ? pszFace : "", LF_FACESIZE);
    CFontQuery query = {pszScript, pszStyle, FALSE, {}};
    ::EnumFontFamiliesExA(hDC, &lf, MatchFont, (LPARAM)&query, 0);
    if (query.bFound)
        lfFound = query.lfFound;
    return query.bFound;
}

BOOL Empty(const char* psz)
{
    return psz == NULL || *psz == '\0';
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

} // namespace

BOOL WINAPI FillLogfont(CDC* pDC, const char* lpszFace, const char* lpszStyle,
                        const char* lpszScript, int nPoints, LOGFONT* pLogFont)
{
    if (pDC == NULL || pDC->GetSafeHdc() == NULL || pLogFont == NULL)
        return FALSE;
    HDC hDC = pDC->GetSafeHdc();
    LOGFONT lf;
    // The script and style asked for, then any script, then any style.
    if (FindFont(hDC, lpszFace, DEFAULT_CHARSET, lpszScript, lpszStyle, lf)
        || (!Empty(lpszScript) && FindFont(hDC, lpszFace, DEFAULT_CHARSET, NULL, lpszStyle, lf))
        || FindFont(hDC, lpszFace, DEFAULT_CHARSET, NULL, NULL, lf))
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
    if (FindFont(hDC, lpszFace, (BYTE)nCharSet, NULL, lpszStyle, lf)
        || (nCharSet != DEFAULT_CHARSET
            && FindFont(hDC, lpszFace, DEFAULT_CHARSET, NULL, lpszStyle, lf))
        || FindFont(hDC, lpszFace, DEFAULT_CHARSET, NULL, NULL, lf))
        return Found(pDC, lf, nPoints, pLogFont);
    return FALSE;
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
