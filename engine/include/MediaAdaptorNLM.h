// The page adaptor: turns one page's stored XML (document element NETLEAF)
// into the page's subtree of document nodes with its font spans, stored
// annotations and media adaptors, and the subtree back into page XML when
// the document is saved; it also brings the page's thumbnail into the page
// bar and splits font spans where the apparent type size changes.
//
// The page XML is outside input: classes named by BEHAVIOR and MEDIAADAPTOR
// elements are created only when they are behaviours (media adaptors) and
// never page adaptors; anything else is kept verbatim.  A failed build
// leaves nothing of itself behind.
#pragma once

#include "MediaAdaptor.h"

#include <afxtempl.h>

class CIDEGINodePage;
class CQuireXMLRoot;

// Element tag codes of the page XML (a name not in the table: TAG_NOTFOUND).
enum
{
    TAG_FONTTABLE = 0, TAG_FONT_ID, TAG_FONT_LANGUAGE, TAG_FONT_FAMILY, TAG_FONT_NAME,
    TAG_FONT_CHARSET, TAG_FONT_PITCH, TAG_PAGE, TAG_IMAGE, TAG_THUMBNAIL, TAG_RECT, TAG_DIV,
    TAG_IMG, TAG_P, TAG_LINE, TAG_WORD, TAG_TABLE, TAG_ROW, TAG_CELL, TAG_LINE_ART, TAG_BEZIER,
    TAG_KNOT, TAG_POINT, TAG_COLOR, TAG_LIST, TAG_LISTELEMENT, TAG_BEHAVIOR, TAG_MEDIAADAPTOR,
    TAG_IDEGMEDIAADAPTOR, TAG_OPTIONS, TAG_NAME, TAG_VALUE, TAG_SPANFONT, TAG_MARK,
    TAG_DATE = 35, TAG_CREATEDAT = 36, TAG_NOTFOUND = 37
};

// One font of the page's font table.
struct CLASSLIB_API QUIREFONTRECORD
{
    LOGFONT logFont;
    DWORD dwLanguage;
};

class CBuildRecord;

class CLASSLIB_API CMediaAdaptorNLM : public CMediaAdaptor
{
    DECLARE_SERIAL(CMediaAdaptorNLM)

public:
    CMediaAdaptorNLM();
    // Deletes what its build made: the page's behaviours, then the page.
    virtual ~CMediaAdaptorNLM();

    CIDEGINodePage* GetPageNode() const { return m_pPage; }
    // The code of an element name, matched exactly (case matters).
    static int GetTagCode(const char* name);
    // A font of the table, by identifier.
    BOOL GetFont(int nID, QUIREFONTRECORD& record) const;
    int GetFontCount() const { return (int)m_fonts.GetCount(); }
    // The document-library code of the last Save() (0: the page was stored).
    UINT GetSaveResult() const { return m_nSaveResult; }
    // The region type of a node: its attribute TYPE, or the older attribute
    // named after the element (DIV="3101", IMG="3104"); 0 without either.
    static int GetRegionType(CIDEG* pNode);

    // Reads page PAGE from the working copy and builds it under the root.
    virtual UINT Restore();
    using CBehavior::Restore;
    // The hub's record of the page (PAGE = the page's number), then Save().
    virtual void Save(CQuireXMLNode* pParent);
    // Writes the page XML into the working copy.
    virtual void Save();
    virtual void BuildAfter(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual void ForgetNode(CIDEG* pNode);

    UINT XmlToIdeg(CQuireXMLNode* pElement, CIDEG* pNode, CObject* pUnused);
    UINT IdegToXml(CIDEG* pNode, CQuireXMLNode* pParent, CQuireXMLNode* pBehaviors);
    UINT LoadFonttable(CQuireXMLNode* pElement);
    UINT SaveFonttable(CQuireXMLNode* pParent);
    void SetFontSpans();

protected:
    void SetPage(CIDEGINodePage* pPage);
    // Deletes the behaviours of the last build, then its page node.
    void DiscardBuild();
    // Takes a behaviour into the document's current layer as part of this
    // page's build; without a layer it is deleted and the answer is FALSE.
    BOOL Adopt(CBehavior* pBehavior, CQuireXMLNode* pElement);
    // A behaviour or media adaptor named by a stored element; NULL when the
    // name is no class of that kind (or a page adaptor).
    CBehavior* CreateNamed(CQuireXMLNode* pElement, BOOL bMediaAdaptor);
    // Keeps an element that nothing here understands at its place.
    void KeepVerbatim(CQuireXMLNode* pElement, CIDEGINode* pNode);
    UINT RestoreSpanFont(CQuireXMLNode* pElement);

    CIDEGINodePage* m_pPage;                     // owned; linked
    CMap<int, int, QUIREFONTRECORD, QUIREFONTRECORD&> m_fonts;
    BOOL m_bThumbnail;
    CBuildRecord* m_pBuilt;                      // owned
    CAttributes m_fontTableAttrs;                // the font table's own attributes
    CObList m_keptBefore;                        // elements under NETLEAF before PAGE
    CObList m_keptAfter;                         // and after it (owned)
    UINT m_nSaveResult;
};
