// Lenses: small movable windows inside the document view that show the
// part of the page under them in another display mode.  The image analysis
// lens (CLensWnd) holds one lens view in the other mode; the OCR correction
// lens (CLensWndTriFrame) holds a label column and two lens views of the
// same spot, the upper one in the main view's mode and the lower one in the
// other, so that words can be checked against the image and corrected over
// it.  CLensMan, a tool manager of the SYSTEM layer, opens them; a view
// holds one lens at most.
//
// Lens kinds (the lens view's LENSVIEW attribute) and what they show:
//   0  image analysis lens       the other mode (image 1 <-> text -2)
//   2  upper pane of the OCR lens the same mode (image 1, text 2)
//   1  lower pane of the OCR lens the other mode (image 2, text 1), shifted
//      up by its own height so that it shows the upper pane's spot
#pragma once

#include "CodexView.h"
#include "Layer.h"

class CLensView;

class CLASSLIB_API CLensWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CLensWnd)

public:
    CLensWnd();
    virtual ~CLensWnd();

    // The main view the lens lies in (NULL when not in one).
    CCodexView* GetMainView() const;

protected:
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnClose();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

// A pane of the three-pane lens: a frame holding a lens view, or (without
// a view) the label column.
class CLASSLIB_API CLensSplitWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CLensSplitWnd)

public:
    CLensSplitWnd();
    virtual ~CLensSplitWnd();

    // The extent of the wider of two texts in the default GUI font.
    static CSize GetLabelExtent(const char* a, const char* b);

    CString m_label1;   // above: the main view's mode
    CString m_label2;   // below: the other mode

protected:
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual void PostNcDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CLensWndTriFrame : public CLensWnd
{
    DECLARE_DYNCREATE(CLensWndTriFrame)

public:
    CLensWndTriFrame();
    virtual ~CLensWndTriFrame();

    CLensSplitWnd* GetLabelPane() { return &m_label; }
    CLensSplitWnd* GetUpperPane() { return &m_upper; }
    CLensSplitWnd* GetLowerPane() { return &m_lower; }
    int GetLabelWidth() const { return m_nLabelWidth; }

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    void Layout();

    CLensSplitWnd m_label;
    CLensSplitWnd m_upper;
    CLensSplitWnd m_lower;
    int m_nLabelWidth;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CLensView : public CCodexView
{
    DECLARE_DYNCREATE(CLensView)

public:
    CLensView();
    virtual ~CLensView();

    // The lens kind (LENSVIEW), 0 when absent.
    int GetLensKind();
    // The main view that encloses the lens (NULL when none).
    CCodexView* GetMainView() const;
    // The lens's client origin in the main view's client area plus the main
    // view's scroll position: the page point under the lens's corner.
    virtual CPoint GetScrollPosition();
    virtual void SetScrollInfo();
    virtual CPoint GetTopLeft();
    // The page point that the lens shows at its client origin: the top-left
    // point, for the lower pane less its own height.
    CPoint GetDocumentOrigin();

    virtual void OnDraw(CDC* pDC);
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL);
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnInitialUpdate();
    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    // The height by which the lower pane shows its spot shifted: its window
    // height (drawing and events use the same one).
    int GetShift();
    // The lens window (image lens or three-pane frame) the view is in.
    CWnd* GetLensWindow() const;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CLensMan : public CManager
{
    DECLARE_SERIAL(CLensMan)

public:
    CLensMan();
    explicit CLensMan(CLayer* pLayer);
    virtual ~CLensMan();

    // Opens lens (a new, not yet created window object) in the main view:
    // the view's earlier lens goes, the new one is placed at the context
    // menu's point, the selection or the caret.
    void LensMaker(CLensWnd* pLens, UINT nCommand, const char* caption, int nLabelWidth,
                   int nWidth, int nHeight);
    void LensUpdater(const char* caption, CCmdUI* pCmdUI);

    virtual void LoadToolBar(CDToolBar* pFrameBar);
    virtual void RemoveToolBar(CDToolBar* pFrameBar);

protected:
    void Init();
    virtual CIDEGINodeMenu* GetMenuIDEG();
    virtual int GetAcceleratorTable(ACCEL** ppOut);

    afx_msg void OnToolsEditLens();
    afx_msg void OnUpdateToolsEditLens(CCmdUI* pCmdUI);
    afx_msg void OnToolsLayerLens();
    afx_msg void OnUpdateToolsLayerLens(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
