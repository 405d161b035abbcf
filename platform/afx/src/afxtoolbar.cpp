// Toolbars over the system's toolbar control: loading the toolbar resource
// and its bitmap, button styles, states and texts, layout when docked or
// floating, command UI of the buttons, and the control's own wrapper.
#include "afximpl.h"

#include <vector>

IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

// ---------------------------------------------------------------------------
// Toolbar control

CToolBarCtrl::~CToolBarCtrl() {}

// Registers the common controls before creating the window, since the toolbar class must exist by
// then.
BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    AfxInitCommonControls();
    if (!CWnd::Create(TOOLBARCLASSNAMEA, NULL, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // The control learns the layout of TBBUTTON from this size, so it has to come before the first
    // button is added.
    SetButtonStructSize(sizeof(TBBUTTON));
    return TRUE;
}

// Like the other state calls below, this takes the button's command ID, not its position; the new
// state travels in the low word of LPARAM.
BOOL CToolBarCtrl::EnableButton(int nID, BOOL bEnable)
{
    return (BOOL)::SendMessage(m_hWnd, TB_ENABLEBUTTON, (WPARAM)nID, MAKELPARAM(bEnable, 0));
}
BOOL CToolBarCtrl::CheckButton(int nID, BOOL bCheck)
{
    return (BOOL)::SendMessage(m_hWnd, TB_CHECKBUTTON, (WPARAM)nID, MAKELPARAM(bCheck, 0));
}
BOOL CToolBarCtrl::PressButton(int nID, BOOL bPress)
{
    return (BOOL)::SendMessage(m_hWnd, TB_PRESSBUTTON, (WPARAM)nID, MAKELPARAM(bPress, 0));
}
BOOL CToolBarCtrl::HideButton(int nID, BOOL bHide)
{
    return (BOOL)::SendMessage(m_hWnd, TB_HIDEBUTTON, (WPARAM)nID, MAKELPARAM(bHide, 0));
}
BOOL CToolBarCtrl::IsButtonEnabled(int nID) const
{
    return (BOOL)::SendMessage(m_hWnd, TB_ISBUTTONENABLED, (WPARAM)nID, 0);
}
BOOL CToolBarCtrl::IsButtonChecked(int nID) const
{
    return (BOOL)::SendMessage(m_hWnd, TB_ISBUTTONCHECKED, (WPARAM)nID, 0);
}
BOOL CToolBarCtrl::IsButtonPressed(int nID) const
{
    return (BOOL)::SendMessage(m_hWnd, TB_ISBUTTONPRESSED, (WPARAM)nID, 0);
}
BOOL CToolBarCtrl::IsButtonHidden(int nID) const
{
    return (BOOL)::SendMessage(m_hWnd, TB_ISBUTTONHIDDEN, (WPARAM)nID, 0);
}
// Replaces the whole set of TBSTATE_ bits, so a caller who wants to change one bit reads GetState
// first and passes the others back.
BOOL CToolBarCtrl::SetState(int nID, UINT nState)
{
    return (BOOL)::SendMessage(m_hWnd, TB_SETSTATE, (WPARAM)nID, MAKELPARAM(nState, 0));
}
// The control answers -1 when no button has this command, which must not be read as a set of bits.
int CToolBarCtrl::GetState(int nID) const
{
    return (int)::SendMessage(m_hWnd, TB_GETSTATE, (WPARAM)nID, 0);
}
// The control loads the bitmap itself from the module that the resource chain finds. The result is
// the index of the first new image, or -1.
int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID)
{
    TBADDBITMAP tbab;
    tbab.hInst = AfxFindResourceHandle(MAKEINTRESOURCE(nBitmapID), RT_BITMAP);
    tbab.nID = nBitmapID;
    return (int)::SendMessage(m_hWnd, TB_ADDBITMAP, (WPARAM)nNumButtons, (LPARAM)&tbab);
}
int CToolBarCtrl::AddBitmap(int nNumButtons, CBitmap* pBitmap)
{
    TBADDBITMAP tbab;
    // A null module tells the control that nID holds a bitmap handle instead of a resource number.
    tbab.hInst = NULL;
    tbab.nID = (UINT_PTR)pBitmap->GetSafeHandle();
    return (int)::SendMessage(m_hWnd, TB_ADDBITMAP, (WPARAM)nNumButtons, (LPARAM)&tbab);
}
BOOL CToolBarCtrl::AddButtons(int nNumButtons, LPTBBUTTON lpButtons)
{
    return (BOOL)::SendMessage(m_hWnd, TB_ADDBUTTONSA, (WPARAM)nNumButtons, (LPARAM)lpButtons);
}
// The new button goes to the left of the one at nIndex.
BOOL CToolBarCtrl::InsertButton(int nIndex, LPTBBUTTON lpButton)
{
    return (BOOL)::SendMessage(m_hWnd, TB_INSERTBUTTONA, (WPARAM)nIndex, (LPARAM)lpButton);
}
BOOL CToolBarCtrl::DeleteButton(int nIndex)
{
    return (BOOL)::SendMessage(m_hWnd, TB_DELETEBUTTON, (WPARAM)nIndex, 0);
}
// Hands out the button as the control keeps it, with TBSTATE_ENABLED set for an enabled button.
// CToolBar::_GetButton turns that bit round, so a TBBUTTON from one must not be written back
// through the other unchanged.
BOOL CToolBarCtrl::GetButton(int nIndex, LPTBBUTTON lpButton) const
{
    return (BOOL)::SendMessage(m_hWnd, TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)lpButton);
}
int CToolBarCtrl::GetButtonCount() const
{
    return (int)::SendMessage(m_hWnd, TB_BUTTONCOUNT, 0, 0);
}
// Fails for a hidden button, which has no rectangle.
BOOL CToolBarCtrl::GetItemRect(int nIndex, LPRECT lpRect) const
{
    return (BOOL)::SendMessage(m_hWnd, TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect);
}
// A module in WPARAM makes the control read LPARAM as a string number; the result is the string's
// index in the control's pool.
int CToolBarCtrl::AddString(UINT nStringID)
{
    return (int)::SendMessage(m_hWnd, TB_ADDSTRINGA,
                              (WPARAM)AfxFindStringResourceHandle(nStringID), (LPARAM)nStringID);
}
// Without a module LPARAM points to text: strings one after another, each with its terminator, and
// one more null at the end of the list.
int CToolBarCtrl::AddStrings(LPCTSTR lpszStrings)
{
    return (int)::SendMessage(m_hWnd, TB_ADDSTRINGA, 0, (LPARAM)lpszStrings);
}
void CToolBarCtrl::AutoSize() { ::SendMessage(m_hWnd, TB_AUTOSIZE, 0, 0); }
void CToolBarCtrl::Customize() { ::SendMessage(m_hWnd, TB_CUSTOMIZE, 0, 0); }
// Saving and restoring are the same message, told apart by WPARAM: TRUE writes the toolbar's state
// under the key, FALSE in RestoreState reads it.
void CToolBarCtrl::SaveState(HKEY hKeyRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName)
{
    TBSAVEPARAMSA tbs;
    tbs.hkr = hKeyRoot;
    tbs.pszSubKey = lpszSubKey;
    tbs.pszValueName = lpszValueName;
    ::SendMessage(m_hWnd, TB_SAVERESTOREA, (WPARAM)TRUE, (LPARAM)&tbs);
}
void CToolBarCtrl::RestoreState(HKEY hKeyRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName)
{
    TBSAVEPARAMSA tbs;
    tbs.hkr = hKeyRoot;
    tbs.pszSubKey = lpszSubKey;
    tbs.pszValueName = lpszValueName;
    ::SendMessage(m_hWnd, TB_SAVERESTOREA, (WPARAM)FALSE, (LPARAM)&tbs);
}
// The control's -1 for an unknown command arrives here as the largest UINT, so callers compare
// with (UINT)-1 and not with a value below 0.
UINT CToolBarCtrl::CommandToIndex(UINT nID) const
{
    return (UINT)::SendMessage(m_hWnd, TB_COMMANDTOINDEX, (WPARAM)nID, 0);
}
BOOL CToolBarCtrl::SetButtonSize(CSize size)
{
    return (BOOL)::SendMessage(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy));
}
// The control takes a new image size only before the first bitmap is added.
BOOL CToolBarCtrl::SetBitmapSize(CSize size)
{
    return (BOOL)::SendMessage(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy));
}
CSize CToolBarCtrl::GetButtonSize() const
{
    // Width and height come packed in one value, width in the low word.
    DWORD dw = (DWORD)::SendMessage(m_hWnd, TB_GETBUTTONSIZE, 0, 0);
    return CSize(LOWORD(dw), HIWORD(dw));
}
void CToolBarCtrl::SetButtonStructSize(int nSize)
{
    ::SendMessage(m_hWnd, TB_BUTTONSTRUCTSIZE, (WPARAM)nSize, 0);
}
// The point is in client coordinates. A result of 0 or more is a button's index; a negative one
// means a separator or a place off the buttons.
int CToolBarCtrl::HitTest(LPPOINT ppt) const
{
    return (int)::SendMessage(m_hWnd, TB_HITTEST, 0, (LPARAM)ppt);
}
// A WPARAM of 0 applies the value to all extended styles at once, so styles missing from dwExStyle
// are switched off. The result is the previous set.
DWORD CToolBarCtrl::SetExtendedStyle(DWORD dwExStyle)
{
    return (DWORD)::SendMessage(m_hWnd, TB_SETEXTENDEDSTYLE, 0, (LPARAM)dwExStyle);
}
DWORD CToolBarCtrl::GetExtendedStyle() const
{
    return (DWORD)::SendMessage(m_hWnd, TB_GETEXTENDEDSTYLE, 0, 0);
}
BOOL CToolBarCtrl::GetMaxSize(LPSIZE pSize) const
{
    return (BOOL)::SendMessage(m_hWnd, TB_GETMAXSIZE, 0, (LPARAM)pSize);
}
void CToolBarCtrl::SetOwner(CWnd* pWnd)
{
    ::SendMessage(m_hWnd, TB_SETPARENT, (WPARAM)pWnd->GetSafeHwnd(), 0);
}

// ---------------------------------------------------------------------------
// Toolbar

namespace {

// The toolbar resource (RT_TOOLBAR): version 1, image width and height, the
// number of items, then the items.
struct CToolBarData
{
    WORD wVersion;
    WORD wWidth;
    WORD wHeight;
    // Each item is one WORD holding a command ID, with 0 for a separator. The items start right
    // behind this 8-byte header.
    WORD wItemCount;
};

} // namespace

// The default sizes agree with the rule LoadToolBar uses, the image plus 7 each way: 16 x 15 gives
// 23 x 22.
CToolBar::CToolBar()
    : m_hbmImageWell(NULL), m_pStringMap(NULL), m_sizeButton(23, 22), m_sizeImage(16, 15),
      m_bDelayedButtonLayout(TRUE)
{
    m_cxLeftBorder = m_cxRightBorder = 1;
    m_cyTopBorder = m_cyBottomBorder = 1;
}

// The toolbar owns the bitmap that SetBitmap accepted and the map of button texts.
CToolBar::~CToolBar()
{
    if (m_hbmImageWell != NULL)
        ::DeleteObject(m_hbmImageWell);
    delete m_pStringMap;
    m_pStringMap = NULL;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The rectangle is a mere carrier for the four border widths; CreateEx takes it apart again.
    return CreateEx(pParentWnd, 0, dwStyle, CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder,
                                                  m_cyBottomBorder),
                    nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders,
                        UINT nID)
{
    if (pParentWnd == NULL)
        return FALSE;
    SetBorders(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
    DWORD dwWndStyle = TakeBarStyle(dwStyle);
    // The framework places the control itself.
    dwWndStyle |= CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    // The low word of a window style belongs to the control, the high word to the window system.
    // The mask keeps dwCtrlStyle from changing WS_ bits.
    dwWndStyle |= dwCtrlStyle & 0xFFFF;
    if (m_dwStyle & CBRS_TOOLTIPS)
        dwWndStyle |= TBSTYLE_TOOLTIPS;
    AfxInitCommonControls();
    // Created without a size; the layout functions below work out how much room the bar needs.
    CRect rect(0, 0, 0, 0);
    if (!CWnd::Create(TOOLBARCLASSNAMEA, NULL, dwWndStyle, rect, pParentWnd, nID))
        return FALSE;
    ::SendMessage(m_hWnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Drop-down arrows of TBSTYLE_DROPDOWN buttons are drawn.
    ::SendMessage(m_hWnd, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // Sends the sizes chosen so far to the new control, including those set by a SetSizes call
    // before the window existed.
    SetSizes(m_sizeButton, m_sizeImage);
    // The frame's styles took the room; the window frame changes with them.
    SetWindowPos(NULL, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

void CToolBar::SetBarStyle(DWORD dwStyle)
{
    CControlBar::SetBarStyle(dwStyle);
    // A new style can change how the bar is arranged, so the layout has to be worked out again.
    m_bDelayedButtonLayout = TRUE;
}

// Smaller buttons are widened without an error: for an image of 16 x 15 the least size is 23 x 21.
void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    // A button has room for its image and three pixels each side.
    if (sizeButton.cx < sizeImage.cx + 7)
        sizeButton.cx = sizeImage.cx + 7;
    if (sizeButton.cy < sizeImage.cy + 6)
        sizeButton.cy = sizeImage.cy + 6;
    // Kept even without a window; CreateEx passes them to the control later.
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    if (m_hWnd != NULL)
    {
        ::SendMessage(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
        ::SendMessage(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
        Invalidate();
    }
}

// Fits the borders around the button height so that the bar comes out cyHeight tall. Each drawn
// edge takes 2 pixels off first. With 33 pixels, no edges and buttons of 22, the bottom border
// gets 5 and the top one 6.
void CToolBar::SetHeight(int cyHeight)
{
    int nHeight = cyHeight;
    if (m_dwStyle & CBRS_BORDER_TOP)
        cyHeight -= 2;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        cyHeight -= 2;
    m_cyBottomBorder = (cyHeight - m_sizeButton.cy) / 2;
    // The top takes what the halving left over, so the two borders and the button add up exactly.
    m_cyTopBorder = cyHeight - m_sizeButton.cy - m_cyBottomBorder;
    // Buttons taller than the room would give negative borders; the bar is then higher than asked
    // for.
    if (m_cyTopBorder < 0)
        m_cyTopBorder = 0;
    if (m_cyBottomBorder < 0)
        m_cyBottomBorder = 0;
    (void)nHeight;
    // Borders count as part of the window's frame, which is recalculated only on SWP_FRAMECHANGED.
    if (m_hWnd != NULL)
        SetWindowPos(NULL, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Builds the buttons, then sets the sizes, then loads the bitmap of the same name. The window must
// exist. The sizes must come before the bitmap, because SetBitmap divides the bitmap's width by
// the image width to count the images.
BOOL CToolBar::LoadToolBar(LPCTSTR lpszResourceName)
{
    if (m_hWnd == NULL)
        return FALSE;
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_TOOLBAR);
    HRSRC hRsrc = hInst != NULL ? ::FindResourceA(hInst, lpszResourceName, RT_TOOLBAR) : NULL;
    if (hRsrc == NULL)
        return FALSE;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRsrc);
    const BYTE* pBytes = hGlobal != NULL ? (const BYTE*)::LockResource(hGlobal) : NULL;
    DWORD cbData = ::SizeofResource(hInst, hRsrc);
    if (pBytes == NULL || cbData < sizeof(CToolBarData))
        return FALSE;
    // A resource is outside data: its header and item count are checked
    // against its size.
    CToolBarData header;
    // Copied out byte by byte, so the resource's alignment does not matter; the items below are
    // read the same way.
    memcpy(&header, pBytes, sizeof(header));
    // Ten items need 8 + 10 * 2 = 28 bytes; a shorter resource is refused before the items are
    // read.
    if (header.wVersion != 1 || header.wWidth == 0 || header.wHeight == 0
        || sizeof(CToolBarData) + (size_t)header.wItemCount * sizeof(WORD) > cbData)
        return FALSE;
    std::vector<UINT> items(header.wItemCount);
    for (UINT i = 0; i < header.wItemCount; i++)
    {
        WORD w;
        memcpy(&w, pBytes + sizeof(CToolBarData) + i * sizeof(WORD), sizeof(WORD));
        items[i] = w;
    }
    // An empty vector has no first element to point to, so NULL goes with a count of 0, and
    // SetButtons then just clears the bar.
    if (!SetButtons(items.empty() ? NULL : &items[0], (int)items.size()))
        return FALSE;
    // Image plus 7 in both directions, one more in height than the minimum SetSizes insists on.
    SetSizes(CSize(header.wWidth + 7, header.wHeight + 7), CSize(header.wWidth, header.wHeight));
    // The buttons are in place by now, so a result of FALSE from here does not mean the bar is
    // unchanged.
    return LoadBitmap(lpszResourceName);
}

BOOL CToolBar::LoadBitmap(LPCTSTR lpszResourceName)
{
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    if (hInst == NULL)
        return FALSE;
    // The standard button greys follow the system's colours.
    HBITMAP hbm = (HBITMAP)::LoadImageA(hInst, lpszResourceName, IMAGE_BITMAP, 0, 0,
                                        LR_LOADMAP3DCOLORS);
    if (hbm == NULL)
        return FALSE;
    // From here on the bitmap is SetBitmap's business; when it succeeds, the toolbar keeps the
    // handle.
    return SetBitmap(hbm);
}

BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell)
{
    if (hbmImageWell == NULL || m_hWnd == NULL)
        return FALSE;
    BITMAP bitmap;
    if (::GetObjectA(hbmImageWell, sizeof(BITMAP), &bitmap) == 0 || m_sizeImage.cx <= 0)
        return FALSE;
    // Images lie side by side: 160 pixels at 16 each make 10. A remainder too narrow for an image
    // is not counted.
    int nImages = bitmap.bmWidth / m_sizeImage.cx;
    BOOL bResult;
    if (m_hbmImageWell == NULL)
    {
        TBADDBITMAP tbab;
        tbab.hInst = NULL;
        tbab.nID = (UINT_PTR)hbmImageWell;
        // The control answers with the index of the first new image. It has to be 0, since
        // SetButtons numbers its images from 0; a failure gives -1.
        bResult = ::SendMessage(m_hWnd, TB_ADDBITMAP, (WPARAM)nImages, (LPARAM)&tbab) == 0;
    }
    else
    {
        // Later bitmaps take the place of the old one, so the image indexes in the buttons keep
        // their meaning.
        TBREPLACEBITMAP tbrb;
        tbrb.hInstOld = NULL;
        tbrb.nIDOld = (UINT_PTR)m_hbmImageWell;
        tbrb.hInstNew = NULL;
        tbrb.nIDNew = (UINT_PTR)hbmImageWell;
        tbrb.nButtons = nImages;
        bResult = (BOOL)::SendMessage(m_hWnd, TB_REPLACEBITMAP, 0, (LPARAM)&tbrb);
    }
    // When the control refuses, the new bitmap is deleted and the old one stays in use. The caller
    // must not use the handle again.
    if (!bResult)
    {
        ::DeleteObject(hbmImageWell);
        return FALSE;
    }
    // The old bitmap may go only now, after the control has switched to the new one.
    if (m_hbmImageWell != NULL)
        ::DeleteObject(m_hbmImageWell);
    m_hbmImageWell = hbmImageWell;
    return TRUE;
}

// Replaces the whole set of buttons. An entry of 0 makes a separator, other entries make plain
// buttons with consecutive images: {100, 0, 101} gives image 0, a separator, image 1. A null array
// makes nIDCount buttons with command 0, to be filled in later by SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    if (m_hWnd == NULL || nIDCount < 0)
        return FALSE;
    int nCount = (int)::SendMessage(m_hWnd, TB_BUTTONCOUNT, 0, 0);
    // Deleting moves the remaining buttons down, so position 0 is the right one each time.
    while (nCount-- > 0)
        ::SendMessage(m_hWnd, TB_DELETEBUTTON, 0, 0);

    TBBUTTON button;
    memset(&button, 0, sizeof(button));
    // -1 stands for no text; the 0 left by memset would name the first string of the pool.
    button.iString = -1;
    int iImage = 0;
    for (int i = 0; i < nIDCount; i++)
    {
        button.fsState = TBSTATE_ENABLED;
        // The assignment inside the test is intended: it stores the command and compares it with 0
        // in one go. A null array stops the test early and ends up in the branch for buttons.
        if (lpIDArray != NULL && (button.idCommand = (int)lpIDArray[i]) == 0)
        {
            // A separator's width rides in its image field.
            button.fsStyle = TBSTYLE_SEP;
            button.iBitmap = 6;
        }
        else
        {
            button.fsStyle = TBSTYLE_BUTTON;
            // Separators use up no image, so the count advances for buttons alone.
            button.iBitmap = iImage++;
            if (lpIDArray == NULL)
                button.idCommand = 0;
        }
        if (!::SendMessage(m_hWnd, TB_ADDBUTTONSA, 1, (LPARAM)&button))
            return FALSE;
    }
    m_nCount = (int)::SendMessage(m_hWnd, TB_BUTTONCOUNT, 0, 0);
    // The new buttons have no wrap marks yet; CalcLayout sets them and clears this flag.
    m_bDelayedButtonLayout = TRUE;
    return TRUE;
}

// Gives -1 when no button has the command.
int CToolBar::CommandToIndex(UINT nIDFind) const
{
    return (int)::SendMessage(m_hWnd, TB_COMMANDTOINDEX, (WPARAM)nIDFind, 0);
}

// A bad index gives 0, the same as a separator, because _GetButton clears its result on failure.
UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON button;
    _GetButton(nIndex, &button);
    return (UINT)button.idCommand;
}

// Leaves an empty rectangle for a hidden button or a bad index, so callers need no result to test.
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (!::SendMessage(m_hWnd, TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect))
        ::SetRectEmpty(lpRect);
}

// Reads a button in the form the toolbar's TBBS_ styles use: the bit at TBSTATE_ENABLED is set
// when the button is disabled. _SetButton is the counterpart and turns it back. A failed read
// gives command 0, no style, no state and text -1.
void CToolBar::_GetButton(int nIndex, TBBUTTON* pButton) const
{
    memset(pButton, 0, sizeof(TBBUTTON));
    if (m_hWnd == NULL || !::SendMessage(m_hWnd, TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)pButton))
    {
        pButton->iString = -1;
        return;
    }
    // TBBS_DISABLED is the enabled bit turned round.
    pButton->fsState ^= TBSTATE_ENABLED;
}

// Writes a button that came from _GetButton. Command, image, state, style and data go in one
// message; a changed text needs the button replaced. A bad index does nothing.
void CToolBar::_SetButton(int nIndex, TBBUTTON* pButton)
{
    // The button as it is now, read raw, serves to check the index and to see whether the text
    // differs.
    TBBUTTON old;
    if (m_hWnd == NULL || !::SendMessage(m_hWnd, TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)&old))
        return;
    TBBUTTONINFOA info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    // TBIF_BYINDEX makes WPARAM a position. Command IDs would not do, as separators all share 0.
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE | TBIF_LPARAM;
    info.idCommand = pButton->idCommand;
    info.iImage = pButton->iBitmap;
    info.fsState = (BYTE)(pButton->fsState ^ TBSTATE_ENABLED);
    info.fsStyle = pButton->fsStyle;
    info.lParam = pButton->dwData;
    ::SendMessage(m_hWnd, TB_SETBUTTONINFOA, (WPARAM)nIndex, (LPARAM)&info);
    if (pButton->iString != old.iString)
    {
        // The text changes only by replacing the button.
        TBBUTTON button = *pButton;
        // The copy is still in the toolbar's form, and TB_INSERTBUTTON wants the control's, so the
        // enabled bit is turned here too.
        button.fsState ^= TBSTATE_ENABLED;
        ::SendMessage(m_hWnd, TB_DELETEBUTTON, (WPARAM)nIndex, 0);
        ::SendMessage(m_hWnd, TB_INSERTBUTTONA, (WPARAM)nIndex, (LPARAM)&button);
    }
    // Text, style or state can change a button's width or hide it, so the rows may no longer be
    // right.
    m_bDelayedButtonLayout = TRUE;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    TBBUTTON button;
    _GetButton(nIndex, &button);
    // Style in the low word, state in the high word: a disabled check button has style 0x02 and
    // state 0x04, which gives 0x00040002.
    return MAKELONG(button.fsStyle, button.fsState);
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    TBBUTTON button;
    _GetButton(nIndex, &button);
    // An unchanged style sends nothing, which spares the control a redraw and the bar a new
    // layout.
    if (button.fsStyle != (BYTE)LOWORD(nStyle) || button.fsState != (BYTE)HIWORD(nStyle))
    {
        button.fsStyle = (BYTE)LOWORD(nStyle);
        button.fsState = (BYTE)HIWORD(nStyle);
        _SetButton(nIndex, &button);
    }
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    TBBUTTON button;
    _GetButton(nIndex, &button);
    nID = (UINT)button.idCommand;
    nStyle = MAKELONG(button.fsStyle, button.fsState);
    // For a separator this is its width in pixels, not an image.
    iImage = button.iBitmap;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    TBBUTTON button;
    _GetButton(nIndex, &button);
    // A copy taken before the changes, so that the comparison below can skip _SetButton when
    // nothing differs. Text and data stay as they were read.
    TBBUTTON save = button;
    button.idCommand = (int)nID;
    button.iBitmap = iImage;
    button.fsStyle = (BYTE)LOWORD(nStyle);
    button.fsState = (BYTE)HIWORD(nStyle);
    if (memcmp(&save, &button, sizeof(save)) != 0)
        _SetButton(nIndex, &button);
}

// Gives a button its text by way of the control's string pool. m_pStringMap remembers the pool
// index of each text, so the same text on several buttons is added once.
BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    if (lpszText == NULL)
        return FALSE;
    // One entry of the control's string pool per distinct text.
    int nString = -1;
    void* p;
    // The map's pointer values are pool indexes in disguise and must not be dereferenced.
    if (m_pStringMap != NULL && m_pStringMap->Lookup(lpszText, p))
        nString = (int)(INT_PTR)p;
    if (nString == -1)
    {
        if (m_pStringMap == NULL)
            m_pStringMap = new CMapStringToPtr;
        // The pool takes a list of strings ending with an empty one.
        size_t nLen = strlen(lpszText);
        // Two bytes more than the text: its own terminator and the empty string that closes the
        // list.
        std::vector<char> buf(nLen + 2, '\0');
        memcpy(&buf[0], lpszText, nLen);
        nString = (int)::SendMessage(m_hWnd, TB_ADDSTRINGA, 0, (LPARAM)&buf[0]);
        if (nString == -1)
            return FALSE;
        // Entered after the control has accepted the text, so the map holds no index that failed.
        m_pStringMap->SetAt(lpszText, (void*)(INT_PTR)nString);
    }
    TBBUTTON button;
    _GetButton(nIndex, &button);
    button.iString = nString;
    _SetButton(nIndex, &button);
    return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const
{
    CString strResult;
    GetButtonText(nIndex, strResult);
    return strResult;
}

// Searches the map backwards, from pool index to text, one entry at a time. It finds texts set
// through SetButtonText; strings added to the control by another way give an empty result.
void CToolBar::GetButtonText(int nIndex, CString& rString) const
{
    rString.Empty();
    if (m_pStringMap == NULL)
        return;
    TBBUTTON button;
    _GetButton(nIndex, &button);
    // A negative index means the button has no text.
    if (button.iString < 0)
        return;
    POSITION pos = m_pStringMap->GetStartPosition();
    CString str;
    void* p;
    while (pos != NULL)
    {
        m_pStringMap->GetNextAssoc(pos, str, p);
        if ((INT_PTR)p == button.iString)
        {
            rString = str;
            return;
        }
    }
}

// Gives the command under a point in client coordinates, or -1 off the buttons and on separators.
int CToolBar::HitTestCommand(CPoint point) const
{
    if (m_hWnd == NULL)
        return -1;
    int nIndex = (int)::SendMessage(m_hWnd, TB_HITTEST, 0, (LPARAM)&point);
    if (nIndex < 0)
        return -1;
    TBBUTTON button;
    _GetButton(nIndex, &button);
    if (button.fsStyle & TBSTYLE_SEP)
        return -1;
    return button.idCommand;
}

// ---------------------------------------------------------------------------
// Layout

int CToolBar::WrapToolBar(TBBUTTON* pData, int nCount, int nWidth)
{
    // Counts the breaks; the rows are one more. With buttons of 23, a separator of 6 and a width
    // of 60, the row A B | C D reaches 52 after the separator. C would make it 75, so the
    // separator gets the wrap mark and C starts the second row: 2 rows.
    int nResult = 0;
    int x = 0;
    for (int i = 0; i < nCount; i++)
    {
        // Old marks are cleared on the way, so the result does not depend on an earlier layout.
        pData[i].fsState &= ~TBSTATE_WRAP;
        if (pData[i].fsState & TBSTATE_HIDDEN)
            continue;
        // A separator's width is in its image field.
        int dx = (pData[i].fsStyle & TBSTYLE_SEP) ? pData[i].iBitmap : m_sizeButton.cx;
        // The test x > 0 lets the first button of a row stay even if it is wider than nWidth;
        // otherwise the loop would break the same row forever.
        if (x + dx > nWidth && x > 0)
        {
            // Break after the nearest separator before this button, else
            // after the button before it.
            BOOL bFound = FALSE;
            // The search back ends at the previous wrap mark, so a separator of an earlier row is
            // not used again.
            for (int j = i; j >= 0 && !(pData[j].fsState & TBSTATE_WRAP); j--)
            {
                if ((pData[j].fsStyle & TBSTYLE_SEP) && !(pData[j].fsState & TBSTATE_HIDDEN)
                    && pData[j].idCommand == 0)
                {
                    pData[j].fsState |= TBSTATE_WRAP;
                    bFound = TRUE;
                    // Resumes after the separator. Buttons between it and the one that did not fit
                    // are measured again as part of the new row.
                    i = j;
                    break;
                }
            }
            if (!bFound && i > 0)
            {
                pData[i - 1].fsState |= TBSTATE_WRAP;
                // Cancels the loop's increment, so the button that did not fit is measured again
                // at the start of the new row.
                i--;
            }
            x = 0;
            nResult++;
            continue;
        }
        x += dx;
    }
    return nResult + 1;
}

void CToolBar::SizeToolBar(TBBUTTON* pData, int nCount, int nLength, BOOL bVert)
{
    // In a column nLength has no say.
    if (bVert)
    {
        // A column: every button begins a row of its own.
        for (int i = 0; i < nCount; i++)
            pData[i].fsState |= TBSTATE_WRAP;
        return;
    }
    // Docked along a side: one row as long as it needs (the override of
    // WrapToolBar still decides what a button measures).
    WrapToolBar(pData, nCount, nLength > 0 ? nLength : 32767);
}

// Adds up the rows that the wrap marks describe: the widest row gives the width, the rows together
// the height. In the example at WrapToolBar, with buttons 23 x 22, the first row is 52 wide and 22
// + 6 high, the second 46 wide and 22 high, which makes 52 x 50.
CSize CToolBar::CalcSize(TBBUTTON* pData, int nCount)
{
    CSize size(0, 0);
    int x = 0, y = 0;
    int cyRow = m_sizeButton.cy;
    // Texts make buttons taller and wider: the control's own measure.
    DWORD dwSize = (DWORD)::SendMessage(m_hWnd, TB_GETBUTTONSIZE, 0, 0);
    int cxButton = LOWORD(dwSize) > 0 ? LOWORD(dwSize) : m_sizeButton.cx;
    int cyButton = HIWORD(dwSize) > 0 ? HIWORD(dwSize) : m_sizeButton.cy;
    cyRow = cyButton;
    for (int i = 0; i < nCount; i++)
    {
        if (pData[i].fsState & TBSTATE_HIDDEN)
            continue;
        int cx = (pData[i].fsStyle & TBSTYLE_SEP) ? pData[i].iBitmap : cxButton;
        // A drop-down button is wider than the common size because of its arrow, so its real
        // rectangle is asked for.
        if ((pData[i].fsStyle & TBSTYLE_DROPDOWN) && !(pData[i].fsStyle & TBSTYLE_SEP))
        {
            RECT rcItem;
            if (::SendMessage(m_hWnd, TB_GETITEMRECT, (WPARAM)i, (LPARAM)&rcItem))
                cx = rcItem.right - rcItem.left;
        }
        x += cx;
        if (x > size.cx)
            size.cx = x;
        if (pData[i].fsState & TBSTATE_WRAP)
        {
            x = 0;
            y += cyRow;
            // A separator that ends a row is drawn as a horizontal line.
            if (pData[i].fsStyle & TBSTYLE_SEP)
                y += pData[i].iBitmap;
        }
    }
    // The last row usually carries no wrap mark and has not been added to y yet.
    size.cy = y + cyRow;
    // If the last button does carry a mark, its row is already in y. Three buttons of 22 in a
    // column give 66, not 88.
    if (x == 0 && y > 0)
        size.cy = y;
    return size;
}

// Works on a copy of the control's buttons: reads them, sets the wrap marks, writes the states
// back, then measures. The states here are in the control's own form, so the enabled bit is not
// turned as in _GetButton.
CSize CToolBar::CalcLayout(DWORD dwMode, int nLength)
{
    int nCount = m_hWnd != NULL ? (int)::SendMessage(m_hWnd, TB_BUTTONCOUNT, 0, 0) : 0;
    // Zero buttons give an empty vector, whose first element must not be touched; hence the nCount
    // > 0 tests below.
    std::vector<TBBUTTON> buttons((size_t)(nCount > 0 ? nCount : 0));
    for (int i = 0; i < nCount; i++)
        ::SendMessage(m_hWnd, TB_GETBUTTON, (WPARAM)i, (LPARAM)&buttons[(size_t)i]);

    BOOL bVert = (dwMode & LM_VERTDOCK) != 0;
    if (nCount > 0)
    {
        // Docked horizontally the length is -1, which SizeToolBar turns into a single long row.
        SizeToolBar(&buttons[0], nCount, (dwMode & LM_HORZDOCK) ? -1 : nLength, bVert);
        // The wrap marks go back into the control.
        for (int i = 0; i < nCount; i++)
        {
            LRESULT nState = ::SendMessage(m_hWnd, TB_GETSTATE, (WPARAM)buttons[(size_t)i].idCommand, 0);
            TBBUTTONINFOA info;
            memset(&info, 0, sizeof(info));
            info.cbSize = sizeof(info);
            // By position, since a command ID would not tell separators apart.
            info.dwMask = TBIF_BYINDEX | TBIF_STATE;
            info.fsState = buttons[(size_t)i].fsState;
            if (nState != -1)
                ::SendMessage(m_hWnd, TB_SETBUTTONINFOA, (WPARAM)i, (LPARAM)&info);
        }
    }
    CSize size = nCount > 0 ? CalcSize(&buttons[0], nCount) : CSize(0, m_sizeButton.cy);

    // Room for borders and gripper.
    CRect rect(0, 0, 0, 0);
    // Starting from an empty rectangle, insets make width and height negative, so subtracting them
    // enlarges the bar: one pixel on each side gives a width of -2 and adds 2.
    CalcInsideRect(rect, !bVert);
    size.cx -= rect.Width();
    size.cy -= rect.Height();
    if ((dwMode & LM_STRETCH) && !(dwMode & LM_MRUWIDTH))
    {
        // 32767 stands for as long as possible in the direction of the bar.
        if (dwMode & LM_HORZ)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    // The wrap marks now match the buttons, until one of the functions above sets the flag again.
    m_bDelayedButtonLayout = FALSE;
    return size;
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    DWORD dwMode = bStretch ? LM_STRETCH : 0;
    // A horizontal bar becomes one row, a vertical one a column with one button to a row.
    dwMode |= bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK;
    return CalcLayout(dwMode);
}

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    // The remembered width replaces the caller's length before the commit below, so a call with
    // both flags stores the same width again.
    if (dwMode & LM_MRUWIDTH)
        nLength = m_nMRUWidth;
    // A length of 0 or less is no real width and leaves the remembered one alone.
    if ((dwMode & LM_COMMIT) && nLength > 0)
        m_nMRUWidth = nLength;
    return CalcLayout(dwMode, nLength);
}

// ---------------------------------------------------------------------------
// Command UI of the buttons

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // One CCmdUI serves all buttons; just the index and the command change from round to round.
    // m_pOther tells the handlers' calls which window the index belongs to.
    CCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)::SendMessage(m_hWnd, TB_BUTTONCOUNT, 0, 0);
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++)
    {
        TBBUTTON button;
        if (!::SendMessage(m_hWnd, TB_GETBUTTON, (WPARAM)state.m_nIndex, (LPARAM)&button))
            continue;
        state.m_nID = (UINT)button.idCommand;
        if ((button.fsStyle & TBSTYLE_SEP) || state.m_nID == 0)
            continue;
        // The toolbar's own handlers first, then the frame's routing.
        if (CWnd::OnCmdMsg(state.m_nID, (int)CN_UPDATE_COMMAND_UI, &state, NULL))
            continue;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
    // Ordinary child controls placed on the bar are no toolbar buttons and get their update here.
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

namespace {

// The control's answer to a size message; what it took is remembered.
LRESULT SizeMessage(CSize& rSize, LPARAM lParam, LRESULT lResult)
{
    // A size the control refused must not be remembered, or the layout would work with sizes that
    // are not in use.
    if (lResult)
        rSize = CSize(LOWORD(lParam), HIWORD(lParam));
    return lResult;
}

} // namespace

// Default passes the message on to the control first, and its answer decides whether m_sizeButton
// changes. This keeps the member right even when the message comes from outside SetSizes, for
// instance from a CToolBarCtrl.
LRESULT CToolBar::OnSetButtonSize(WPARAM, LPARAM lParam)
{
    return SizeMessage(m_sizeButton, lParam, Default());
}

LRESULT CToolBar::OnSetBitmapSize(WPARAM, LPARAM lParam)
{
    return SizeMessage(m_sizeImage, lParam, Default());
}

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_MESSAGE(TB_SETBUTTONSIZE, OnSetButtonSize)
    ON_MESSAGE(TB_SETBITMAPSIZE, OnSetBitmapSize)
END_MESSAGE_MAP()
