/*
 * Draws and runs three colour controls: an owner-drawn colour button, a grid palette built from
 * such buttons, and a drop-down list of named colours. Clicks and keys on a button reach the
 * palette as messages carrying the button's ID; the palette moves its pressed mark and tells its
 * own parent when the current colour has changed. Colours come from resources, are read once and
 * stay in function-level statics shared by all instances. The drop-down needs its colour set
 * chosen before its window is created, because creation is where the list gets filled.
 */
#include "ColorControls.h"
#include "ClassLib.h"
#include "AnnotationControlsRes.h"

#include <afxdlgs.h>
#include <algorithm>

namespace {

const COLORREF kLightGrey = RGB(0xE0, 0xE0, 0xE0);

// A one-pixel frame: top and left in one colour, bottom and right in another;
// rect's right and bottom are the last columns and rows drawn.
void Bevel(CDC* pDC, const CRect& r, COLORREF topLeft, COLORREF bottomRight)
{
    pDC->FillSolidRect(r.left, r.top, r.Width(), 1, topLeft);
    pDC->FillSolidRect(r.left, r.top, 1, r.Height(), topLeft);
    // One pixel longer than the top edge, so the bottom-right corner is filled and the bottom-left
    // corner takes this colour too.
    pDC->FillSolidRect(r.left, r.bottom, r.Width() + 1, 1, bottomRight);
    pDC->FillSolidRect(r.right, r.top, 1, r.Height() + 1, bottomRight);
}

// The two named colour sets, read on first use.
struct ColorSet
{
    UINT nFirstName, nLastName, nColors;
    bool bLoaded;
    CStringArray names;
    CDWordArray colors;
};

ColorSet* GetColorSet(UINT nSet)
{
    static ColorSet s_sets[2] = {
        {IDS_COLOR_BLACK, IDS_COLOR_WHITE, IDR_COLORSET1_COLORS, false, {}, {}},
        {IDS_BKCOLOR_WHITE, IDS_BKCOLOR_SAND, IDR_COLORSET2_COLORS, false, {}, {}},
    };
    // Sets are numbered from 1; other numbers give NULL, which LoadColorset turns into an empty
    // list.
    if (nSet < 1 || nSet > 2)
        return NULL;
    ColorSet& set = s_sets[nSet - 1];
    if (!set.bLoaded)
    {
        // Lives to the end of the block, so both loads run within its scope.
        CCodexResourceSwitch resources(RUNTIME_CLASS(CColorComboBox));
        LoadStringArray(set.nFirstName, set.nLastName, &set.names);
        LoadDWordArray(set.nColors, &set.colors);
        set.bLoaded = true;
    }
    return &set;
}

} // namespace

// ---------------------------------------------------------------------------
// CColorButton

IMPLEMENT_DYNAMIC(CColorButton, CButton)

BEGIN_MESSAGE_MAP(CColorButton, CButton)
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_SYSKEYDOWN()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CColorButton::CColorButton() : m_color(RGB(0, 0, 0)), m_bPressed(FALSE) {}

CColorButton::~CColorButton() {}

void CColorButton::DrawButtonRect(HDC hDC, RECT rect)
{
    // Shrinks rect by one because Bevel draws on the right and bottom coordinates themselves. A
    // rect of (2,2,18,18) gives an outer frame ending at 17 and an inner one ending at 16. Pressed
    // swaps dark and light so that the button looks sunken.
    CDC* pDC = CDC::FromHandle(hDC);
    CRect r(rect);
    r.right -= 1;
    r.bottom -= 1;
    COLORREF face = ::GetSysColor(COLOR_BTNFACE), shadow = ::GetSysColor(COLOR_BTNSHADOW);
    CRect inner(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    if (m_bPressed)
    {
        Bevel(pDC, r, shadow, kLightGrey);
        Bevel(pDC, inner, RGB(0, 0, 0), face);
    }
    else
    {
        Bevel(pDC, r, kLightGrey, RGB(0, 0, 0));
        Bevel(pDC, inner, face, shadow);
    }
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    if (lpDIS->CtlType != ODT_BUTTON)
        return;
    // Every action draws the whole button, so that losing the focus or the
    // selection takes the focus frame away again.
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    CRect item(lpDIS->rcItem);
    pDC->FillSolidRect(&item, ::GetSysColor(COLOR_BTNFACE));
    CRect bevel = item;
    // The margin keeps the focus frame, drawn on the item's outermost pixels, clear of the bevel.
    // For a 20 by 20 item the bevel takes 2 to 17 and the swatch 4 to 15.
    bevel.DeflateRect(2, 2);
    DrawButtonRect(lpDIS->hDC, bevel);
    CRect swatch = bevel;
    swatch.DeflateRect(2, 2);
    pDC->FillSolidRect(&swatch, m_color);
    if (lpDIS->itemState & ODS_FOCUS)
        pDC->FrameRect(&item, CBrush::FromHandle((HBRUSH)::GetStockObject(BLACK_BRUSH)));
}

void CColorButton::ChangeColor()
{
    // Owned by the window the user works in (a property sheet), else by
    // the button.
    CWnd* pMain = AfxGetMainWnd();
    CWnd* pOwner = pMain != NULL ? pMain->GetLastActivePopup() : NULL;
    if (pOwner == NULL || pOwner == pMain)
        pOwner = this;
    CColorDialog dlg(m_color, CC_RGBINIT, pOwner);
    if (dlg.DoModal() != IDOK)
        return;
    // Stored before the parent is told, since SendMessage runs the handler at once and it may read
    // the new colour. Cancelling the dialog changes nothing and sends nothing.
    m_color = dlg.GetColor();
    Invalidate();
    CWnd* pParent = GetParent();
    if (pParent != NULL)
        pParent->SendMessage(WM_COLORBUTTON_CHANGED, (WPARAM)GetDlgCtrlID());
}

void CColorButton::OnLButtonDblClk(UINT, CPoint)
{
    ChangeColor();
}

void CColorButton::OnRButtonUp(UINT, CPoint)
{
    ChangeColor();
}

UINT CColorButton::OnGetDlgCode()
{
    // Without this a dialog would use the arrow keys itself and OnKeyDown would not see them.
    return DLGC_WANTARROWS;
}

// IDs run down each column, so left and right step by nRows and up and down by one. With nRows at
// 5, ID 7 leads to 2, 12, 6 and 8; up from 6 goes to 5, the foot of the previous column. Arrows
// move only the focus; Space does the pressing.
void CColorButton::OnKeyDown(UINT nChar, UINT, UINT)
{
    int nID = GetDlgCtrlID();
    int nTo = 0;   // the sibling that gets the focus
    switch (nChar)
    {
    case VK_RETURN:
        if (::GetKeyState(VK_MENU) < 0)
            ChangeColor();
        else
            Default();
        return;
    case VK_SPACE:
        if (GetParent() != NULL)
            GetParent()->SendMessage(WM_COLORBUTTON_PRESS, (WPARAM)nID);
        return;
    case VK_LEFT: nTo = nID - CColorPalette::nRows; break;
    case VK_RIGHT: nTo = nID + CColorPalette::nRows; break;
    case VK_UP: nTo = nID > 1 ? nID - 1 : 0; break;
    case VK_DOWN: nTo = nID < CColorPalette::nMaxButtons ? nID + 1 : 0; break;
    default:
        Default();
        return;
    }
    // Only to a button there is: the edges of the grid stop the focus.
    CWnd* pTo = nTo > 0 && GetParent() != NULL ? GetParent()->GetDlgItem(nTo) : NULL;
    if (pTo != NULL)
        pTo->SetFocus();
}

void CColorButton::OnSysKeyDown(UINT nChar, UINT, UINT)
{
    // Alt+Enter comes as a system key.
    if (nChar == VK_RETURN)
        ChangeColor();
    else
        Default();
}

// ---------------------------------------------------------------------------
// CColorPalette

IMPLEMENT_SERIAL(CColorPalette, CWnd, 1)

BEGIN_MESSAGE_MAP(CColorPalette, CWnd)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
    ON_COMMAND_RANGE(1, CColorPalette::nMaxButtons, OnClick)
    ON_MESSAGE(WM_COLORBUTTON_CHANGED, OnColorChange)
    ON_MESSAGE(WM_COLORBUTTON_PRESS, OnButtonPress)
END_MESSAGE_MAP()

CColorPalette::CColorPalette() : m_nPressed(-1), m_nButtons(0), m_pButtons(NULL) {}

CColorPalette::~CColorPalette()
{
    // The palette owns the button objects as one array.
    delete[] m_pButtons;
}

const CDWordArray& CColorPalette::GetPaletteColors()
{
    static CDWordArray s_colors;
    static bool s_bLoaded = false;
    if (!s_bLoaded)
    {
        CCodexResourceSwitch resources(RUNTIME_CLASS(CColorPalette));
        LoadDWordArray(IDR_PALETTE_COLORS, &s_colors);
        s_bLoaded = true;
    }
    return s_colors;
}

// Buttons are numbered from 1, column by column. With nRows at 5, 12 buttons in 100 by 60 make 3
// columns of 33 by 11 cells; button 7 is in column 1, row 1, and gets (34,14,66,24), leaving a
// one-pixel gap between neighbours.
BOOL CColorPalette::CalcButtonRect(int nButtons, CSize size, int nButton, CRect* pRect)
{
    if (nButtons <= 0 || nButton < 1 || nButton > nButtons || pRect == NULL)
        return FALSE;
    // Enough columns for every button (a part-filled last column), so that
    // fewer than five colours need no division by zero.
    int nColumns = (nButtons + nRows - 1) / nRows;
    // The floor of 1 keeps w - 1 and h - 1 from going negative for an empty window.
    int w = std::max(1, (int)size.cx), h = std::max(1, (int)size.cy);
    int cxCell = (w - 1) / nColumns, cyCell = (h - 1) / nRows;
    // Splits the pixels left over by the divisions between both sides, so the grid sits centred.
    int x0 = ((w - 1) % nColumns + 1) / 2, y0 = (h - nRows * cyCell) / 2;
    int col = (nButton - 1) / nRows, row = (nButton - 1) % nRows;
    pRect->SetRect(x0 + col * cxCell + 1, y0 + row * cyCell + 1, x0 + (col + 1) * cxCell,
                   y0 + (row + 1) * cyCell);
    return TRUE;
}

int CColorPalette::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A palette made again (a page shown again) starts afresh.
    delete[] m_pButtons;
    // Cleared at once, so an early return below leaves no pointer to freed buttons.
    m_pButtons = NULL;
    m_nButtons = 0;
    m_nPressed = -1;
    const CDWordArray& colors = GetPaletteColors();
    // The cap matches the ID range in the message map; a button beyond it would have its clicks
    // ignored.
    int n = std::min((int)colors.GetSize(), (int)nMaxButtons);
    if (n == 0)
        return 0;
    m_pButtons = new CColorButton[n];
    CSize size(lpCreateStruct->cx, lpCreateStruct->cy);
    for (int i = 1; i <= n; i++)
    {
        CRect rect;
        CalcButtonRect(n, size, i, &rect);
        CColorButton& button = m_pButtons[i - 1];
        button.SetColor(colors[i - 1]);
        DWORD dwStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | (i == 1 ? WS_GROUP : 0);
        if (!button.Create("", dwStyle, rect, this, (UINT)i))
            return -1;
        // Raised only after the window exists, so GetButton does not hand out a button whose
        // creation failed.
        m_nButtons = i;
    }
    return 0;
}

CColorButton* CColorPalette::GetButton(UINT nID) const
{
    // Also covers "none pressed": -1 cast to UINT is a huge number, fails the upper limit and
    // gives NULL.
    return nID >= 1 && nID <= (UINT)m_nButtons ? &m_pButtons[nID - 1] : NULL;
}

COLORREF CColorPalette::GetColor() const
{
    CColorButton* pButton = GetButton((UINT)m_nPressed);
    return pButton != NULL ? pButton->GetColor() : 0;
}

// Call after creation, as without buttons the colour is dropped. The first match is pressed; an
// unknown colour replaces that of the last button. The parent is not notified.
void CColorPalette::SetColor(COLORREF color)
{
    if (m_nButtons == 0)
        return;
    for (int i = 1; i <= m_nButtons; i++)
        if (m_pButtons[i - 1].GetColor() == color)
        {
            PressButton((UINT)i);
            return;
        }
    m_pButtons[m_nButtons - 1].SetColor(color);
    PressButton((UINT)m_nButtons);
}

void CColorPalette::PressButton(UINT nID)
{
    CColorButton* pButton = GetButton(nID);
    if (pButton == NULL)
        return;
    CColorButton* pOld = GetButton((UINT)m_nPressed);
    if (pOld != NULL)
    {
        // The old button is released first, so pressing the same one again still ends with it
        // pressed.
        pOld->SetPressed(FALSE);
        pOld->Invalidate();
    }
    m_nPressed = (int)nID;
    pButton->SetPressed(TRUE);
    pButton->Invalidate();
}

void CColorPalette::NotifyParentColorChange()
{
    CWnd* pParent = GetParent();
    // Changes made while the parent is hidden go unreported. The message has the form of a
    // standard control notification: ID and code in wParam, window handle in lParam.
    if (pParent != NULL && pParent->IsWindowVisible())
        pParent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CPN_COLORCHANGE),
                             (LPARAM)m_hWnd);
}

void CColorPalette::OnSetFocus(CWnd* pOldWnd)
{
    // Hands the focus to the pressed button, since the buttons handle the keys.
    CColorButton* pButton = GetButton((UINT)m_nPressed);
    if (pButton != NULL)
        pButton->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CColorPalette::OnClick(UINT nID)
{
    // Clicking the pressed button again sends no notification.
    if ((int)nID != m_nPressed && GetButton(nID) != NULL)
    {
        PressButton(nID);
        NotifyParentColorChange();
    }
}

LRESULT CColorPalette::OnColorChange(WPARAM wParam, LPARAM)
{
    // Recolouring a button that is not pressed, as a right click can do, leaves the palette's
    // current colour alone.
    if ((int)wParam == m_nPressed)
        NotifyParentColorChange();
    return 0;
}

LRESULT CColorPalette::OnButtonPress(WPARAM wParam, LPARAM)
{
    OnClick((UINT)wParam);
    return 0;
}

// ---------------------------------------------------------------------------
// CColorComboBox

IMPLEMENT_SERIAL(CColorComboBox, CComboBox, 1)

BEGIN_MESSAGE_MAP(CColorComboBox, CComboBox)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CColorComboBox::CColorComboBox() : m_nEntries(0), m_pNames(NULL), m_pColors(NULL) {}

// The name and colour pointers lead into the shared static sets, so nothing is freed here.
CColorComboBox::~CColorComboBox() {}

void CColorComboBox::LoadColorset(UINT nSet)
{
    ColorSet* pSet = GetColorSet(nSet);
    m_pNames = pSet != NULL ? &pSet->names : NULL;
    m_pColors = pSet != NULL ? &pSet->colors : NULL;
    // The shorter list decides, so an entry index is valid in both arrays: 16 names with 15
    // colours give 15 entries.
    m_nEntries = pSet != NULL ? std::min(pSet->names.GetSize(), pSet->colors.GetSize()) : 0;
}

BOOL CColorComboBox::PreCreateWindow(CREATESTRUCT& cs)
{
    // The variable flag is cleared because it conflicts with the fixed one. All items then share
    // the height from MeasureItem.
    cs.style = (cs.style & ~CBS_OWNERDRAWVARIABLE) | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
    return CComboBox::PreCreateWindow(cs);
}

int CColorComboBox::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CComboBox::OnCreate(lpCreateStruct) == -1)
        return -1;
    for (int i = 0; i < m_nEntries; i++)
    {
        int nIndex = AddString("");
        if (nIndex < 0)
            return -1;
        // The item data is the index into both arrays; DrawItem takes the name from there, as the
        // added string is empty.
        SetItemData(nIndex, (DWORD_PTR)i);
    }
    m_font.CreateStockObject(DEFAULT_GUI_FONT);
    SetFont(&m_font);
    return 0;
}

void CColorComboBox::MeasureItem(LPMEASUREITEMSTRUCT lpMIS)
{
    // Fallback height, kept when there is no window yet or no device context can be had.
    lpMIS->itemHeight = 16;
    if (m_hWnd == NULL)
        return;
    try
    {
        CClientDC dc(this);
        TEXTMETRIC tm;
        if (dc.GetTextMetrics(&tm))
            lpMIS->itemHeight = (UINT)tm.tmHeight;
    }
    catch (CResourceException* e)
    {
        e->Delete();
    }
}

void CColorComboBox::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    int nSaved = pDC->SaveDC();
    CRect item(lpDIS->rcItem);
    BOOL bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
    pDC->FillSolidRect(&item, ::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    int nEntry = (int)lpDIS->itemData;
    // An item ID of -1 means there is no item to draw, so only the background is painted.
    if (lpDIS->itemID != (UINT)-1 && nEntry >= 0 && nEntry < m_nEntries)
    {
        // Swatch and text meet at x = 35. For an item from 0 to 120, the swatch spans 1 to 34 and
        // the text 37 to 118.
        CRect swatch(item.left, item.top, 35, item.bottom);
        swatch.DeflateRect(1, 1);
        CBrush brush((*m_pColors)[nEntry]);
        pDC->SelectObject(&brush);
        pDC->Rectangle(&swatch);
        CRect text(35, item.top, item.right, item.bottom);
        text.DeflateRect(2, 0);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        pDC->DrawText((*m_pNames)[nEntry], &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    pDC->RestoreDC(nSaved);
}

void CColorComboBox::SetColor(COLORREF color)
{
    for (int i = 0; i < m_nEntries; i++)
        if ((*m_pColors)[i] == color)
        {
            // Uses the entry index as list position, so items must stay in the order they were
            // added. An unknown colour leaves the selection unchanged.
            SetCurSel(i);
            return;
        }
}

COLORREF CColorComboBox::GetColor() const
{
    if (m_nEntries == 0)
        return 0;
    int nSel = m_hWnd != NULL ? GetCurSel() : CB_ERR;
    DWORD_PTR nEntry = nSel >= 0 ? GetItemData(nSel) : 0;
    // With no window, no selection or item data out of range, the first entry's colour is
    // returned.
    return (*m_pColors)[nEntry < (DWORD_PTR)m_nEntries ? (int)nEntry : 0];
}
