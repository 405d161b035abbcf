// Spans that give a stretch of text a meaning: a marker colour, a link
// that opens with the shell (http, https and mailto only), a named piece of
// metadata, and the current text selection.  Font spans are SpanFont.h.
#pragma once

#include "Span.h"
#include "SpanFont.h"

class CLASSLIB_API CSpanHighlight : public CSpan
{
    DECLARE_SERIAL(CSpanHighlight)

public:
    CSpanHighlight();
    explicit CSpanHighlight(CLayer* pLayer);
    explicit CSpanHighlight(CSpan* pSpan);
    CSpanHighlight(CMark* pStart, CMark* pEnd, CLayer* pLayer);
    virtual ~CSpanHighlight();

    COLORREF GetColor() const { return m_crColor; }
    // A colour chosen for this highlight: the document is modified and the
    // span repainted when it differs.
    void SetColor(COLORREF colour);

    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual BOOL PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual CSpan* Split(CIDEGLeaf* pLeaf, BOOL bBefore);

protected:
    void Init();

    COLORREF m_crColor;
};

class CLASSLIB_API CSpanHyperlink : public CSpan
{
    DECLARE_SERIAL(CSpanHyperlink)

public:
    CSpanHyperlink();
    CSpanHyperlink(CSpan* pSpan, CString url);
    virtual ~CSpanHyperlink();

    const CString& GetURL() const { return m_strURL; }
    BOOL IsPressed() const { return m_bPressed; }
    COLORREF GetColor() const { return m_crColor; }
    COLORREF GetPressedColor() const { return m_crPressed; }
    BOOL GetUnderline() const { return m_bUnderline; }
    // Values chosen for this link: the document is modified and the span
    // repainted when any differs.
    void SetLink(const CString& url, COLORREF colour, BOOL bUnderline);

    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDblClk(CCodexEvent* pEvent);
    virtual BOOL OnCaptureChanged(CCodexEvent* pEvent);
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL Appearance(CDC* pDC, CIDEG* pLeaf);
    virtual CSpan* Split(CIDEGLeaf* pLeaf, BOOL bBefore);
    virtual int GetPriority();

protected:
    void Init();
    // Inside the span on the page in view, with Shift not held.
    BOOL IsOver(CCodexEvent* pEvent);
    void RepaintRect();

    CString m_strURL;
    BOOL m_bPressed;
    COLORREF m_crColor;
    COLORREF m_crPressed;
    BOOL m_bUnderline;
};

class CLASSLIB_API CSpanMetaData : public CSpan
{
    DECLARE_SERIAL(CSpanMetaData)

public:
    // Not linked, no name.
    CSpanMetaData();
    // Linked to the text of the span.
    CSpanMetaData(CSpan* pSpan, const char* name);
    // Linked, the other's name.
    explicit CSpanMetaData(CSpanMetaData* pOther);
    // Not linked: a text of its own.
    CSpanMetaData(const char* name, const char* text);
    virtual ~CSpanMetaData();

    BOOL IsLinked() const { return m_bLinked; }
    CString GetName() const { return m_strName; }
    void SetName(const char* name);
    static COLORREF GetColor() { return s_crColor; }

    virtual void Attach();
    virtual void Remove();
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pNode);
    using CBehavior::Restore;
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL Appearance(CDC* pDC, CIDEG* pLeaf);
    virtual CString GetText();
    virtual CSpan* Split(CIDEGLeaf* pLeaf, BOOL bBefore);
    virtual void ForgetNode(CIDEG* pNode);

protected:
    void Init();
    void SetRoot(CIDEG* pRoot);

    BOOL m_bLinked;
    CString m_strName;
    CString m_strText;
    CIDEG* m_pRoot;   // the root that lists an unlinked span; linked

    static COLORREF s_crColor;
};

class CLASSLIB_API CSpanSelection : public CSpan
{
    DECLARE_SERIAL(CSpanSelection)

public:
    CSpanSelection();
    explicit CSpanSelection(CSpan* pSpan);
    explicit CSpanSelection(CLayer* pLayer);
    CSpanSelection(CMark* pStart, CMark* pEnd, CLayer* pLayer);
    CSpanSelection(CIDEG* pNode1, int nOffset1, CIDEG* pNode2, int nOffset2, CLayer* pLayer);
    virtual ~CSpanSelection();

    COLORREF GetColor() const { return m_crColor; }
    void SetColor(COLORREF color) { m_crColor = color; }

    virtual BOOL PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);

protected:
    void Init();

    COLORREF m_crColor;
};
