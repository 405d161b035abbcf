// The test server's document type: a document of one text and one fill
// colour, its view, item and frames, and the application that serves it.
// Built into the server program and into the in-process tests alike.
#ifndef QUIRE_OLETESTDOC_H
#define QUIRE_OLETESTDOC_H

#include <afxole.h>
#include "OleTestRes.h"

extern const CLSID CLSID_QuireOleTestDoc;
extern const IID IID_ITestDocDisp;

class CTestDoc : public COleServerDoc
{
    DECLARE_DYNCREATE(CTestDoc)
public:
    CTestDoc();
    virtual ~CTestDoc();

    CString m_strText;
    long m_nFill;          // COLORREF
    long m_nCommands;      // menu and toolbar commands that reached the document
    static int s_nLive;

    virtual void Serialize(CArchive& ar);
    virtual COleServerItem* OnGetEmbeddedItem();
    virtual void DeleteContents();   // back to the new document's text and fill

protected:
    afx_msg BSTR GetText();
    afx_msg void SetText(LPCTSTR lpszText);
    afx_msg void OnFillChanged();
    afx_msg long ProcessId();
    afx_msg long VisibleWindows();
    afx_msg BOOL InPlaceActive();
    afx_msg long Commands();
    afx_msg void OnTestFill();
    afx_msg void OnTestHello();

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
    DECLARE_MESSAGE_MAP()
};

// Draws the document: its fill over the whole extent and its text.
class CTestItem : public CDocObjectServerItem
{
    DECLARE_DYNAMIC(CTestItem)
public:
    explicit CTestItem(CTestDoc* pDoc);
    CTestDoc* GetDocument() const { return (CTestDoc*)COleServerItem::GetDocument(); }
    virtual BOOL OnDraw(CDC* pDC, CSize& rSize);
    virtual BOOL OnGetExtent(DVASPECT nDrawAspect, CSize& rSize);
};

class CTestView : public CView
{
    DECLARE_DYNCREATE(CTestView)
public:
    CTestDoc* GetDocument() const { return (CTestDoc*)m_pDocument; }
    virtual void OnDraw(CDC* pDC);
};

// The in-place frame: a resize bar, a drop target and the toolbar in the
// container's frame.
class CTestIPFrame : public COleDocIPFrameWnd
{
    DECLARE_DYNCREATE(CTestIPFrame)
public:
    CToolBar m_wndToolBar;
    COleResizeBar m_wndResizeBar;
    COleDropTarget m_dropTarget;
    virtual BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc);
protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()
};

class CTestMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(CTestMainFrame)
};

class CTestChildFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CTestChildFrame)
};

// The server side of the program: the document template connected to its
// template server, and a hidden main frame.
class COleTestServerApp : public CWinApp
{
public:
    explicit COleTestServerApp(LPCTSTR lpszName = "QuireOleTest");
    COleTemplateServer m_server;
    CMultiDocTemplate* m_pTemplate;
    // Template, template server and main frame (hidden); FALSE on failure.
    BOOL InitServer();
};

#endif // QUIRE_OLETESTDOC_H
