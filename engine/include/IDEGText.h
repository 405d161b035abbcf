// Leaves that carry recognised words, and the stand-in leaf of content that
// no class understands.
#pragma once

#include "IDEGPage.h"

class CSpanFont;
class CMediaAdaptorUnknown;

class CLASSLIB_API CIDEGLeafText : public CIDEGLeaf
{
    DECLARE_SERIAL(CIDEGLeafText)

public:
    CIDEGLeafText();
    CIDEGLeafText(const char* name, const char* text, CAttributes* pAttrs);
    CIDEGLeafText(const CIDEGLeafText& other);
    virtual ~CIDEGLeafText();

    // The current text; NULL when the leaf was clipped or has no text.
    const char* GetText();
    // Makes a text current; earlier texts stay behind it.
    void SetText(const char* text);
    CStringList* GetTexts() { return &m_texts; }

    virtual int Size();
    virtual int SubElementHit(int x);
    virtual BOOL ContainsText();
    virtual CString GetName();
    virtual void SplitNodeContent(UINT nAt, int nRows, CIDEG* pNewNode);
    virtual void JoinNodeContent(CIDEG* pOther, int nFlag);
    virtual void Serialize(CArchive& ar);

protected:
    virtual BOOL Matches(const CString& text, int nMatchCase, int nWholeWord);
    virtual CIDEGINodeMenu* GetMenuPopupIDEG();

    DWORD m_dwTextState;
    CStringList m_texts;

    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CIDEGLeafTextNLM : public CIDEGLeafText
{
    DECLARE_SERIAL(CIDEGLeafTextNLM)

public:
    CIDEGLeafTextNLM();
    CIDEGLeafTextNLM(const char* name, const char* text, CAttributes* pAttrs);
    CIDEGLeafTextNLM(const CIDEGLeafTextNLM& other);
    virtual ~CIDEGLeafTextNLM();

    // The font span that covers this word: the first one found, going up
    // from the leaf, in a node's active list.
    CSpanFont* GetSpanFont();
    CPoint GetTextOrigin() const { return CPoint(m_nTextX, m_nTextY); }

    virtual int FormatNodeContent(CGraphicsContext* pContext);
    virtual int CommitNodeContent(CGraphicsContext* pContext);
    virtual void PaintNodeContent(CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNodeContent(CRect& area, CRect& update, CString& text,
                                   CMetaFileDC& metafile, CDC* pDC,
                                   CGraphicsContext* pContext, CContextListener* pSelection);

protected:
    int m_nTextX;
    int m_nTextY;

    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CIDEGLeafUnknown : public CIDEGLeaf
{
    DECLARE_SERIAL(CIDEGLeafUnknown)

public:
    CIDEGLeafUnknown();
    CIDEGLeafUnknown(const CIDEGLeafUnknown& other);
    virtual ~CIDEGLeafUnknown();

    void SetAdaptor(CMediaAdaptorUnknown* pAdaptor);
    virtual CMediaAdaptor* GetMediaAdaptor();
    virtual void ForgetBehavior(CBehavior* pBehavior);

protected:
    CMediaAdaptorUnknown* m_pAdaptor;   // linked, not owned

    DECLARE_MESSAGE_MAP()
};
