// Status bars over the system's status control: indicator panes sized by
// their strings, a stretching message pane, pane styles and texts, and the
// indicators' command UI.
#include "afximpl.h"

// Shows a row of text panes in the system's status control and keeps its own copy of their ids,
// styles, texts and widths in an array. The setters change that copy first and then send it to the
// control, directly or through UpdateAllPanes, so SetIndicators has to make the panes before the
// setters can have an effect. OnUpdateCmdUI lets command handlers enable, check or retitle a pane
// through the same setters. Window text messages are answered from the first pane with id 0.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() : m_pPanes(NULL), m_nMinHeight(0)
{
    m_cxLeftBorder = m_cxRightBorder = 0;
    m_cyTopBorder = m_cyBottomBorder = 0;
}

CStatusBar::~CStatusBar()
{
    delete[] m_pPanes;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (pParentWnd == NULL)
        return FALSE;
    DWORD dwWndStyle = TakeBarStyle(dwStyle);
    // These keep the control from placing or sizing itself, which is left to the frame's layout of
    // its bars.
    dwWndStyle |= CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    // A control's own styles live in the low 16 bits; the window styles above them come from
    // dwStyle.
    dwWndStyle |= dwCtrlStyle & 0xFFFF;
    // The grip is for a parent that can be resized; UpdateAllPanes later reserves its width.
    if (pParentWnd->GetStyle() & WS_THICKFRAME)
        dwWndStyle |= SBARS_SIZEGRIP;
    AfxInitCommonControls();
    return CWnd::Create(STATUSCLASSNAMEA, NULL, dwWndStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

// The limit of 255 keeps the index in the low byte of the SB_SETTEXTA parameter, as the drawing
// flags are combined in above it. A string that fails to load gives FALSE, yet its pane stays,
// empty and with a text width of 0, so the indexes still match lpIDArray.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == NULL) || nIDCount > 255)
        return FALSE;
    delete[] m_pPanes;
    m_pPanes = NULL;
    // Pointer and count are cleared together, since the other methods rely on m_nCount to bound
    // m_pPanes.
    m_nCount = 0;
    if (nIDCount == 0)
    {
        UpdateAllPanes(TRUE, TRUE);
        return TRUE;
    }
    m_pPanes = new AFX_STATUSPANE[nIDCount];
    m_nCount = nIDCount;

    // Widths in the bar's font.
    HDC hDC = ::GetDC(m_hWnd);
    HFONT hFont = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
    if (hFont == NULL)
        hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ hOldFont = hDC != NULL ? ::SelectObject(hDC, hFont) : NULL;
    BOOL bResult = TRUE;
    for (int i = 0; i < nIDCount; i++)
    {
        AFX_STATUSPANE* pSBP = &m_pPanes[i];
        pSBP->nID = lpIDArray[i];
        pSBP->nStyle = SBPS_NORMAL;
        if (pSBP->nID != ID_SEPARATOR)
        {
            // An indicator is as wide as its string.
            if (!pSBP->strText.LoadString(pSBP->nID))
            {
                bResult = FALSE;
                pSBP->strText.Empty();
            }
            SIZE size = {0, 0};
            if (hDC != NULL)
                ::GetTextExtentPoint32A(hDC, pSBP->strText, pSBP->strText.GetLength(), &size);
            pSBP->cxText = size.cx;
        }
        else
        {
            // A plain pane; the first stretches over what is left.
            pSBP->cxText = ::GetSystemMetrics(SM_CXSCREEN) / 4;
            if (i == 0)
                pSBP->nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
        }
    }
    if (hDC != NULL)
    {
        ::SelectObject(hDC, hOldFont);
        ::ReleaseDC(m_hWnd, hDC);
    }
    UpdateAllPanes(TRUE, TRUE);
    return bResult;
}

void CStatusBar::UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText)
{
    if (m_hWnd == NULL)
        return;
    if (bUpdateRects)
    {
        // Right edges of the parts: fixed panes from the right, the
        // stretching one takes the rest.
        CRect rect;
        GetClientRect(rect);
        int cxGrip = (GetStyle() & SBARS_SIZEGRIP) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
        // Without panes the control still gets one part, which fills the bar.
        int nParts = m_nCount > 0 ? m_nCount : 1;
        int* pRights = new int[(size_t)nParts];
        int cxExtra = rect.Width() - cxGrip;
        int nStretch = -1;
        const int cxPaneBorder = 6;
        for (int i = 0; i < m_nCount; i++)
        {
            // A second stretching pane counts as fixed.
            if ((m_pPanes[i].nStyle & SBPS_STRETCH) && nStretch < 0)
                nStretch = i;
            else
                cxExtra -= m_pPanes[i].cxText + cxPaneBorder;
        }
        int x = 0;
        for (int i = 0; i < m_nCount; i++)
        {
            int cx = m_pPanes[i].cxText + cxPaneBorder;
            // With a width of 600, a grip of 17 and text widths of 100, 40 and 30, the first
            // stretching, cxExtra is 583 - 46 - 36 = 501 and the edges come to 501, 547 and 583.
            // In a bar 200 wide cxExtra is 101, so the pane keeps its 106 and pushes the others to
            // the right.
            if (i == nStretch)
                cx = cxExtra > cx ? cxExtra : cx;
            x += cx;
            pRights[i] = x;
        }
        if (m_nCount == 0)
            pRights[0] = -1;
        else
            pRights[m_nCount - 1] = -1;   // the last reaches the edge
        ::SendMessage(m_hWnd, SB_SETPARTS, (WPARAM)nParts, (LPARAM)pRights);
        delete[] pRights;
    }
    if (bUpdateText)
    {
        for (int i = 0; i < m_nCount; i++)
        {
            AFX_STATUSPANE* pSBP = &m_pPanes[i];
            // Bits such as SBPS_STRETCH steer this class alone and are masked out. The stored text
            // survives disabling, so enabling the pane shows it again.
            UINT nFlags = pSBP->nStyle & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
            // A disabled indicator shows nothing.
            LPCTSTR lpsz = (pSBP->nStyle & SBPS_DISABLED) ? "" : (LPCTSTR)pSBP->strText;
            ::SendMessage(m_hWnd, SB_SETTEXTA, (WPARAM)(i | nFlags), (LPARAM)lpsz);
        }
    }
}

// Gives the first match, so with several separators id 0 finds the leftmost. -1 means there is no
// such pane.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < m_nCount; i++)
        if (m_pPanes[i].nID == nIDFind)
            return i;
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nID : 0;
}

// A bad index or a refusal by the control gives an empty rectangle, so lpRect is filled in either
// way.
void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (nIndex < 0 || nIndex >= m_nCount
        || !::SendMessage(m_hWnd, SB_GETRECT, (WPARAM)nIndex, (LPARAM)lpRect))
        ::SetRectEmpty(lpRect);
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const
{
    rString.Empty();
    if (nIndex >= 0 && nIndex < m_nCount)
        rString = m_pPanes[nIndex].strText;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    CString str;
    GetPaneText(nIndex, str);
    return str;
}

// An unchanged text returns early and causes no repaint, which matters when command updates set
// the same text over and over. NULL counts as empty, and with bUpdate FALSE just the stored text
// changes.
BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return FALSE;
    AFX_STATUSPANE* pSBP = &m_pPanes[nIndex];
    CString strNew = lpszNewText != NULL ? lpszNewText : "";
    if (pSBP->strText == strNew)
        return TRUE;
    pSBP->strText = strNew;
    if (bUpdate && m_hWnd != NULL)
    {
        UINT nFlags = pSBP->nStyle & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
        LPCTSTR lpsz = (pSBP->nStyle & SBPS_DISABLED) ? "" : (LPCTSTR)pSBP->strText;
        ::SendMessage(m_hWnd, SB_SETTEXTA, (WPARAM)(nIndex | nFlags), (LPARAM)lpsz);
    }
    return TRUE;
}

// cxWidth is the text width, without the 6 pixels UpdateAllPanes adds.
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    if (nIndex < 0 || nIndex >= m_nCount)
    {
        nID = nStyle = 0;
        cxWidth = 0;
        return;
    }
    nID = m_pPanes[nIndex].nID;
    nStyle = m_pPanes[nIndex].nStyle;
    cxWidth = m_pPanes[nIndex].cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    AFX_STATUSPANE* pSBP = &m_pPanes[nIndex];
    // Compared before the fields are overwritten, so that setting the same values does not redraw
    // the bar.
    BOOL bChanged = pSBP->nID != nID || pSBP->nStyle != nStyle || pSBP->cxText != cxWidth;
    pSBP->nID = nID;
    pSBP->nStyle = nStyle;
    pSBP->cxText = cxWidth;
    if (bChanged)
        UpdateAllPanes(TRUE, TRUE);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= m_nCount || m_pPanes[nIndex].nStyle == nStyle)
        return;
    // Nonzero when the stretch bit differs between old and new, as the other bits do not move the
    // edges. The texts are sent again regardless, because the drawing flags travel with them.
    BOOL bRects = (m_pPanes[nIndex].nStyle ^ nStyle) & SBPS_STRETCH;
    m_pPanes[nIndex].nStyle = nStyle;
    UpdateAllPanes(bRects, TRUE);
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    // The height of the bar's text with its borders.
    int cy = 0;
    HDC hDC = ::GetDC(m_hWnd);
    if (hDC != NULL)
    {
        HFONT hFont = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
        if (hFont == NULL)
            hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
        HGDIOBJ hOld = ::SelectObject(hDC, hFont);
        TEXTMETRICA tm;
        if (::GetTextMetricsA(hDC, &tm))
            cy = tm.tmHeight - tm.tmInternalLeading;
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(m_hWnd, hDC);
    }
    // With a text height of 16, an internal leading of 3 and a border of 1 this gives 13 + 6 + 4 =
    // 23.
    cy += 2 * ::GetSystemMetrics(SM_CYBORDER) * 3 + 4;
    if (cy < m_nMinHeight)
        cy = m_nMinHeight;
    CRect rect(0, 0, 0, 0);
    // Insets turn the empty rectangle's height negative, so subtracting it adds them to the bar.
    CalcInsideRect(rect, bHorz);
    return CSize(32767, cy - rect.Height());
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // One update per indicator: enabled shows its text, SetText replaces it.
    class CStatusCmdUI : public CCmdUI
    {
    public:
        CStatusBar* m_pBar;
        void Enable(BOOL bOn) override
        {
            // Tells DoUpdate that a handler has decided, so it does not disable the pane by
            // itself.
            m_bEnableChanged = TRUE;
            // One bit changes and the rest stay. SetPaneStyle ignores an unchanged style, so
            // repeated updates cost little.
            UINT nNewStyle = m_pBar->GetPaneStyle((int)m_nIndex) & ~SBPS_DISABLED;
            if (!bOn)
                nNewStyle |= SBPS_DISABLED;
            m_pBar->SetPaneStyle((int)m_nIndex, nNewStyle);
        }
        void SetCheck(int nCheck) override
        {
            UINT nNewStyle = m_pBar->GetPaneStyle((int)m_nIndex) & ~SBPS_POPOUT;
            if (nCheck != 0)
                nNewStyle |= SBPS_POPOUT;
            m_pBar->SetPaneStyle((int)m_nIndex, nNewStyle);
        }
        void SetText(LPCTSTR lpszText) override { m_pBar->SetPaneText((int)m_nIndex, lpszText); }
    };
    CStatusCmdUI state;
    state.m_pBar = this;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)m_nCount;
    // The overrides find their pane through m_nIndex, so it must hold the pane's index while
    // DoUpdate runs.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++)
    {
        state.m_nID = m_pPanes[state.m_nIndex].nID;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    // The control takes in its new size first. The edges depend on the width, the texts do not.
    Default();
    (void)nType;
    (void)cx;
    (void)cy;
    UpdateAllPanes(TRUE, FALSE);
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // The window's text is the message pane's (the pane of ID_SEPARATOR).
    int nIndex = CommandToIndex(0);
    // -1 reports that no pane can take the text.
    if (nIndex < 0)
        return -1;
    return SetPaneText(nIndex, (LPCTSTR)lParam) ? TRUE : -1;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    int nIndex = CommandToIndex(0);
    if (nIndex < 0 || wParam == 0 || lParam == 0)
        return 0;
    const CString& str = m_pPanes[nIndex].strText;
    int nLen = str.GetLength();
    // wParam counts the terminator: a buffer of 5 and the text "Insert" give "Inse" and a result
    // of 4.
    if (nLen > (int)wParam - 1)
        nLen = (int)wParam - 1;
    memcpy((void*)lParam, (LPCTSTR)str, (size_t)nLen);
    ((char*)lParam)[nLen] = '\0';
    return nLen;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
    // The terminator is not counted, so a caller adds 1 for the buffer it passes to OnGetText.
    int nIndex = CommandToIndex(0);
    return nIndex >= 0 ? m_pPanes[nIndex].strText.GetLength() : 0;
}

LRESULT CStatusBar::OnSetMinHeight(WPARAM wParam, LPARAM)
{
    LRESULT lResult = Default();
    // Remembered because CalcFixedLayout works out the bar's height and uses this as its floor.
    m_nMinHeight = (int)wParam;
    return lResult;
}

// The text messages are mapped here because the control's own handling would bypass the strings
// stored in m_pPanes.
BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
    ON_MESSAGE(SB_SETMINHEIGHT, OnSetMinHeight)
END_MESSAGE_MAP()
