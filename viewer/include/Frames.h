// The viewer's frames: the main frame (toolbar and status bar), the child
// frame of each document (a fixed splitter holding the view and the page
// bar) and the splitter that keeps the page bar's width.
#pragma once

#include <afxwin.h>
#include "ClassLibExport.h"

class CCodexView;

// The toolbar of a frame with the texts of its buttons shown or hidden;
// the merged toolbar of the tool managers takes its place when it is there.
class CLASSLIB_API CFrameToolBar : public CToolBar
{
    DECLARE_DYNAMIC(CFrameToolBar)
public:
    CFrameToolBar() : m_bTextShown(FALSE) {}
    // Buttons show the short texts of their commands (the part of the
    // command's string after the line feed), or none.
    void ShowText(BOOL bShow);
    BOOL IsTextShown() const { return m_bTextShown; }
    // Appends a button with one image from a bitmap resource.
    BOOL AppendButton(UINT nBitmapID, UINT nCommand, UINT nTextID);
    // Takes out every button of that command.
    void DeleteCommand(UINT nCommand);
    // The toolbar layout in the registry under key, value name: restored
    // when there, else saved there.
    void Persist(HKEY hKey, LPCTSTR lpszValue, BOOL bRestore);

protected:
    BOOL m_bTextShown;
};

class CLASSLIB_API CMainFrame : public CMDIFrameWnd
{
    DECLARE_SERIAL(CMainFrame)
public:
    CMainFrame();
    virtual ~CMainFrame();

    CFrameToolBar* GetToolBar() { return &m_wndToolBar; }
    CStatusBar* GetStatusBar() { return &m_wndStatusBar; }
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // The stamp menu of the rubber-stamp button at a screen point; the
    // command chosen (0: none).
    UINT TrackStampMenu(CPoint screen);
    void OnStampChosen(UINT nID);

protected:
    CFrameToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnViewToolbarText();
    afx_msg void OnUpdateViewToolbarText(CCmdUI* pCmdUI);
    afx_msg void OnCustomizeToolbar();
    afx_msg void OnUpdateCustomizeToolbar(CCmdUI* pCmdUI);
    afx_msg void OnStampItem(UINT nID);
    afx_msg void OnDropDown(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg void OnToolbarNotify(NMHDR* pNotifyStruct, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

// The splitter of a child frame: the page bar (column 1) keeps its width
// when the window grows, or shrinks below the bar's minimum, and always
// when the document has one page; the view column takes the difference.
class CLASSLIB_API CSplitterWndFixed : public CSplitterWnd
{
    DECLARE_SERIAL(CSplitterWndFixed)
public:
    CSplitterWndFixed() {}
    virtual ~CSplitterWndFixed() {}

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CChildFrame : public CMDIChildWnd
{
    DECLARE_SERIAL(CChildFrame)
public:
    CChildFrame();
    virtual ~CChildFrame();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void ActivateFrame(int nCmdShow = -1);
    CSplitterWndFixed* GetSplitter() { return &m_wndSplitter; }

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);

    CSplitterWndFixed m_wndSplitter;
    DECLARE_MESSAGE_MAP()
};

// The page bar's place in a child frame while no page bar class is
// installed: the pages' thumbnails in a column; a click shows the page.
class CLASSLIB_API CPageStrip : public CWnd
{
    DECLARE_SERIAL(CPageStrip)
public:
    CPageStrip() : m_nActive(1) {}
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = NULL);
    void SetView(CCodexView* pView) { m_pView = pView; }
    UINT GetActivePage() const { return m_nActive; }

protected:
    CCodexView* m_pView = NULL;
    UINT m_nActive;

    virtual void PostNcDestroy() { delete this; }   // made by the splitter

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnPageCommand(UINT nID);
    DECLARE_MESSAGE_MAP()
};
