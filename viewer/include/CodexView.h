// The scrolling view of a Quire document: one page at a time, drawn from
// the document tree into an off-screen bitmap of the client size and copied
// in one block transfer (no flicker, no separate erase).  It keeps the zoom
// and the current page that the engine reads, turns mouse and key messages
// into document events and offers zoom, paging, find, image or text
// display, annotation visibility, a context menu from the tree and
// printing.  Lens views derive from it and carry the attribute LENSVIEW.
#pragma once

#include <afxwin.h>
#include <afxdlgs.h>
#include <Attributes.h>
#include "ClassLibExport.h"
#include "ClassLib.h"   // LensViewKey: the attribute of lens views

class CCodexDoc;
class CIDEGINodePage;
class CIDEGLeaf;
class CEnhMetaFileHolder;


class CLASSLIB_API CCodexView : public CScrollView
{
    DECLARE_SERIAL(CCodexView)

public:
    CCodexView();
    virtual ~CCodexView();

    CCodexDoc* GetDocument() const;

    CString GetAttr(const char* name);
    void SetAttr(const char* name, const char* value);
    void SetAttr(const char* name, int nValue);
    void SetAttr(const char* name, UINT nValue);
    void RemoveAttr(const char* name);
    CAttributes* GetAttrs() { return &m_attributes; }
    int GetDisplay();

    CSize GetZoom() const { return m_zoom; }
    CSize GetLastZoom() const { return m_lastZoom; }
    // FALSE without a document or when the zoom is already zoom.
    BOOL SetZoomFactor(CSize zoom, BOOL bRedraw);
    // Sets the zoom without reformatting (copy and save put it back).
    void PutZoom(CSize zoom, CSize lastZoom) { m_zoom = zoom; m_lastZoom = lastZoom; }
    // FALSE when the root holds no page n (the current page stays).
    BOOL MoveToPage(UINT nPage);
    UINT GetPageNumber() const { return m_nPage; }
    void SetCurrentCursor(HCURSOR hCursor);
    void ShowAnnotations(BOOL bShow);
    BOOL GetShowAnnotations() const { return m_bShowAnnotations; }
    void SetPageBar(CWnd* pPageBar) { m_pPageBar = pPageBar; }
    CWnd* GetPageBar() const { return m_pPageBar; }
    CSize GetScrollRange() const { return m_scrollRange; }
    const CString& GetFindText() const { return m_findText; }
    // The open lens window (one at most), and the point and command of the
    // last context menu, where a lens opened from it is placed.
    CWnd* GetLensWindow() const { return m_pLens; }
    void SetLensWindow(CWnd* pLens) { m_pLens = pLens; }
    CPoint GetContextPoint() const { return m_contextPoint; }
    void SetContextPoint(CPoint point) { m_contextPoint = point; }
    UINT GetPopupCommand() const { return m_nPopupCmd; }

    // Background options of the pages' bitmap adaptors (printing).
    int GetBkGrndSetting();
    int SavePrinterBkGrnd(CIDEGINodePage* pPage, int nOption);
    void SetBkGrnd(CIDEGINodePage* pPage, int nOption);

    // Where a printed page of w x h goes in a printable area of cx x cy:
    // shrunk proportionally when it is larger, never enlarged, centred.
    static CRect FitPrintedPage(int w, int h, int cx, int cy);
    // The rectangle to play a page picture of w x h into, so that the page
    // lands on place.
    static CRect PlayRect(HENHMETAFILE hPicture, int w, int h, const CRect& place);

    // Finds words from the leaf after (before) the start; the matched
    // leaves, the first and the last, or FALSE.
    BOOL FindWords(const CString& text, BOOL bMatchCase, BOOL bWholeWord, BOOL bDown,
                   CIDEGLeaf*& pFirst, CIDEGLeaf*& pLast);

    virtual CPoint GetScrollPosition();
    virtual void SetScrollInfo();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void OnInitialUpdate();
    virtual void OnDraw(CDC* pDC);
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL);
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);

protected:
    void RegisterCommands();
    void DeregisterCommands();
    void DropPrintPicture();
    // The leaf's device rectangle inside the client area with the least
    // scrolling.
    void ScrollIntoView(const CRect& rect);
    void PlaceFindDialog(const CRect& rectDevice);
    BOOL IsOwnEditorKey(MSG* pMsg);

    CAttributes m_attributes;
    CWnd* m_pLens;
    UINT m_nPage;
    UINT m_nPrintPage;
    CString m_findText;
    CPoint m_contextPoint;
    UINT m_nPopupCmd;
    HCURSOR m_hCursor;
    BOOL m_bShowAnnotations;
    CSize m_zoom;
    CSize m_lastZoom;
    CSize m_scrollRange;
    CWnd* m_pPageBar;
    CFindReplaceDialog* m_pFindDialog;
    HENHMETAFILE m_hPrintPicture;   // the page being printed, recorded once
    CSize m_printPictureSize;

    afx_msg void OnViewImage();
    afx_msg void OnUpdateViewImage(CCmdUI* pCmdUI);
    afx_msg void OnViewText();
    afx_msg void OnUpdateViewText(CCmdUI* pCmdUI);
    afx_msg BOOL OnZoom(UINT nID);
    afx_msg void OnUpdateZoom(CCmdUI* pCmdUI);
    afx_msg void OnZoomCustom();
    afx_msg void OnPointMode();
    afx_msg void OnUpdatePointMode(CCmdUI* pCmdUI);
    afx_msg void OnSelectMode();
    afx_msg void OnUpdateSelectMode(CCmdUI* pCmdUI);
    afx_msg void OnShowAnnotations();
    afx_msg void OnUpdateShowAnnotations(CCmdUI* pCmdUI);
    afx_msg void OnPagePrevious();
    afx_msg void OnUpdatePagePrevious(CCmdUI* pCmdUI);
    afx_msg void OnPageNext();
    afx_msg void OnUpdatePageNext(CCmdUI* pCmdUI);
    afx_msg void OnPageFirst();
    afx_msg void OnUpdatePageFirst(CCmdUI* pCmdUI);
    afx_msg void OnPageLast();
    afx_msg void OnUpdatePageLast(CCmdUI* pCmdUI);
    afx_msg BOOL OnPageN(UINT nID);
    afx_msg void OnEditFind();
    afx_msg void OnUpdateEditFind(CCmdUI* pCmdUI);
    afx_msg LRESULT OnFindHelper(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCancelEditSrvr();
    afx_msg LRESULT OnImageAdjustmentHelp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
