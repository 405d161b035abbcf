// The two tool managers of the SYSTEM layer that work on the page itself.
// CDImageMan adjusts the page image: colours, brightness and contrast
// through the preview component (a CColorRegion holds the value until the
// next commit writes it into the stored image), quarter turns and flips
// through orientation regions, and the background through the page's
// bitmap adaptor.  CEditOCRMan corrects a recognised word in place: a
// second click on the word that holds the caret, in text display, opens a
// CEditOCR over it; Enter or Tab commits the word with an undo record.
#pragma once

#include "ContextListener.h"
#include "Layer.h"
#include <afxwin.h>

class CIDEGLeafText;
class CUndoEditText;

class CLASSLIB_API CColorRegion : public CContextListener
{
    DECLARE_SERIAL(CColorRegion)

public:
    CColorRegion();
    CColorRegion(long nOperation, CIDEG* pNode, int nValue, CLayer* pLayer);
    virtual ~CColorRegion();

    void Setup();
    CIDEG* GetNode() const { return m_pNode; }
    int GetValue() const { return m_nValue; }
    long GetOperation() const { return m_nOperation; }

    virtual void Attach();
    virtual void Remove();
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual int GetPriority();
    virtual void ForgetNode(CIDEG* pNode);

protected:
    // Only the three adjustments go into a context, and only what went in
    // comes out again: another code leaves the context's list alone.
    BOOL IsAdjustment() const;
    void SetNode(CIDEG* pNode);

    CIDEG* m_pNode;   // linked
    int m_nValue;
    long m_nOperation;
};

class CLASSLIB_API CDImageMan : public CManager
{
    DECLARE_SERIAL(CDImageMan)

public:
    CDImageMan();
    explicit CDImageMan(CLayer* pLayer);
    virtual ~CDImageMan();

    void DoColors(long nOperation);
    void DoRotFlip(UINT nCode);
    int GetBkGrndSetting();
    void DoBGRemove();
    int GetCachedBkGrnd() const { return m_nBkGrnd; }

    virtual void LoadToolBar(CDToolBar* pFrameBar);
    virtual void RemoveToolBar(CDToolBar* pFrameBar);

protected:
    void Init();
    virtual CIDEGINodeMenu* GetMenuIDEG();
    virtual int GetAcceleratorTable(ACCEL** ppOut);

    int m_nBkGrnd;   // 0 removed, 1 unfiltered, 3 not available

    afx_msg void OnColors();
    afx_msg void OnBrightness();
    afx_msg void OnContrast();
    afx_msg void OnRotateLeft();
    afx_msg void OnRotateRight();
    afx_msg void OnFlipHorizontally();
    afx_msg void OnFlipVertically();
    afx_msg void OnBackGroundRemove();
    afx_msg void OnUpdateBackGroundRemove(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// The word editor: an edit control over one text leaf in a view.
class CLASSLIB_API CEditOCR : public CEventListener
{
    DECLARE_DYNAMIC(CEditOCR)

public:
    CEditOCR();
    CEditOCR(CIDEG* pLeaf, CView* pView);
    virtual ~CEditOCR();

    void Setup(CIDEG* pLeaf, CView* pView);
    // Commits a modified text into the leaf with an undo record; FALSE
    // when there is no control or nothing was changed.
    BOOL ChangeWord();
    // Takes the control away (without committing).
    void Close();
    virtual BOOL EventBefore(CCodexEvent* pEvent);

    CEdit* GetEdit() const { return m_pEdit; }
    CIDEGLeafText* GetLeaf() const { return m_pLeaf; }
    CView* GetView() const { return m_pView; }

protected:
    CCodexDoc* GetLeafDocument();

    CEdit* m_pEdit;           // owned
    CIDEGLeafText* m_pLeaf;
    CFont m_font;
    CView* m_pView;
};

class CLASSLIB_API CEditOCRMan : public CManager
{
    DECLARE_SERIAL(CEditOCRMan)

public:
    CEditOCRMan();
    explicit CEditOCRMan(CLayer* pLayer);
    virtual ~CEditOCRMan();

    CEditOCR* GetEditor() const { return m_pEditor; }
    // Closes an open editor, committing its word first when asked.
    void RemoveEditor(BOOL bCommit);

    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL EventBefore(CCodexEvent* pEvent);
    virtual BOOL EventAfter(CCodexEvent* pEvent);

protected:
    CEditOCR* m_pEditor;   // owned
    CIDEG* m_pPressed;     // only compared, never followed
    BOOL m_bCaretWasOnPressed;   // the caret held the pressed word before the press
};

// The display mode of a view (1 for a view of another kind): bit 0 the
// page image, bit 1 the recognised text.
CLASSLIB_API int ViewDisplay(CView* pView);
