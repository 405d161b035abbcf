// Text boxes and sticky notes.
#include "BoxText.h"
#include "AnnPropSheet.h"
#include "AnnotationShared.h"

#include <AnnotationPagesRes.h>
#include <afxcmn.h>
#include <richedit.h>

#include <algorithm>

// Draws, edits, drags and stores boxes of text laid over a page. The text lives in m_strText;
// while m_bEditing is set, a rich edit control stands over the box, created by ShowEditCtrl from
// that text and emptied back into it by HideEditCtrl. A press stores in the event mode which edge
// or part is dragged, mouse moves compute a new rectangle from it, and ApplyDrag holds that to the
// page and hands it to CBox::Move. Each format removes the control, resizes the font for the zoom
// and reopens the control if editing goes on.
IMPLEMENT_DYNAMIC(CBoxTextBase, CBox)
IMPLEMENT_SERIAL(CBoxAddText, CBoxTextBase, 1)
IMPLEMENT_SERIAL(CBoxSticky, CBoxTextBase, 1)

namespace
{
const UINT kEditID = 1;
const DWORD kEditStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
const int kEdge = 3;   // pixels inside the rectangle that count as its edge

// A value out of range is replaced by the default, not moved to the nearest limit: 300 for a range
// of 0 to 255 with default 0 gives 0.
int ProfileNumber(const char* lpszSection, const char* lpszEntry, int nDefault, int nMin,
                  int nMax)
{
    int n = annot::ProfileInt(lpszSection, lpszEntry, nDefault);
    return (n >= nMin && n <= nMax) ? n : nDefault;
}

BOOL OnRightEdge(const CRect& r, CPoint p) { return p.x >= r.right - kEdge && p.x <= r.right; }
BOOL OnLeftEdge(const CRect& r, CPoint p) { return p.x >= r.left && p.x <= r.left + kEdge; }
BOOL OnTopEdge(const CRect& r, CPoint p) { return p.y >= r.top && p.y <= r.top + kEdge; }
BOOL OnBottomEdge(const CRect& r, CPoint p) { return p.y >= r.bottom - kEdge && p.y <= r.bottom; }

// The new right (bottom) edge of a drag: the pointer, no further than the
// page's edge, never closer than the least extent to the opposite edge.
int GrowEdge(int v, int nOpposite, int nPageEdge)
{
    // With the opposite edge at 100 and the page ending at 600, a pointer at 900 gives 600, and
    // one at 90 gives 100 + MinExtent, so an edge cannot be pulled across its opposite.
    return v > nOpposite + CBoxTextBase::MinExtent ? std::min(v, nPageEdge)
                                                   : nOpposite + CBoxTextBase::MinExtent;
}
// The new left (top) edge likewise.
int ShrinkEdge(int v, int nOpposite, int nPageEdge)
{
    return v < nOpposite - CBoxTextBase::MinExtent ? std::max(v, nPageEdge)
                                                   : nOpposite - CBoxTextBase::MinExtent;
}

void SetCursorTo(CCodexDoc* pDoc, LPCSTR lpszCursor)
{
    if (lpszCursor != NULL)
        annot::ShowCursor(pDoc, lpszCursor);
}

UINT PageOf(CCodexDoc* pDoc)
{
    return pDoc != NULL ? pDoc->GetPageNumber() : 0;
}
}

// ---------------------------------------------------------------------------
// CBoxTextBase

CBoxTextBase::CBoxTextBase()
    : m_pEdit(NULL), m_ptDrag(0, 0), m_crText(0), m_nPointSize(12), m_bEditing(FALSE),
      m_zoom(100, 100)
{
    memset(&m_logFont, 0, sizeof(m_logFont));
}

// The box starts without extent, and the derived constructors size it in SetupAt. Setup cannot run
// here: it needs Section, which the derived classes supply, and a virtual call from a base
// constructor does not reach them.
CBoxTextBase::CBoxTextBase(CPoint& point, CLayer* pLayer)
    : CBox(CRect(point, point), pLayer), m_pEdit(NULL), m_ptDrag(0, 0), m_crText(0),
      m_nPointSize(12), m_bEditing(FALSE), m_zoom(100, 100)
{
    memset(&m_logFont, 0, sizeof(m_logFont));
}

CBoxTextBase::~CBoxTextBase()
{
    DestroyEditCtrl();
}

// Point size and zoom are settled before the font, which is made at their product: 12 points at
// zoom 150 give 18. m_nPointSize itself stays free of zoom, as that is what gets stored.
void CBoxTextBase::Setup()
{
    const char* section = Section();
    m_ptDrag = CPoint(0, 0);
    m_crText = (COLORREF)GETPROFILELONG(section, "Color", 0);
    m_nPointSize = ProfileNumber(section, "FontPointSize", 12, MinPointSize, MaxPointSize);
    m_zoom = GetLastZoom();
    MakeFont(annot::ProfileString(section, "Font", "Arial"),
             annot::ProfileString(section, "FontStyleName", ""),
             ::MulDiv(m_nPointSize, m_zoom.cy, 100),
             (BYTE)ProfileNumber(section, "FontStrikeout", 0, 0, 255),
             (BYTE)ProfileNumber(section, "FontUnderline", 0, 0, 255));
}

void CBoxTextBase::MakeFont(const CString& face, const CString& style, int nPoints,
                            BYTE nStrikeOut, BYTE nUnderline)
{
    // What stands when no installed font has that face: the face asked for,
    // at that size.
    memset(&m_logFont, 0, sizeof(m_logFont));
    lstrcpynA(m_logFont.lfFaceName, face, LF_FACESIZE);
    m_logFont.lfHeight = GetFontHeight((CDC*)NULL, nPoints);
    m_logFont.lfWeight = FW_NORMAL;
    FillLogfont(face, style, nPoints, &m_logFont);
    // Set after FillLogfont, so the requested strikeout and underline hold whatever that call
    // wrote into the structure.
    m_logFont.lfStrikeOut = nStrikeOut;
    m_logFont.lfUnderline = nUnderline;
    RecreateFont();
}

// The old font is deleted first, because a CFont must not hold a handle when a new one is created
// in it. The control keeps only the handle it was given, so it has to be sent the new one.
void CBoxTextBase::RecreateFont()
{
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_logFont);
    if (m_pEdit != NULL)
        m_pEdit->SendMessage(WM_SETFONT, (WPARAM)m_font.GetSafeHandle(), TRUE);
}

CRect CBoxTextBase::PageBox() const
{
    return PageRect();
}

BOOL CBoxTextBase::OnCurrentPage() const
{
    CCodexDoc* pDoc = const_cast<CBoxTextBase*>(this)->GetDocument();
    return pDoc != NULL && m_pPage != NULL && m_pPage->GetPageNumber() == pDoc->GetPageNumber();
}

BOOL CBoxTextBase::Inside(CCodexEvent* pEvent)
{
    return pEvent->m_pPoint != NULL && IsInside(*pEvent->m_pPoint, PageOf(GetDocument()));
}

COLORREF CBoxTextBase::SetTextColor(COLORREF color)
{
    COLORREF previous = m_crText;
    m_crText = color;
    if (m_pEdit != NULL)
    {
        CHARFORMAT cf;
        memset(&cf, 0, sizeof(cf));
        m_pEdit->GetDefaultCharFormat(cf);
        previous = cf.crTextColor;
        // The structure was filled by the control, so the mask is narrowed to the colour alone and
        // the rest of the format stays untouched. With CFE_AUTOCOLOR left set, the system's text
        // colour would be used in place of crTextColor.
        cf.dwMask = CFM_COLOR;
        cf.dwEffects &= ~CFE_AUTOCOLOR;
        cf.crTextColor = color;
        m_pEdit->SetDefaultCharFormat(cf);
    }
    return previous;
}

// Expects a height for zoom 100 and applies the zoom itself: -16 at zoom 150 becomes -24. The
// point size is therefore taken from the height as passed in, never below MinPointSize. The two
// repaints bracket the change of font.
void CBoxTextBase::SetLogFont(CDC* pDC, LOGFONT* pLogFont)
{
    if (pLogFont == NULL)
        return;
    Repaint();
    m_nPointSize = std::max((int)MinPointSize, GetFontPointSize(pDC, pLogFont->lfHeight));
    m_logFont = *pLogFont;
    m_logFont.lfHeight = ::MulDiv(pLogFont->lfHeight, m_zoom.cy, 100);
    RecreateFont();
    Repaint();
}

void CBoxTextBase::PrepareEditCtrl()
{
}

void CBoxTextBase::ShowEditCtrl()
{
    CWnd* pView = annot::ViewWnd(GetDocument());
    if (GetDocument() == NULL || pView == NULL)
        return;
    if (m_pEdit == NULL)
    {
        m_pEdit = new CRichEditCtrl;
        if (!m_pEdit->Create(kEditStyle, TextRect(), pView, kEditID))
        {
            // A failed creation leaves m_pEdit NULL, the mark for "no control" that the other
            // methods test.
            delete m_pEdit;
            m_pEdit = NULL;
            return;
        }
        m_pEdit->SetWindowText(m_strText);
        m_pEdit->SendMessage(WM_SETFONT, (WPARAM)m_font.GetSafeHandle(), TRUE);
        m_pEdit->SetModify(FALSE);
        SetTextColor(m_crText);
        PrepareEditCtrl();
    }
    SetEventMode(GetEventMode() | EditCaptureMode());
    UpdateEditRect();
    Repaint();
}

int CBoxTextBase::EditCaptureMode() const
{
    return 0;
}

void CBoxTextBase::UpdateEditRect()
{
    CWnd* pView = annot::ViewWnd(GetDocument());
    if (m_pEdit == NULL || GetDocument() == NULL || pView == NULL)
        return;
    CRect rect = TextRect();
    // m_rectDevice does not follow scrolling, but a child window is placed in the view's client
    // area: a top of 500 with the view scrolled by 300 puts the control at 200.
    // FromHandlePermanent returns the view's own object; a temporary wrapper would be a plain CWnd
    // and fail the cast.
    if (CScrollView* pScroll = DYNAMIC_DOWNCAST(CScrollView, CWnd::FromHandlePermanent(pView->m_hWnd)))
        rect.OffsetRect(-pScroll->GetScrollPosition());
    m_pEdit->SetWindowPos(&CWnd::wndTop, rect.left, rect.top, rect.Width(), rect.Height(),
                          SWP_SHOWWINDOW);
}

void CBoxTextBase::TakeEditText()
{
    CCodexDoc* pDoc = GetDocument();
    if (m_pEdit == NULL || pDoc == NULL)
        return;
    CString text;
    m_pEdit->GetWindowText(text);
    if (text != m_strText)
    {
        m_strText = text;
        pDoc->SetModifiedFlag();
    }
}

// The member is cleared before the window goes, because destroying it can send messages that lead
// back into this class; those then find no control and cannot destroy it twice. The text is not
// taken over here, so callers that want it call TakeEditText first.
void CBoxTextBase::DestroyEditCtrl()
{
    if (m_pEdit == NULL)
        return;
    CRichEditCtrl* pEdit = m_pEdit;
    m_pEdit = NULL;
    pEdit->DestroyWindow();
    delete pEdit;
}

void CBoxTextBase::HideEditCtrl()
{
    if (m_pEdit == NULL || GetDocument() == NULL)
        return;
    TakeEditText();
    DestroyEditCtrl();
    Repaint();
}

// Showing opens the control only for a box being edited; in the other cases any control is closed
// and its text kept.
void CBoxTextBase::Show(BOOL bShow)
{
    if (bShow && m_bEditing)
        ShowEditCtrl();
    else
        HideEditCtrl();
    m_bVisible = bShow;
}

void CBoxTextBase::Repaint()
{
    CBox::Repaint();
    if (m_pEdit != NULL)
        m_pEdit->Invalidate();
}

void CBoxTextBase::SaveColours()
{
}

void CBoxTextBase::TakeColours()
{
}

void CBoxTextBase::Save(CQuireXMLNode* pParent)
{
    // What is being typed is part of the document already.
    TakeEditText();
    CString style;
    GetFontStyle(&m_logFont, style);
    m_attributes.RemoveAll();
    SetAttr("FACENAME", m_logFont.lfFaceName);
    SetAttr("STYLENAME", style);
    SetAttr("UNDERLINE", (int)m_logFont.lfUnderline);
    SetAttr("STRIKEOUT", (int)m_logFont.lfStrikeOut);
    SaveColours();
    SetAttr("FGCOLOR", (UINT)m_crText);
    SetAttr("POINTSIZE", m_nPointSize);
    SetAttr("TEXT", m_strText);
    CBehavior::Save(pParent);
}

void CBoxTextBase::BuildBefore(CIDEGINode* pRoot)
{
    const char* section = Section();
    CString face, style;
    if (!GetAttr("FACENAME", face))
        face = annot::ProfileString(section, "Font", "Arial");
    if (!GetAttr("STYLENAME", style))
        style = annot::ProfileString(section, "FontStyleName", "");
    int nStrikeOut = ProfileNumber(section, "FontStrikeout", 0, 0, 255);
    int nUnderline = ProfileNumber(section, "FontUnderline", 0, 0, 255);
    annot::TakeOption(this, "STRIKEOUT", 0, 255, nStrikeOut);
    annot::TakeOption(this, "UNDERLINE", 0, 255, nUnderline);
    annot::TakeOption(this, "POINTSIZE", MinPointSize, MaxPointSize, m_nPointSize);
    annot::TakeColour(this, "FGCOLOR", m_crText);
    TakeColours();
    MakeFont(face, style, m_nPointSize, (BYTE)nStrikeOut, (BYTE)nUnderline);
    // Cleared before CBox::BuildBefore, which attaches the box: CBoxAddText::Attach would
    // otherwise open an edit control on a box just restored.
    m_bEditing = FALSE;
    CBox::BuildBefore(pRoot);
    GetAttr("TEXT", m_strText);
}

// Font height follows from the unzoomed point size, the zoom and the context's resolution each
// time, so rounding does not build up over zoom changes. The control is closed even without a
// context; m_bEditing stays, and FormatAfter uses it to reopen the control with the new font and
// place.
BOOL CBoxTextBase::FormatBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    CBox::FormatBefore(pNode, pContext);
    if (pContext != NULL)
    {
        m_zoom = pContext->m_zoom;
        m_logFont.lfHeight = GetFontHeight(pContext->m_resolution.cy,
                                           ::MulDiv(m_nPointSize, m_zoom.cy, 100));
        RecreateFont();
    }
    HideEditCtrl();
    return FALSE;
}

BOOL CBoxTextBase::FormatAfter(CIDEG* pNode, CGraphicsContext* pContext)
{
    CBox::FormatAfter(pNode, pContext);
    if (m_bEditing)
        ShowEditCtrl();
    return FALSE;
}

// Losing the capture ends editing: the typed text is kept, the control goes and the view gets the
// focus back. EndEditing calls this directly with a NULL event, so pEvent must not be read here.
BOOL CBoxTextBase::OnCaptureChanged(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetStatusText("");
    SetEventMode(0);
    m_bEditing = FALSE;
    HideEditCtrl();
    if (CWnd* pView = annot::ViewWnd(GetDocument()))
        pView->SetFocus();
    return CContextListener::OnCaptureChanged(pEvent);
}

// RestoreDC takes m_font out of the device context again, which must happen before RecreateFont
// deletes it. DT_EDITCONTROL lays lines out as a multiline edit control does and leaves out a last
// line that would show only in part.
void CBoxTextBase::DrawBoxText(CDC* pDC, const CRect& rect)
{
    CRect area = rect;
    int nSaved = pDC->SaveDC();
    pDC->SelectObject(&m_font);
    pDC->SetTextColor(m_crText);
    pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(m_strText, &area, DT_WORDBREAK | DT_EDITCONTROL);
    pDC->RestoreDC(nSaved);
}

// Shifts the rectangle back onto the page without resizing it: on a page from 0 to 600, 500 to 700
// becomes 400 to 600. Left and top are tested after right and bottom and so win when the box is
// larger than the page: 0 to 700 is shifted by -100, then by +100, and stays at 0. Repaints before
// and after cover the old and the new place.
void CBoxTextBase::ApplyDrag(CRect rect)
{
    CCodexDoc* pDoc = GetDocument();
    Repaint();
    CRect page = PageBox();
    CPoint shift(0, 0);
    if (rect.right > page.right)
        shift.x = page.right - rect.right;
    if (rect.left + shift.x < page.left)
        shift.x += page.left - (rect.left + shift.x);
    if (rect.bottom > page.bottom)
        shift.y = page.bottom - rect.bottom;
    if (rect.top + shift.y < page.top)
        shift.y += page.top - (rect.top + shift.y);
    rect.OffsetRect(shift);
    Move(&rect);
    if (pDoc != NULL)
        pDoc->SetModifiedFlag();
    UpdateEditRect();
    Repaint();
}

// ---------------------------------------------------------------------------
// CBoxAddText

CBoxAddText::CBoxAddText()
{
    SetupAt(CPoint(0, 0));
}

CBoxAddText::CBoxAddText(CPoint&)
{
    SetupAt(CPoint(0, 0));
}

CBoxAddText::CBoxAddText(CPoint& point, CLayer* pLayer) : CBoxTextBase(point, pLayer)
{
    SetupAt(point);
}

// Setup comes first, since the size depends on its zoom and point size: 12 points give 200 by 24
// pixels at zoom 100 and 300 by 36 at 150. m_bEditing makes Attach open the new box for typing at
// once.
void CBoxAddText::SetupAt(CPoint point)
{
    Setup();
    // Two lines of the font high.
    m_rectDevice.SetRect(0, 0, 200 * m_zoom.cx / 100, 2 * m_nPointSize * m_zoom.cy / 100);
    m_rectDevice.OffsetRect(point);
    m_bEditing = TRUE;
}

int CBoxAddText::EditCaptureMode() const
{
    // Typing keeps the page's capture until a press outside ends it.
    return BOXTEXT_EDITING;
}

const char* CBoxAddText::Section() const
{
    return ANNOTATION_ADDTEXT_SECTION;
}

int CBoxAddText::GetPriority()
{
    return 4;
}

CRect CBoxAddText::TextRect() const
{
    return CRect(m_rectDevice.left + 3, m_rectDevice.top + 1, m_rectDevice.right - 1,
                 m_rectDevice.bottom - 1);
}

void CBoxAddText::Attach()
{
    CBox::Attach();
    if (m_bEditing)
        ShowEditCtrl();
}

void CBoxAddText::Remove()
{
    // What was typed stays with the box, so that bringing it back (a redo)
    // brings the text back too.
    TakeEditText();
    // Both steps stand before CBox::Remove, since taking the text needs the document. m_bEditing
    // is left alone, so a later Attach reopens the control if typing was under way.
    DestroyEditCtrl();
    CBox::Remove();
}

void CBoxAddText::BuildBefore(CIDEGINode* pRoot)
{
    SetEventMode(0);
    CBoxTextBase::BuildBefore(pRoot);
}

// While editing, the control shows the text and only a frame is drawn. A printout has no control
// over it, so there the text is drawn in either state.
BOOL CBoxAddText::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    if (m_bVisible && pDC != NULL)
    {
        if (m_bEditing && !pDC->IsPrinting())
            Outline(pDC, 0);
        else
            DrawBoxText(pDC, TextRect());
    }
    return CBox::PaintAfter(pDC, pContext, pNode);
}

// Right can combine with top or bottom to make a corner, while top and bottom exclude each other.
// The left edge is not offered, so 0 stands for it as well as for the inside.
int CBoxAddText::EdgeAt(CPoint point) const
{
    const CRect& r = m_rectDevice;
    int nEdges = 0;
    if (OnRightEdge(r, point))
        nEdges |= BOXTEXT_RIGHT;
    if (OnTopEdge(r, point))
        nEdges |= BOXTEXT_TOP;
    else if (OnBottomEdge(r, point))
        nEdges |= BOXTEXT_BOTTOM;
    return nEdges;
}

LPCSTR CBoxAddText::EdgeCursor(int nEdges)
{
    if (nEdges & BOXTEXT_RIGHT)
    {
        if (nEdges & BOXTEXT_TOP)
            return IDC_SIZENESW;
        if (nEdges & BOXTEXT_BOTTOM)
            return IDC_SIZENWSE;
        return IDC_SIZEWE;
    }
    if (nEdges & (BOXTEXT_TOP | BOXTEXT_BOTTOM))
        return IDC_SIZENS;
    return NULL;
}

// Without the left button this is hovering: the box takes the capture, then offers moving when
// closed and resizing when open for typing. With the button held, the mode set by OnLButtonDown
// says what to drag. A box being edited also claims moves outside itself, where it shows the
// arrow.
BOOL CBoxAddText::OnMouseMove(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pEvent->m_pPoint == NULL)
        return FALSE;
    CPoint point = *pEvent->m_pPoint;
    int nMode = GetEventMode();
    if (!annot::LeftButtonHeld(pEvent))
    {
        if (!OnCurrentPage())
            return FALSE;
        if (!Inside(pEvent))
        {
            if (!(nMode & BOXTEXT_EDITING))
                return FALSE;
            annot::ShowCursor(pDoc, IDC_ARROW);
            return TRUE;
        }
        SetCapture();
        Prioritize();
        if (!m_bEditing)
        {
            annot::ShowCursor(pDoc, IDC_SIZEALL);
            CString status;
            {
                CCodexResourceSwitch resources(GetRuntimeClass());
                status.LoadString(IDS_TEXTBOX_STATUS);
            }
            pDoc->SetStatusText(status);
        }
        else
        {
            if (m_pEdit != NULL)
                m_pEdit->SetFocus();
            SetCursorTo(pDoc, EdgeCursor(EdgeAt(point)));
        }
        return TRUE;
    }
    // The button is down but no edge or move was chosen at the press, as when text is being
    // selected, so there is nothing to drag.
    if ((nMode & ~BOXTEXT_EDITING) == 0)
        return FALSE;
    annot::AutoScroll(this, pEvent);
    CRect old = m_rectDevice;
    pDoc->Repaint(&old, 1);
    CRect rect = m_rectDevice, page = PageBox();
    if (nMode & BOXTEXT_RIGHT)
    {
        rect.right = GrowEdge(point.x, rect.left, page.right);
        if (nMode & BOXTEXT_TOP)
            rect.top = ShrinkEdge(point.y, rect.bottom, page.top);
        else if (nMode & BOXTEXT_BOTTOM)
            rect.bottom = GrowEdge(point.y, rect.top, page.bottom);
        SetCursorTo(pDoc, EdgeCursor(nMode));
    }
    else if (nMode & BOXTEXT_TOP)
    {
        rect.top = ShrinkEdge(point.y, rect.bottom, page.top);
        annot::ShowCursor(pDoc, IDC_SIZENS);
    }
    else if (nMode & BOXTEXT_BOTTOM)
    {
        rect.bottom = GrowEdge(point.y, rect.top, page.bottom);
        annot::ShowCursor(pDoc, IDC_SIZENS);
    }
    else if (!m_bEditing && (nMode & BOXTEXT_MOVE))
    {
        // The offset is measured from the previous move, so m_ptDrag has to advance each time or
        // the distances would add up.
        rect.OffsetRect(point - m_ptDrag);
        m_ptDrag = point;
    }
    ApplyDrag(rect);
    return TRUE;
}

void CBoxAddText::EndEditing()
{
    SetEventMode(0);
    OnCaptureChanged(NULL);
}

// A press outside ends editing and is used up by that; when nothing is being edited it passes on.
// Inside, an open box takes the edge under the pointer, which may be none, and a closed box is
// moved as a whole from the pressed point.
BOOL CBoxAddText::OnLButtonDown(CCodexEvent* pEvent)
{
    if (!CContextListener::OnLButtonDown(pEvent))
    {
        if (!(GetEventMode() & BOXTEXT_EDITING))
            return FALSE;
        EndEditing();
        return TRUE;
    }
    CPoint point = *pEvent->m_pPoint;
    annot::CaptureMouse(pEvent, GetDocument());
    if (m_bEditing)
        SetEventMode(BOXTEXT_EDITING | EdgeAt(point));
    else
    {
        SetEventMode(BOXTEXT_MOVE);
        m_ptDrag = point;
    }
    Repaint();
    return TRUE;
}

BOOL CBoxAddText::OnLButtonUp(CCodexEvent*)
{
    annot::ReleaseMouse();
    // A drag ends; typing goes on.
    SetEventMode(GetEventMode() & BOXTEXT_EDITING);
    return FALSE;
}

BOOL CBoxAddText::OnLButtonDblClk(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || annot::ViewWnd(pDoc) == NULL || !Inside(pEvent))
        return FALSE;
    if (m_bEditing)
        return TRUE;
    // The document's own selection and caret are cleared before the edit control opens with its
    // own.
    pDoc->SetSelection(NULL, pEvent->m_pView);
    pDoc->SetCaret(NULL);
    m_bEditing = TRUE;
    ShowEditCtrl();
    return TRUE;
}

// Escape closes the control but does not undo: HideEditCtrl takes the typed text over first. When
// the event carries a point, it has to lie in the box.
BOOL CBoxAddText::OnKeyDown(CCodexEvent* pEvent)
{
    if (!m_bEditing || GetDocument() == NULL || pEvent->m_pMessage == NULL ||
        pEvent->m_pMessage->wParam != VK_ESCAPE)
        return FALSE;
    if (pEvent->m_pPoint != NULL && !Inside(pEvent))
        return FALSE;
    m_bEditing = FALSE;
    SetEventMode(GetEventMode() & ~BOXTEXT_EDITING);
    HideEditCtrl();
    return TRUE;
}

BOOL CBoxAddText::OnRButtonDown(CCodexEvent* pEvent)
{
    if (Inside(pEvent))
        return CContextListener::OnRButtonDown(pEvent);
    // Unlike a left press outside, a right press ends editing and still passes on.
    if (GetEventMode() & BOXTEXT_EDITING)
        EndEditing();
    return FALSE;
}

// Heights may be negative, hence the absolute values. From 16 to 24 a box 200 wide becomes 300,
// and Move marks the size for storing. FormatAfter without a context then fits an open control to
// the new rectangle.
void CBoxAddText::SetLogFont(CDC* pDC, LOGFONT* pLogFont)
{
    if (pLogFont == NULL)
        return;
    int nOld = abs(m_logFont.lfHeight);
    CBoxTextBase::SetLogFont(pDC, pLogFont);
    int nNew = abs(m_logFont.lfHeight);
    if (nOld != 0 && nNew != nOld)
    {
        // The box grows with its font; the new size is the stored one too.
        CRect rect = m_rectDevice;
        rect.right = rect.left + ::MulDiv(rect.Width(), nNew, nOld);
        rect.bottom = rect.top + ::MulDiv(rect.Height(), nNew, nOld);
        Move(&rect);
    }
    FormatAfter(NULL, NULL);
    Repaint();
}

void CBoxAddText::OnProperties()
{
    LOGFONT lf = m_logFont;
    // The dialog gets the height for zoom 100. m_logFont already holds the zoomed one, and
    // SetLogFont multiplies by the zoom again, so at zoom 150 the text would grow with each OK.
    lf.lfHeight = GetFontHeight((CDC*)NULL, m_nPointSize);
    CAddTextPropPage page(&lf, m_crText);
    if (annot::ShowPropertySheet(this, &page) != IDOK)
        return;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetModifiedFlag();
    page.GetCurrentFont(&lf);
    CWnd* pView = annot::ViewWnd(GetDocument());
    CClientDC dc(pView != NULL ? pView : AfxGetMainWnd());
    SetLogFont(&dc, &lf);
    SetTextColor(page.GetColor());
    Repaint();
}

// ---------------------------------------------------------------------------
// CBoxSticky

namespace
{
COLORREF StickyBackground()
{
    return (COLORREF)GETPROFILELONG(ANNOTATION_STICKYNOTE_SECTION, "BackgroundColor", 0xA0FFFF);
}
}

CBoxSticky::CBoxSticky() : m_crBk(StickyBackground()), m_nHeader(0)
{
    SetupAt(CPoint(0, 0));
}

CBoxSticky::CBoxSticky(CPoint&) : m_crBk(StickyBackground()), m_nHeader(0)
{
    SetupAt(CPoint(0, 0));
}

CBoxSticky::CBoxSticky(CPoint& point, CLayer* pLayer)
    : CBoxTextBase(point, pLayer), m_crBk(StickyBackground()), m_nHeader(0)
{
    SetupAt(point);
}

// A square of 150 pixels at zoom 100, 225 at 150. Unlike a new text box, the note does not start
// in editing; hovering over it opens it.
void CBoxSticky::SetupAt(CPoint point)
{
    Setup();
    int nSide = 150 * m_zoom.cx / 100;
    m_rectDevice.SetRect(point.x, point.y, point.x + nSide, point.y + nSide);
}

const char* CBoxSticky::Section() const
{
    return ANNOTATION_STICKYNOTE_SECTION;
}

int CBoxSticky::GetPriority()
{
    return 6;
}

CRect CBoxSticky::TextRect() const
{
    return CRect(m_rectDevice.left + 5, m_rectDevice.top + m_nHeader + 1,
                 m_rectDevice.right - 1, m_rectDevice.bottom - 1);
}

void CBoxSticky::SaveColours()
{
    SetAttr("BKCOLOR", (UINT)m_crBk);
}

void CBoxSticky::TakeColours()
{
    annot::TakeColour(this, "BKCOLOR", m_crBk);
}

void CBoxSticky::PrepareEditCtrl()
{
    SetBkColor(m_crBk);
}

// With a control open, the answer is the background the control had before; EM_SETBKGNDCOLOR with
// a zero first parameter takes the given colour and not the system's.
COLORREF CBoxSticky::SetBkColor(COLORREF color)
{
    COLORREF previous = m_crBk;
    m_crBk = color;
    if (m_pEdit != NULL)
        return (COLORREF)m_pEdit->SendMessage(EM_SETBKGNDCOLOR, 0, (LPARAM)color);
    return previous;
}

void CBoxSticky::Remove()
{
    CBox::Remove();
    m_bEditing = FALSE;
    HideEditCtrl();
}

BOOL CBoxSticky::FormatBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    // The header is 120 document units high: 8 pixels at zoom 100 and 96 dots per inch, 16 at zoom
    // 200. TextRect and the move band both start from it.
    if (pContext != NULL)
        m_nHeader = ::MulDiv(120, pContext->m_zoom.cy * pContext->m_resolution.cy, 144000);
    return CBoxTextBase::FormatBefore(pNode, pContext);
}

BOOL CBoxSticky::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    if (m_bVisible && pDC != NULL)
    {
        int nSaved = pDC->SaveDC();
        CBrush background(m_crBk);
        pDC->FillRect(&m_rectDevice, &background);
        int nDpi = pContext != NULL ? pContext->m_resolution.cy : GetScreenResolution().cy;
        // At 96 dots per inch the spacing is 1.92 + 0.5, cut to 2, so a header of 8 pixels gets 4
        // lines at 2, 4, 6 and 8 below the top. The lower limit of 1 keeps the division below from
        // a zero divisor.
        int nSpacing = std::max(1, (int)(nDpi * 0.02 + 0.5));
        int nLines = std::max(1, m_nHeader / nSpacing);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        pDC->SelectObject(&pen);
        for (int k = 1; k <= nLines; k++)
        {
            int y = m_rectDevice.top + k * nSpacing;
            pDC->MoveTo(m_rectDevice.left, y);
            pDC->LineTo(m_rectDevice.right, y);
        }
        Outline(pDC, 0);
        if (!m_bEditing || pDC->IsPrinting())
            DrawBoxText(pDC, TextRect());
        // Takes the local pen out of the device context before its destructor runs.
        pDC->RestoreDC(nSaved);
    }
    return CBox::PaintAfter(pDC, pContext, pNode);
}

// Answers with a single part, which the switch in OnMouseMove relies on. Right is tested first,
// then left, top and bottom, so the top right corner drags the right edge. The move band begins at
// 4, just below the top edge's 0 to 3, and with a header of 8 ends at 9.
int CBoxSticky::DragAt(CPoint point) const
{
    const CRect& r = m_rectDevice;
    if (OnRightEdge(r, point))
        return BOXTEXT_RIGHT;
    if (OnLeftEdge(r, point))
        return BOXTEXT_LEFT;
    if (OnTopEdge(r, point))
        return BOXTEXT_TOP;
    if (OnBottomEdge(r, point))
        return BOXTEXT_BOTTOM;
    if (point.y >= r.top + 4 && point.y <= r.top + m_nHeader + 1)
        return BOXTEXT_MOVE;
    return 0;
}

LPCSTR CBoxSticky::HoverCursorAt(CPoint point) const
{
    const CRect& r = m_rectDevice;
    BOOL bTop = OnTopEdge(r, point), bBottom = OnBottomEdge(r, point);
    if (OnLeftEdge(r, point))
        return bTop ? IDC_SIZENWSE : bBottom ? IDC_SIZENESW : IDC_SIZEWE;
    if (OnRightEdge(r, point))
        return bTop ? IDC_SIZENESW : bBottom ? IDC_SIZENWSE : IDC_SIZEWE;
    if (bTop || bBottom)
        return IDC_SIZENS;
    if (point.y >= r.top + 4 && point.y <= r.top + m_nHeader + 1)
        return IDC_SIZEALL;
    return NULL;
}

BOOL CBoxSticky::OnMouseMove(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pEvent->m_pPoint == NULL)
        return FALSE;
    CPoint point = *pEvent->m_pPoint;
    int nMode = GetEventMode() & (BOXTEXT_LEFT | BOXTEXT_RIGHT | BOXTEXT_TOP | BOXTEXT_BOTTOM |
                                  BOXTEXT_MOVE);
    // A held button without a drag part falls in here too, but then only the cursor is set and the
    // note is not opened.
    if (!annot::LeftButtonHeld(pEvent) || nMode == 0)
    {
        if (!OnCurrentPage() || !Inside(pEvent))
            return FALSE;
        if (!annot::LeftButtonHeld(pEvent))
        {
            // Hovering opens the note for typing.
            SetCapture();
            Prioritize();
            m_bEditing = TRUE;
            ShowEditCtrl();
            if (m_pEdit != NULL)
                m_pEdit->SetFocus();
        }
        SetCursorTo(pDoc, HoverCursorAt(point));
        return TRUE;
    }
    annot::AutoScroll(this, pEvent);
    CRect old = m_rectDevice;
    pDoc->Repaint(&old, 1);
    CRect rect = m_rectDevice, page = PageBox();
    switch (nMode)
    {
    case BOXTEXT_MOVE:
        rect.OffsetRect(point - m_ptDrag);
        m_ptDrag = point;
        break;
    case BOXTEXT_RIGHT:
        rect.right = GrowEdge(point.x, rect.left, page.right);
        annot::ShowCursor(pDoc, IDC_SIZEWE);
        break;
    case BOXTEXT_LEFT:
        // Held to the page's left edge, as the other edges are to theirs.
        rect.left = ShrinkEdge(point.x, rect.right, page.left);
        annot::ShowCursor(pDoc, IDC_SIZEWE);
        break;
    case BOXTEXT_TOP:
        rect.top = ShrinkEdge(point.y, rect.bottom, page.top);
        annot::ShowCursor(pDoc, IDC_SIZENS);
        break;
    case BOXTEXT_BOTTOM:
        rect.bottom = GrowEdge(point.y, rect.top, page.bottom);
        annot::ShowCursor(pDoc, IDC_SIZENS);
        break;
    }
    ApplyDrag(rect);
    return TRUE;
}

BOOL CBoxSticky::OnLButtonDown(CCodexEvent* pEvent)
{
    if (!CContextListener::OnLButtonDown(pEvent))
        return FALSE;
    CPoint point = *pEvent->m_pPoint;
    annot::CaptureMouse(pEvent, GetDocument());
    int nDrag = DragAt(point);
    SetEventMode(nDrag);
    if (nDrag == BOXTEXT_MOVE)
        m_ptDrag = point;
    // The control is closed for a drag, which saves its text and lets PaintAfter draw the note
    // with it while it moves. A press on the text area leaves an open control alone.
    if (nDrag != 0)
    {
        m_bEditing = FALSE;
        HideEditCtrl();
        Repaint();
    }
    return TRUE;
}

// Each release closes the control and keeps its text; the next hover opens it again.
BOOL CBoxSticky::OnLButtonUp(CCodexEvent*)
{
    annot::ReleaseMouse();
    SetEventMode(0);
    m_bEditing = FALSE;
    HideEditCtrl();
    return FALSE;
}

void CBoxSticky::OnProperties()
{
    LOGFONT lf = m_logFont;
    // As for the text box, the dialog works at zoom 100 and SetLogFont applies the zoom, but here
    // the note keeps its size when the font changes.
    lf.lfHeight = GetFontHeight((CDC*)NULL, m_nPointSize);
    CStickyNotePropPage page(&lf, m_crBk, m_crText);
    if (annot::ShowPropertySheet(this, &page) != IDOK)
        return;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetModifiedFlag();
    page.GetCurrentFont(&lf);
    CWnd* pView = annot::ViewWnd(GetDocument());
    CClientDC dc(pView != NULL ? pView : AfxGetMainWnd());
    SetLogFont(&dc, &lf);
    SetTextColor(page.GetColor());
    SetBkColor(page.GetBkColor());
    Repaint();
}
