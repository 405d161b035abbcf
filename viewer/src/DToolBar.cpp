// The frames' merged toolbar.
#include "DToolBar.h"
#include <afxpriv.h>
#include "ClassLib.h"
#include "MessageBroker.h"
#include "ToolBarRes.h"

#include <string.h>

IMPLEMENT_SERIAL(CDToolBar, CToolBar, 1)

namespace {

// Room a button needs around its image.
const CSize kPadding(7, 6);
// Width of the separators this toolbar inserts (the framework's own).
const int kSeparatorWidth = 6;
// One stored button: image, command, state, style, two reserved bytes,
// item data, string index.
const DWORD kRecordSize = 20;

int Larger(int a, int b)
{
    return a > b ? a : b;
}

// The customise palette: image and command (0: a separator).
struct PaletteEntry
{
    int iImage;
    UINT nCommand;
};
const PaletteEntry kPalette[CDToolBar::PaletteSize] = {
    {0, ID_POINT_MODE},    {1, ID_SELECT_MODE},        {0, 0},
    {4, ID_TOOL_HIGHLIGHT}, {6, ID_TOOL_STICKYNOTE},   {8, ID_TOOL_HYPERLINK},
    {0, 0},                {9, ID_TOOL_CROP},          {0, 0},
    {10, ID_EDIT_FIND_BUTTON}, {11, ID_LENS_OCR},      {2, ID_TOOL_FREEHAND},
    {3, ID_TOOL_ARROW},    {5, ID_TOOL_ADDTEXT},       {7, ID_TOOL_RUBBERSTAMP},
};

// The button text in a command's string: what follows the first line feed,
// the whole string when there is none.
CString AfterLineFeed(const CString& str)
{
    int nFeed = str.Find('\n');
    return nFeed < 0 ? str : str.Mid(nFeed + 1);
}

BOOL IsSeparator(const TBBUTTON& button)
{
    return (button.fsStyle & TBSTYLE_SEP) != 0;
}

TBBUTTON Separator()
{
    TBBUTTON button;
    memset(&button, 0, sizeof(button));
    button.iBitmap = kSeparatorWidth;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_SEP;
    button.iString = -1;
    return button;
}

void PutLong(BYTE* p, DWORD value)
{
    p[0] = (BYTE)value;
    p[1] = (BYTE)(value >> 8);
    p[2] = (BYTE)(value >> 16);
    p[3] = (BYTE)(value >> 24);
}

DWORD GetLong(const BYTE* p)
{
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

void PutRecord(BYTE* p, const TBBUTTON& button)
{
    PutLong(p, (DWORD)button.iBitmap);
    PutLong(p + 4, (DWORD)button.idCommand);
    p[8] = button.fsState;
    p[9] = button.fsStyle;
    p[10] = button.bReserved[0];
    p[11] = button.bReserved[1];
    PutLong(p + 12, (DWORD)button.dwData);
    PutLong(p + 16, (DWORD)button.iString);
}

TBBUTTON GetRecord(const BYTE* p)
{
    TBBUTTON button;
    memset(&button, 0, sizeof(button));
    button.iBitmap = (int)GetLong(p);
    button.idCommand = (int)GetLong(p + 4);
    button.fsState = p[8];
    button.fsStyle = p[9];
    button.bReserved[0] = p[10];
    button.bReserved[1] = p[11];
    button.dwData = (DWORD_PTR)GetLong(p + 12);
    button.iString = (INT_PTR)(int)GetLong(p + 16);
    return button;
}

// The bitmap's pixels as 32-bit values, rows top down.
BOOL PixelsOf(HBITMAP hBitmap, CSize& size, std::vector<DWORD>& pixels)
{
    BITMAP bm;
    if (hBitmap == NULL || ::GetObjectA(hBitmap, sizeof(bm), &bm) == 0 || bm.bmWidth <= 0
        || bm.bmHeight <= 0)
        return FALSE;
    size = CSize(bm.bmWidth, bm.bmHeight);
    pixels.assign((size_t)bm.bmWidth * (size_t)bm.bmHeight, 0);
    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC hDC = ::GetDC(NULL);
    int nRows = ::GetDIBits(hDC, hBitmap, 0, (UINT)bm.bmHeight, &pixels[0], &info, DIB_RGB_COLORS);
    ::ReleaseDC(NULL, hDC);
    return nRows == bm.bmHeight;
}

} // namespace

CDToolBar::CDToolBar()
    : m_bTextShown(TRUE), m_sizeImg(0, 0), m_sizeBttn(0, 0), m_sizeBttnLoaded(0, 0),
      m_bAdjusting(FALSE)
{
}

CDToolBar::~CDToolBar()
{
    // The control goes before the image copies it was given.
    if (m_hWnd != NULL)
        DestroyWindow();
    for (ImageStrip& strip : m_imageStrips)
        ::DeleteObject(strip.hBitmap);
}

// ---------------------------------------------------------------------------
// Loading

BOOL CDToolBar::LoadToolBar(LPCSTR lpszResourceName, CCommandMap* pIdMap)
{
    if (!CToolBar::LoadToolBar(lpszResourceName))
        return FALSE;
    m_sizeImg = GetToolBarCtrl().GetButtonSize() - kPadding;
    int nCount = GetToolBarCtrl().GetButtonCount();
    for (int i = 0; i < nCount; i++)
    {
        UINT nID, nStyle;
        int iImage;
        GetButtonInfo(i, nID, nStyle, iImage);
        if (nStyle & TBBS_SEPARATOR)
            continue;
        if (pIdMap != NULL)
        {
            // The map goes from global to local: the button takes the key
            // of the first association holding its (local) identifier.
            POSITION pos = pIdMap->GetStartPosition();
            while (pos != NULL)
            {
                UINT nGlobal = 0, nLocal = 0;
                pIdMap->GetNextAssoc(pos, nGlobal, nLocal);
                if (nLocal == nID)
                {
                    SetButtonInfo(i, nGlobal, nStyle, iImage);
                    break;
                }
            }
        }
        CString str;
        if (str.LoadString(nID) && !str.IsEmpty())
        {
            // An empty text would take a string of the pool for nothing.
            CString text = AfterLineFeed(str);
            if (!text.IsEmpty())
                SetButtonText(i, text);
        }
    }
    for (int i = 0; i < nCount; i++)
    {
        TBBUTTON button;
        GetToolBarCtrl().GetButton(i, &button);
        BYTE fsStyle = button.fsStyle;
        ApplyDropDown(button);
        if (button.fsStyle != fsStyle)
            SetButtonStyle(i, GetButtonStyle(i) | TBSTYLE_DROPDOWN);
    }
    CSize sizeButton = GetToolBarCtrl().GetButtonSize();
    CSize sizeBare = m_sizeImg + kPadding;
    m_sizeBttn = CSize(Larger(sizeBare.cx, sizeButton.cx), Larger(sizeBare.cy, sizeButton.cy));
    m_sizeBttnLoaded = m_sizeBttn;
    ShowText(m_bTextShown);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Texts

BOOL CDToolBar::IsTextShown()
{
    return m_bTextShown;
}

BOOL CDToolBar::ShowText(BOOL bShow)
{
    BOOL bPrevious = m_bTextShown;
    m_bTextShown = bShow;
    if (m_hWnd == NULL)
        return bPrevious;
    if (bShow)
    {
        // The control measures the texts it holds now: one merged in since
        // the load may need a wider button, and when it goes the width of
        // the load comes back.
        if (m_sizeBttnLoaded.cx > 0 && m_sizeBttnLoaded.cy > 0)
            SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(m_sizeBttnLoaded.cx, m_sizeBttnLoaded.cy));
        SendMessage(TB_SETMAXTEXTROWS, 1);
        CSize sizeNeeded = GetToolBarCtrl().GetButtonSize();
        m_sizeBttn = CSize(Larger(sizeNeeded.cx, m_sizeBttnLoaded.cx),
                           Larger(sizeNeeded.cy, m_sizeBttnLoaded.cy));
    }
    else
    {
        // The control is told to draw no texts: a smaller button alone would
        // still have its label drawn across it.
        SendMessage(TB_SETMAXTEXTROWS, 0);
    }
    CSize size = bShow ? m_sizeBttn : m_sizeImg + kPadding;
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy));
    GetToolBarCtrl().AutoSize();
    m_bDelayedButtonLayout = TRUE;
    return bPrevious;
}

int CDToolBar::FindLabel(LPCSTR lpszText)
{
    if (lpszText == NULL || *lpszText == '\0' || m_hWnd == NULL)
        return -1;
    void* p = NULL;
    if (m_pStringMap != NULL && m_pStringMap->Lookup(lpszText, p) && (INT_PTR)p != -1)
        return (int)(INT_PTR)p;
    if (m_pStringMap == NULL)
        m_pStringMap = new CMapStringToPtr(10);
    // The pool takes a list of strings ending in an empty one: the text
    // alone, whatever follows it in the caller's memory.
    size_t nLength = strlen(lpszText);
    std::vector<char> buffer(nLength + 2, '\0');
    memcpy(&buffer[0], lpszText, nLength);
    int nIndex = (int)::SendMessage(m_hWnd, TB_ADDSTRINGA, 0, (LPARAM)&buffer[0]);
    if (nIndex >= 0)
        m_pStringMap->SetAt(lpszText, (void*)(INT_PTR)nIndex);
    return nIndex;
}

int CDToolBar::StringCount() const
{
    int nCount = 0;
    char sz[256];
    while (nCount < 0xFFFF
           && ::SendMessage(m_hWnd, TB_GETSTRINGA, MAKEWPARAM(sizeof(sz) - 1, nCount), (LPARAM)sz) >= 0)
        nCount++;
    return nCount;
}

CString CDToolBar::CommandLabel(UINT nCommand)
{
    CString str;
    if (nCommand == ID_LENS_OCR)
    {
        CCodexResourceSwitch resources(RUNTIME_CLASS(CDToolBar));
        str.LoadString(IDS_LENS_BUTTON);
        return str;
    }
    CLocalID* pLocal = CMessageBroker::GetLocalID(nCommand);
    if (pLocal == NULL || pLocal->m_hResource == NULL)
        return str;
    HINSTANCE hPrevious = AfxGetResourceHandle();
    AfxSetResourceHandle(pLocal->m_hResource);
    str.LoadString(pLocal->m_nLocalID);
    AfxSetResourceHandle(hPrevious);
    return AfterLineFeed(str);
}

// ---------------------------------------------------------------------------
// Merging

int CDToolBar::AddImages(CDToolBar* pOther, CBitmap* pImages)
{
    ImageStrip strip;
    if (!PixelsOf((HBITMAP)pImages->GetSafeHandle(), strip.size, strip.pixels))
        return -1;
    // The same images are added once: every document that opens brings its
    // tool managers' toolbars again.
    for (const ImageStrip& kept : m_imageStrips)
        if (kept.size == strip.size && kept.pixels == strip.pixels)
            return kept.nBase;
    // As many images as the bitmap holds (separators have none).
    int cxImage = pOther->GetImageSize().cx;
    int nImages = cxImage > 0 ? strip.size.cx / cxImage : 0;
    if (nImages <= 0)
        return -1;
    // The control gets a copy of its own that stays alive with the toolbar:
    // it knows bitmaps by handle, and a handle freed would be given out
    // again for other images.
    strip.hBitmap = (HBITMAP)::CopyImage(pImages->GetSafeHandle(), IMAGE_BITMAP, 0, 0, 0);
    if (strip.hBitmap == NULL)
        return -1;
    TBADDBITMAP add;
    add.hInst = NULL;
    add.nID = (UINT_PTR)strip.hBitmap;
    strip.nBase = (int)::SendMessage(m_hWnd, TB_ADDBITMAP, (WPARAM)nImages, (LPARAM)&add);
    if (strip.nBase < 0)
    {
        ::DeleteObject(strip.hBitmap);
        return -1;
    }
    m_imageStrips.push_back(strip);
    return strip.nBase;
}

int CDToolBar::InsertPosition(int nGroup)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    int nCount = ctrl.GetButtonCount();
    int nSeparators = 0;
    for (int i = 0; i < nCount; i++)
    {
        TBBUTTON button;
        ctrl.GetButton(i, &button);
        if (IsSeparator(button) && ++nSeparators > nGroup)
            return i;
    }
    // Fewer groups here than the button's: the missing separators first.
    for (; nSeparators < nGroup; nSeparators++)
    {
        TBBUTTON separator = Separator();
        ctrl.InsertButton(nCount++, &separator);
    }
    return nCount;
}

BOOL CDToolBar::MergeToolBar(CDToolBar* pOther, CBitmap* pImages)
{
    if (pOther == NULL || pImages == NULL)
        return FALSE;
    if (m_hWnd == NULL || pOther->m_hWnd == NULL)
        return TRUE;
    CToolBarCtrl& other = pOther->GetToolBarCtrl();
    int nOther = other.GetButtonCount();
    int nGroup = 0;
    int nBase = -1;
    BOOL bImages = FALSE;
    for (int i = 0; i < nOther; i++)
    {
        TBBUTTON button;
        other.GetButton(i, &button);
        if (IsSeparator(button))
        {
            nGroup++;
            continue;
        }
        UINT nCommand = (UINT)button.idCommand;
        if (nCommand == 0)
            continue;
        Contribution entry = {0, FALSE};
        m_contributions.Lookup(nCommand, entry);
        entry.nCount++;
        if (CommandToIndex(nCommand) >= 0)
        {
            // A button of this command is here already, own or merged: it
            // counts one contribution more (and an own one stays own).
            m_contributions.SetAt(nCommand, entry);
            continue;
        }
        if (!bImages)
        {
            nBase = AddImages(pOther, pImages);
            bImages = TRUE;
        }
        TBBUTTON added;
        memset(&added, 0, sizeof(added));
        added.iBitmap = nBase >= 0 ? button.iBitmap + nBase : I_IMAGENONE;
        added.idCommand = button.idCommand;
        added.fsState = TBSTATE_ENABLED;
        added.fsStyle = button.fsStyle;
        added.iString = -1;
        ApplyDropDown(added);
        int nPos = InsertPosition(nGroup);
        GetToolBarCtrl().InsertButton(nPos, &added);
        entry.bAdded = TRUE;
        m_contributions.SetAt(nCommand, entry);
        CString text = pOther->GetButtonText(i);
        if (!text.IsEmpty())
            SetButtonText(nPos, text);
        GetToolBarCtrl().AutoSize();
    }
    AfterButtonsChanged();
    return TRUE;
}

BOOL CDToolBar::RemoveToolBar(CDToolBar* pOther)
{
    if (pOther == NULL)
        return FALSE;
    if (m_hWnd == NULL || pOther->m_hWnd == NULL)
        return TRUE;
    CToolBarCtrl& other = pOther->GetToolBarCtrl();
    int nOther = other.GetButtonCount();
    for (int i = 0; i < nOther; i++)
    {
        TBBUTTON button;
        other.GetButton(i, &button);
        UINT nCommand = (UINT)button.idCommand;
        Contribution entry;
        // Commands no merge brought or counted are left alone.
        if (IsSeparator(button) || nCommand == 0 || !m_contributions.Lookup(nCommand, entry))
            continue;
        if (--entry.nCount > 0)
        {
            m_contributions.SetAt(nCommand, entry);
            continue;
        }
        m_contributions.RemoveKey(nCommand);
        // Only a button that a merge inserted goes with its last contributor.
        int nIndex = entry.bAdded ? CommandToIndex(nCommand) : -1;
        if (nIndex >= 0)
            GetToolBarCtrl().DeleteButton(nIndex);
    }
    AfterButtonsChanged();
    return TRUE;
}

UINT CDToolBar::GetRefCount(int nIndex) const
{
    TBBUTTON button;
    if (m_hWnd == NULL || !GetToolBarCtrl().GetButton(nIndex, &button) || IsSeparator(button))
        return 0;
    Contribution entry;
    if (!m_contributions.Lookup((UINT)button.idCommand, entry)
        || CommandToIndex((UINT)button.idCommand) != nIndex)
        return 0;
    return entry.nCount;
}

BOOL CDToolBar::IsMergedButton(const TBBUTTON& button) const
{
    Contribution entry;
    return !IsSeparator(button) && m_contributions.Lookup((UINT)button.idCommand, entry)
           && entry.bAdded;
}

void CDToolBar::AfterButtonsChanged()
{
    GetToolBarCtrl().AutoSize();
    m_nCount = GetToolBarCtrl().GetButtonCount();
    m_bDelayedButtonLayout = TRUE;
}

void CDToolBar::SetDropDown(UINT nCommand)
{
    if (m_dropDowns.Find(nCommand) == NULL)
        m_dropDowns.AddTail(nCommand);
    if (m_hWnd == NULL)
        return;
    int nCount = GetToolBarCtrl().GetButtonCount();
    for (int i = 0; i < nCount; i++)
        if (GetItemID(i) == nCommand && !(GetButtonStyle(i) & TBBS_SEPARATOR))
            SetButtonStyle(i, GetButtonStyle(i) | TBSTYLE_DROPDOWN);
}

void CDToolBar::ApplyDropDown(TBBUTTON& button) const
{
    if (!IsSeparator(button) && m_dropDowns.Find((UINT)button.idCommand) != NULL)
        button.fsStyle |= TBSTYLE_DROPDOWN;
}

void CDToolBar::ReplaceButtons(const std::vector<TBBUTTON>& buttons)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    for (int nCount = ctrl.GetButtonCount(); nCount > 0; nCount--)
        ctrl.DeleteButton(0);
    if (!buttons.empty())
        ctrl.AddButtons((int)buttons.size(), const_cast<TBBUTTON*>(&buttons[0]));
    AfterButtonsChanged();
}

// ---------------------------------------------------------------------------
// Layout

int CDToolBar::DropDownArrowWidth()
{
    static int s_cxArrow = -1;
    if (s_cxArrow < 0)
    {
        s_cxArrow = 0;
        HDC hDC = ::GetDC(NULL);
        HFONT hFont = ::CreateFontA(::GetSystemMetrics(SM_CYMENUCHECK), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                    SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
        if (hDC != NULL && hFont != NULL)
        {
            HGDIOBJ hOld = ::SelectObject(hDC, hFont);
            int cx = 0;
            if (::GetCharWidthA(hDC, '6', '6', &cx))
                s_cxArrow = cx;
            ::SelectObject(hDC, hOld);
        }
        if (hFont != NULL)
            ::DeleteObject(hFont);
        if (hDC != NULL)
            ::ReleaseDC(NULL, hDC);
    }
    return s_cxArrow;
}

int CDToolBar::WrapToolBar(TBBUTTON* pData, int nCount, int nWidth)
{
    BOOL bArrows = m_hWnd != NULL
                   && (GetToolBarCtrl().GetExtendedStyle() & TBSTYLE_EX_DRAWDDARROWS) != 0;
    int nBreaks = 0;
    int x = 0;
    for (int i = 0; i < nCount; i++)
    {
        pData[i].fsState &= ~TBSTATE_WRAP;
        if (pData[i].fsState & TBSTATE_HIDDEN)
            continue;
        int dx;
        if (IsSeparator(pData[i]))
            dx = pData[i].iBitmap;   // a separator keeps its width there
        else
        {
            dx = m_sizeButton.cx;
            if (bArrows && (pData[i].fsStyle & TBSTYLE_DROPDOWN))
                dx += DropDownArrowWidth();
        }
        if (x + dx <= nWidth)
        {
            x += dx;
            continue;
        }
        // Break at the nearest plain separator going back, not past a break
        // made already; failing that after the nearest earlier button (never
        // after a hidden one or a control standing in a separator's place).
        int nBreak = -1;
        for (int j = i; j >= 0 && !(pData[j].fsState & TBSTATE_WRAP); j--)
            if (IsSeparator(pData[j]) && pData[j].idCommand == 0
                && !(pData[j].fsState & TBSTATE_HIDDEN))
            {
                nBreak = j;
                break;
            }
        for (int j = i - 1; nBreak < 0 && j >= 0 && !(pData[j].fsState & TBSTATE_WRAP); j--)
            if (!(pData[j].fsState & TBSTATE_HIDDEN)
                && !(IsSeparator(pData[j]) && pData[j].idCommand != 0))
                nBreak = j;
        if (nBreak < 0)
        {
            x += dx;
            continue;
        }
        pData[nBreak].fsState |= TBSTATE_WRAP;
        nBreaks++;
        // The new row starts after the break.
        i = nBreak;
        x = 0;
    }
    return nBreaks + 1;
}

void CDToolBar::Resize()
{
    // The frame the toolbar is placed in: the main frame, or for an in-place
    // toolbar the container's frame that it is docked in.
    CFrameWnd* pFrame = m_pDockSite;
    if (pFrame == NULL)
    {
        CWnd* pOwner = GetOwner();
        pFrame = pOwner != NULL && pOwner->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? (CFrameWnd*)pOwner
                                                                                : GetParentFrame();
    }
    if (pFrame != NULL && pFrame->m_hWnd != NULL)
        pFrame->RecalcLayout();
    ShowText(IsTextShown());
}

// ---------------------------------------------------------------------------
// Help, stored layout and customisation

LRESULT CDToolBar::OnHelpHitTest(WPARAM, LPARAM)
{
    return HID_TOOLBAR;
}

LRESULT CDToolBar::OnSaveRestore(WPARAM wParam, LPARAM lParam)
{
    const TBSAVEPARAMSA* pParams = (const TBSAVEPARAMSA*)lParam;
    if (pParams == NULL)
        return 1;
    HKEY hKey = pParams->hkr;
    HKEY hSubKey = hKey;
    if (hKey != NULL && pParams->pszSubKey != NULL && *pParams->pszSubKey != '\0')
    {
        LONG lResult = wParam ? ::RegCreateKeyExA(hKey, pParams->pszSubKey, 0, NULL, 0, KEY_WRITE,
                                                  NULL, &hSubKey, NULL)
                              : ::RegOpenKeyExA(hKey, pParams->pszSubKey, 0, KEY_READ, &hSubKey);
        if (lResult != ERROR_SUCCESS)
            hSubKey = NULL;
    }
    if (hSubKey != NULL)
    {
        if (wParam)
            SaveLayout(hSubKey, pParams->pszValueName);
        else
            RestoreLayout(hSubKey, pParams->pszValueName);
        if (hSubKey != hKey)
            ::RegCloseKey(hSubKey);
    }
    // The key handed over is closed here.
    if (hKey != NULL)
        ::RegCloseKey(hKey);
    return 1;
}

void CDToolBar::SaveLayout(HKEY hKey, LPCSTR lpszValueName)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    int nCount = ctrl.GetButtonCount();
    std::vector<BYTE> data(4, 0);
    DWORD nStored = 0;
    for (int i = 0; i < nCount; i++)
    {
        TBBUTTON button;
        if (!ctrl.GetButton(i, &button))
            continue;
        // Buttons of the tool managers come back with them: their images,
        // texts and identifiers are this run's only.
        if (IsMergedButton(button))
            continue;
        data.resize(data.size() + kRecordSize);
        PutRecord(&data[data.size() - kRecordSize], button);
        nStored++;
    }
    PutLong(&data[0], nStored);
    ::RegSetValueExA(hKey, lpszValueName, 0, REG_BINARY, &data[0], (DWORD)data.size());
}

void CDToolBar::RestoreLayout(HKEY hKey, LPCSTR lpszValueName)
{
    // The value is outside input: anything but a well-formed layout leaves
    // the toolbar as it is.
    DWORD dwType = 0, cbData = 0;
    if (::RegQueryValueExA(hKey, lpszValueName, NULL, &dwType, NULL, &cbData) != ERROR_SUCCESS
        || dwType != REG_BINARY || cbData < 4 || cbData > 4 + kRecordSize * MaxStoredButtons)
        return;
    std::vector<BYTE> data(cbData);
    DWORD cbRead = cbData;
    if (::RegQueryValueExA(hKey, lpszValueName, NULL, &dwType, &data[0], &cbRead) != ERROR_SUCCESS
        || dwType != REG_BINARY || cbRead != cbData)
        return;
    DWORD nButtons = GetLong(&data[0]);
    if (nButtons > MaxStoredButtons || cbData != 4 + kRecordSize * nButtons)
        return;
    std::vector<TBBUTTON> buttons;
    int nStrings = StringCount();
    for (DWORD i = 0; i < nButtons; i++)
    {
        TBBUTTON button = GetRecord(&data[4 + kRecordSize * i]);
        if (IsSeparator(button) && (button.iBitmap < 0 || button.iBitmap > 0x7FFF))
            return;
        // String indexes are this run's: a command's text is found again by
        // its command; an index outside the pool (which the control would
        // take for the address of a text) is dropped.
        CString label = IsSeparator(button) ? CString() : CommandLabel((UINT)button.idCommand);
        if (!label.IsEmpty())
            button.iString = FindLabel(label);
        else if (button.iString < 0 || button.iString >= nStrings)
            button.iString = -1;
        ApplyDropDown(button);
        buttons.push_back(button);
    }
    ReplaceButtons(buttons);
}

void CDToolBar::OnToolbarNotify(NMHDR* pNotify, LRESULT* pResult)
{
    NMTOOLBARA* pToolBar = (NMTOOLBARA*)pNotify;
    LRESULT lResult = 0;
    switch (pNotify->code)
    {
    case TBN_BEGINADJUST:
    {
        CToolBarCtrl& ctrl = GetToolBarCtrl();
        m_adjustCopy.assign((size_t)ctrl.GetButtonCount(), TBBUTTON());
        for (size_t i = 0; i < m_adjustCopy.size(); i++)
            ctrl.GetButton((int)i, &m_adjustCopy[i]);
        m_bAdjusting = TRUE;
        lResult = 1;
        break;
    }
    case TBN_GETBUTTONINFOA:
    case TBN_GETBUTTONINFOW:
    {
        int i = pToolBar->iItem;
        if (i < 0 || i >= PaletteSize)
            break;
        const PaletteEntry& entry = kPalette[i];
        TBBUTTON& button = pToolBar->tbButton;
        memset(&button, 0, sizeof(button));
        button.fsState = TBSTATE_ENABLED;
        button.iString = -1;   // no text until it has one
        if (entry.nCommand == 0)
        {
            button.fsStyle = TBSTYLE_SEP;
            button.iBitmap = kSeparatorWidth;
        }
        else
        {
            button.iBitmap = entry.iImage;
            button.idCommand = (int)entry.nCommand;
            button.fsStyle = TBSTYLE_BUTTON;
            ApplyDropDown(button);
            CString label = CommandLabel(entry.nCommand);
            if (!label.IsEmpty())
            {
                button.iString = FindLabel(label);
                // The dialog lists the button by the text it is given.
                if (pToolBar->pszText != NULL && pToolBar->cchText > 0)
                {
                    if (pNotify->code == TBN_GETBUTTONINFOW)
                        ::MultiByteToWideChar(CP_ACP, 0, label, -1, (LPWSTR)pToolBar->pszText,
                                              pToolBar->cchText);
                    else
                        lstrcpynA(pToolBar->pszText, label, pToolBar->cchText);
                }
            }
        }
        lResult = 1;
        break;
    }
    case TBN_QUERYINSERT:
        lResult = 1;
        Resize();
        break;
    case TBN_QUERYDELETE:
    {
        TBBUTTON button;
        UINT nCommand = GetToolBarCtrl().GetButton(pToolBar->iItem, &button)
                            ? (UINT)button.idCommand
                            : (UINT)pToolBar->tbButton.idCommand;
        // Point and select mode always stay.
        lResult = nCommand != ID_POINT_MODE && nCommand != ID_SELECT_MODE;
        if (lResult)
            Resize();
        break;
    }
    case TBN_RESET:
        // Without a copy (no customisation began) there is nothing to go back to.
        if (m_bAdjusting)
            ReplaceButtons(m_adjustCopy);
        lResult = 1;
        Resize();
        break;
    case TBN_TOOLBARCHANGE:
        Resize();
        break;
    case TBN_ENDADJUST:
        m_adjustCopy.clear();
        m_bAdjusting = FALSE;
        lResult = 1;
        break;
    }
    *pResult = lResult;
}

BEGIN_MESSAGE_MAP(CDToolBar, CToolBar)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(TB_SAVERESTOREA, OnSaveRestore)
    ON_NOTIFY(TBN_QUERYINSERT, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_QUERYDELETE, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_GETBUTTONINFOA, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_GETBUTTONINFOW, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_TOOLBARCHANGE, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_RESET, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_BEGINADJUST, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_ENDADJUST, AFX_IDW_TOOLBAR, OnToolbarNotify)
END_MESSAGE_MAP()
