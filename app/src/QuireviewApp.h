// The viewer's application object: OLE start-up, the class broker's
// catalogue of plug-in modules, the resources of the class library, the
// document template whose classes it looks up by name, the main frame, the
// registration switches of the command line and the usage counters.
#pragma once

#include <afxwin.h>
#include <afxole.h>

// The identifier of the document's OLE server class.
extern const CLSID CLSID_QuireDocument;

class CQuireviewApp : public CWinApp
{
public:
    CQuireviewApp();

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // The process exit of the registration switches (replaced by tests).
    static void (*s_pfnExitProcess)(UINT nCode);

    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

protected:
    CMultiDocTemplate* m_pDocTemplate;
    COleTemplateServer m_server;   // serves the document type to OLE clients

    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
};
