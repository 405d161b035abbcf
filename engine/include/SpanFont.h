// Font spans: the font of the recognised words they cover, fitted to the
// word boxes once per zoom, and their stored form (SPANFONT).
#pragma once

#include "Span.h"

class CLASSLIB_API CSpanFont : public CSpan
{
    DECLARE_SERIAL(CSpanFont)

public:
    // Bounds of the fitting: no point size beyond MaxPoints, no more than
    // MaxSteps sizes tried in one fitting.
    enum { MaxPoints = 1638, MaxSteps = 2000 };

    CSpanFont();
    explicit CSpanFont(CLayer& layer);
    CSpanFont(LOGFONT* pLogFont, CLayer& layer);
    // The other's marks, layer, attributes, size and escapement, and its
    // description as the font.
    explicit CSpanFont(CSpanFont* pOther);
    virtual ~CSpanFont();

    // The description becomes the font's, with the span's SIZE, ESCAPEMENT,
    // BOLD, ITALIC and UNDERLINE in force.
    void LoadFont(LOGFONT* pLogFont);
    // The font identifier of the font table (attribute ID), -1 without.
    int GetID();
    // How well the size fits the word boxes: words with room less twenty
    // times the words that overflow.
    int FontSizeCheck(CDC* pDC);
    // Fits the size to the word boxes at the context's zoom and keeps it
    // for that zoom; TRUE when the size changed.
    BOOL ScaleFont(CGraphicsContext* pContext);

    const LOGFONT& GetLogFont() const { return m_logFont; }
    CFont* GetFont() const { return m_pFont; }
    int GetSize() const { return m_nSize; }
    void SetSize(int nSize) { m_nSize = nSize; }
    // The span's own text angle, tenths of a degree.
    int GetEscapement() const { return m_nEscapement; }
    void SetEscapement(int nEscapement) { m_nEscapement = nEscapement; }
    // The size fitted for a zoom, when there is one.
    BOOL LookupSize(CSize zoom, int& nSize) const;

    virtual BOOL Appearance(CDC* pDC, CIDEG* pLeaf);
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pNode);
    using CBehavior::Restore;
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual CSpan* Split(CIDEGLeaf* pLeaf, BOOL bBefore);
    // A font covers every word and does nothing with a press: claiming it
    // would keep the caret off the words.
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);

protected:
    void Init();
    // The font made again from the description.
    void MakeFont();
    void TakeFrom(CSpanFont* pOther);

    LOGFONT m_logFont;
    CMap<CSize, CSize, int, int> m_sizes;
    CFont* m_pFont;   // owned
    int m_nSize;
    int m_nEscapement;
};
