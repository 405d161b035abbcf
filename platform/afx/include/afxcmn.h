// The common controls: image lists, up-down (spin), trackbar (slider), tab
// and tooltip controls, and the rich edit control.
#ifndef QUIRE_AFXCMN_H
#define QUIRE_AFXCMN_H

#include "afxwin.h"
#include <commctrl.h>
#include <richedit.h>

// Puts MFC-style C++ classes over the Windows common controls and the rich edit window. The
// control classes derive from CWnd: an object is constructed empty, its Create makes the window,
// and the other methods then act on that window. The image list has no window, so it derives from
// CObject and keeps its own handle, which Create or Attach supplies. A tab control takes such a
// list by pointer. For rich edit, AfxInitRichEdit must have loaded the library before Create can
// find the window class.
class AFX_CORE_API CImageList : public CObject
{
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList();
    virtual ~CImageList();   // destroys an attached image list

    HIMAGELIST m_hImageList;
    // Lets an object be passed straight to the ImageList_ functions.
    operator HIMAGELIST() const { return GetSafeHandle(); }
    HIMAGELIST GetSafeHandle() const;   // NULL through a null pointer

    // May hand back a temporary wrapper, which DeleteTempMap discards, so the pointer must not be
    // stored. FromHandlePermanent finds only objects that already belong to the handle.
    static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);
    static CImageList* PASCAL FromHandlePermanent(HIMAGELIST hImageList);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HIMAGELIST hImageList);
    // Gives the handle up to the caller. Without this call the destructor destroys the list, even
    // one that came in through Attach.
    HIMAGELIST Detach();

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // From a bitmap resource of the resource chain, cut in images cx wide.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();

    int GetImageCount() const;
    // Slots added by raising the count hold no defined picture until Replace fills them.
    BOOL SetImageCount(UINT uNewCount);
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;

    // The number of images follows from the bitmap's width: 64 pixels with images 16 wide adds 4.
    // The result is the index of the first one, or -1 on failure.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    int Add(CBitmap* pbmImage, COLORREF crMask);
    int Add(HICON hIcon);
    // Later images move down by one index, so stored indexes must be adjusted; -1 removes all
    // images.
    BOOL Remove(int nImage);
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    int Replace(int nImage, HICON hIcon);
    // Makes a new icon, which the caller must release with DestroyIcon.
    HICON ExtractIcon(int nImage);
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    BOOL SetOverlayImage(int nImage, int nOverlay);
};

class AFX_CORE_API CSpinButtonCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() {}
    virtual ~CSpinButtonCtrl();
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // pAccel points to nAccel entries, sorted by ascending nSec.
    BOOL SetAccel(int nAccel, UDACCEL* pAccel);
    UINT GetAccel(int nAccel, UDACCEL* pAccel) const;
    int SetBase(int nBase);
    UINT GetBase() const;
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    int SetPos(int nPos);
    int GetPos() const;    // the position (the control's error flag dropped)
    void SetRange(int nLower, int nUpper);
    // Packs both limits into one DWORD, the upper in the low word and the lower in the high word:
    // 0 to 100 gives 0x00000064. That leaves 16 bits for each limit.
    DWORD GetRange() const;
    void GetRange(int& lower, int& upper) const;
};

class AFX_CORE_API CSliderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() {}
    virtual ~CSliderCtrl();
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetLineSize() const;
    int SetLineSize(int nSize);
    int GetPageSize() const;
    int SetPageSize(int nSize);
    int GetRangeMax() const;
    int GetRangeMin() const;
    void GetRange(int& nMin, int& nMax) const;
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetSelection(int& nMin, int& nMax) const;
    void SetSelection(int nMin, int nMax);
    void GetChannelRect(LPRECT lprc) const;
    void GetThumbRect(LPRECT lprc) const;
    int GetPos() const;
    void SetPos(int nPos);
    UINT GetNumTics() const;
    // Index 0 is the first tick after the one at the range minimum; the two end ticks are left out
    // here, though GetNumTics counts them. This returns a slider position, GetTicPos a client
    // coordinate.
    int GetTic(int nTic) const;
    int GetTicPos(int nTic) const;
    BOOL SetTic(int nTic);
    void SetTicFreq(int nFreq);
    void ClearSel(BOOL bRedraw = FALSE);
    void ClearTics(BOOL bRedraw = FALSE);
};

class AFX_CORE_API CTabCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() {}
    virtual ~CTabCtrl();
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    CImageList* GetImageList() const;
    // The control does not take ownership: the list must live as long as the control uses it.
    CImageList* SetImageList(CImageList* pImageList);
    int GetItemCount() const;
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    int GetCurSel() const;
    // Returns the previous selection, or -1, and sends no TCN_SELCHANGING or TCN_SELCHANGE, so the
    // caller must switch the visible page itself.
    int SetCurSel(int nItem);
    int GetCurFocus() const;
    CSize SetItemSize(CSize size);
    void SetPadding(CSize size);
    int GetRowCount() const;
    BOOL InsertItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL InsertItem(int nItem, LPCTSTR lpszItem);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    // TRUE turns a display area into the window rectangle around it, FALSE a window rectangle into
    // the display area.
    void AdjustRect(BOOL bLarger, LPRECT lpRect);
    void RemoveImage(int nImage);
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;
    // Owner-drawn tabs (TCS_OWNERDRAWFIXED) draw themselves here.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
protected:
    virtual BOOL OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*);
};

class AFX_CORE_API CToolTipCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() {}
    virtual ~CToolTipCtrl();
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    BOOL GetToolInfo(LPTOOLINFO lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    void SetToolInfo(LPTOOLINFO lpToolInfo);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    int GetToolCount() const;
    void Activate(BOOL bActivate);
    // A tool for pWnd's area lpRectTool (the whole window when NULL and
    // nIDTool is 0); its text is string nIDText of the resource chain.
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
    // With the default text the control asks for the string through TTN_NEEDTEXT when it needs it,
    // which suits text that changes.
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = NULL,
                 UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    BOOL HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const;
    // Unless a tool was added with TTF_SUBCLASS, the tooltip sees mouse messages only through this
    // call.
    void RelayEvent(LPMSG lpMsg);
    void SetDelayTime(UINT nDelay);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    int SetMaxTipWidth(int iWidth);
    void Pop();
protected:
    // pWnd and nIDTool together identify a tool, so later calls must pass the same pair as AddTool
    // did.
    void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

// The rich edit control of the system's rich edit library (version 1 class).
class AFX_CORE_API CRichEditCtrl : public CWnd
{
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() {}
    virtual ~CRichEditCtrl();
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL CanUndo() const;
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    void GetRect(LPRECT lpRect) const;
    CPoint GetCharPos(long lChar) const;
    void SetOptions(WORD wOp, DWORD dwFlags);
    // The copied text has no terminating null; use the returned length.
    int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
    BOOL CanPaste(UINT nFormat = 0) const;
    void GetSel(long& nStartChar, long& nEndChar) const;
    void GetSel(CHARRANGE& cr) const;
    void LimitText(long nChars = 0);
    long LineFromChar(long nIndex) const;
    void SetSel(long nStartChar, long nEndChar);
    void SetSel(CHARRANGE& cr);
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;
    long GetEventMask() const;
    long GetLimitText() const;
    DWORD GetParaFormat(PARAFORMAT& pf) const;
    CString GetSelText() const;
    WORD GetSelectionType() const;
    // bSysColor: back to the system's window colour; the old colour.
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);
    BOOL SetDefaultCharFormat(CHARFORMAT& cf);
    BOOL SetSelectionCharFormat(CHARFORMAT& cf);
    BOOL SetWordCharFormat(CHARFORMAT& cf);
    // Notifications such as EN_CHANGE reach the parent only when their ENM_ flag is set here.
    DWORD SetEventMask(DWORD dwEventMask);
    BOOL SetParaFormat(PARAFORMAT& pf);
    BOOL SetTargetDevice(HDC hDC, long lLineWidth);
    long GetTextLength() const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    int GetFirstVisibleLine() const;
    void EmptyUndoBuffer();
    int LineIndex(int nLine = -1) const;
    int LineLength(int nLine = -1) const;
    void LineScroll(int nLines, int nChars = 0);
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void SetRect(LPCRECT lpRect);
    long FindText(DWORD dwFlags, FINDTEXTEX* pFindText) const;
    long FormatRange(FORMATRANGE* pfr, BOOL bDisplay = TRUE);
    void HideSelection(BOOL bHide, BOOL bPerm);
    void RequestResize();
    long StreamIn(int nFormat, EDITSTREAM& es);
    long StreamOut(int nFormat, EDITSTREAM& es);
    BOOL Undo();
    void Clear();
    void Copy();
    void Cut();
    void Paste();
};

// Loads the rich edit library once; FALSE when the system has none.
AFX_CORE_API BOOL AFXAPI AfxInitRichEdit();

#endif // QUIRE_AFXCMN_H
