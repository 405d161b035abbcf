// Page-image commands (colours, brightness, contrast, turns, flips,
// background) and the in-place word editor.
#include "ImageCommands.h"
#include "CodexView.h"
#include "Lens.h"
#include "ManagerResources.h"
#include "Engine.h"
#include "ClassLib.h"
#include "ClassLibMessages.h"
#include <DIB.h>
#include <UzStatsLog.h>
#include <QuirePreview.h>
#include <algorithm>

#include "../../resources/include/ImageCmdsRes.h"

namespace
{
template <class T>
T* KindOf(CObject* p)
{
    // RUNTIME_CLASS can paste the class name into a member name, which a template parameter does
    // not allow, hence GetThisClass. A null pointer or another kind gives NULL.
    return p != NULL && p->IsKindOf(T::GetThisClass()) ? static_cast<T*>(p) : NULL;
}

BOOL IsAdjustmentCode(long nOperation)
{
    // Pushing and popping in CColorRegion both depend on this one test, so the operations stay
    // paired.
    return nOperation == GOP_BRIGHTNESS || nOperation == GOP_CONTRAST || nOperation == GOP_COLOR;
}

// Looks at the page's direct children only and returns the first bitmap, or NULL for no page or no
// bitmap.
CIDEGLeafDIB* FirstBitmapLeaf(CIDEGINodePage* pPage)
{
    if (pPage == NULL)
        return NULL;
    CListIDEG* pChildren = pPage->GetChildren();
    for (POSITION pos = pChildren->GetHeadPosition(); pos != NULL;)
    {
        CIDEG* pChild = pChildren->GetNext(pos);
        if (pChild != NULL && pChild->IsKindOf(RUNTIME_CLASS(CIDEGLeafDIB)))
            return (CIDEGLeafDIB*)pChild;
    }
    return NULL;
}

// The page changed in a way every view must show again.
void Refresh(CCodexDoc* pDoc, CIDEG* pPage)
{
    // The marks come before Format, so that the formatting finds the page dirty.
    if (pPage != NULL)
        pPage->MarkDirtyDown();
    pDoc->SetModifiedFlag(TRUE);
    pDoc->Format(0);
    pDoc->Repaint(NULL, 3);
}

CString LoadText(UINT nID)
{
    CString text;
    text.LoadString(nID);
    return text;
}

// The constructors register this list and the destructor deregisters it, so a new command belongs
// here as well as in the message map.
const UINT kCommands[] = {ID_IMAGE_COLORS,     ID_IMAGE_BRIGHTNESS,  ID_IMAGE_CONTRAST,
                          ID_IMAGE_ROTATE_LEFT, ID_IMAGE_ROTATE_RIGHT, ID_IMAGE_FLIP_HORZ,
                          ID_IMAGE_FLIP_VERT,  ID_IMAGE_BKGRND_REMOVE};
} // namespace

int ViewDisplay(CView* pView)
{
    // Other views count as 1, which lacks bit 2; CEditOCRMan tests that bit and so opens no editor
    // in them.
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CCodexView))
               ? ((CCodexView*)pView)->GetDisplay()
               : 1;
}

// ---------------------------------------------------------------------------
// CColorRegion

IMPLEMENT_SERIAL(CColorRegion, CContextListener, 1)

CColorRegion::CColorRegion() : m_pNode(NULL)
{
    Setup();
}

CColorRegion::CColorRegion(long nOperation, CIDEG* pNode, int nValue, CLayer* pLayer)
    : m_pNode(NULL)
{
    // The defaults go in before the real values. m_pNode must already be NULL by then, because
    // SetNode compares with it and would unlink whatever it held.
    Setup();
    m_nOperation = nOperation;
    m_nValue = nValue;
    m_pLayer = pLayer;
    SetNode(pNode);
}

CColorRegion::~CColorRegion()
{
    // Unlinks from the node, which would otherwise keep a pointer to a destroyed region.
    SetNode(NULL);
}

void CColorRegion::Setup()
{
    m_nValue = 0;
    m_nOperation = GOP_BRIGHTNESS;
}

void CColorRegion::SetNode(CIDEG* pNode)
{
    // Setting the same node again must not unlink and relink it.
    if (pNode == m_pNode)
        return;
    if (m_pNode != NULL)
        UnlinkNode(m_pNode);
    m_pNode = pNode;
    if (pNode != NULL)
        LinkNode(pNode);
}

// Called by the node's side, so the pointer is dropped without UnlinkNode. Clearing m_bAttached as
// well makes a later Remove do nothing instead of calling into the node.
void CColorRegion::ForgetNode(CIDEG* pNode)
{
    if (pNode == m_pNode)
    {
        m_pNode = NULL;
        m_bAttached = FALSE;
    }
    CContextListener::ForgetNode(pNode);
}

int CColorRegion::GetPriority()
{
    return 8;
}

BOOL CColorRegion::IsAdjustment() const
{
    return IsAdjustmentCode(m_nOperation);
}

// Enters the region with its layer and its node. Without a node it does not count as attached, and
// Remove then leaves the layer's entry alone.
void CColorRegion::Attach()
{
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    if (m_pNode != NULL)
    {
        m_pNode->InsertActive(this, FALSE);
        m_bAttached = TRUE;
    }
}

void CColorRegion::Remove()
{
    if (!m_bAttached || m_pNode == NULL)
        return;
    m_pNode->RemoveActive(this);
    // Cleared at once, so a second Remove returns at its first test.
    m_bAttached = FALSE;
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
}

BOOL CColorRegion::FormatBefore(CIDEG*, CGraphicsContext* pContext)
{
    // The adjustment is pushed before the node's content and popped after it, so it acts on that
    // content alone. FormatAfter uses the same condition; if the two differed, the context's stack
    // would be left unbalanced.
    if (pContext != NULL && IsAdjustment())
        pContext->PushOp((int)m_nOperation, m_nValue);
    return FALSE;
}

BOOL CColorRegion::CommitBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    return FormatBefore(pNode, pContext);
}

BOOL CColorRegion::FormatAfter(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext != NULL && IsAdjustment())
        pContext->PopOp();
    return FALSE;
}

BOOL CColorRegion::CommitAfter(CIDEG* pNode, CGraphicsContext* pContext)
{
    // The pop is still needed here, although the region ends with this pass.
    FormatAfter(pNode, pContext);
    // The adjustment went into the stored image: the region is done.
    return TRUE;
}

// ---------------------------------------------------------------------------
// CDImageMan

IMPLEMENT_SERIAL(CDImageMan, CManager, 1)

BEGIN_MESSAGE_MAP(CDImageMan, CManager)
    ON_COMMAND(ID_IMAGE_COLORS, OnColors)
    ON_COMMAND(ID_IMAGE_BRIGHTNESS, OnBrightness)
    ON_COMMAND(ID_IMAGE_CONTRAST, OnContrast)
    ON_COMMAND(ID_IMAGE_ROTATE_LEFT, OnRotateLeft)
    ON_COMMAND(ID_IMAGE_ROTATE_RIGHT, OnRotateRight)
    ON_COMMAND(ID_IMAGE_FLIP_HORZ, OnFlipHorizontally)
    ON_COMMAND(ID_IMAGE_FLIP_VERT, OnFlipVertically)
    ON_COMMAND(ID_IMAGE_BKGRND_REMOVE, OnBackGroundRemove)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_BKGRND_REMOVE, OnUpdateBackGroundRemove)
END_MESSAGE_MAP()

CDImageMan::CDImageMan()
{
    Init();
}

CDImageMan::CDImageMan(CLayer* pLayer) : CManager(pLayer)
{
    Init();
}

void CDImageMan::Init()
{
    // The setting in which the command is disabled; it holds until GetBkGrndSetting has asked the
    // adaptor.
    m_nBkGrnd = 3;
    CCodexResourceSwitch resources(RUNTIME_CLASS(CDImageMan));
    HINSTANCE hModule = GetResourceHandle(RUNTIME_CLASS(CDImageMan));
    for (UINT nCommand : kCommands)
        RegisterCmdMsg(nCommand, hModule);
}

CDImageMan::~CDImageMan()
{
    for (UINT nCommand : kCommands)
        DeregisterCmdMsg(nCommand);
}

CIDEGINodeMenu* CDImageMan::GetMenuIDEG()
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CDImageMan));
    CIDEGINodeMenu* pTree = CManager::GetMenuIDEG();
    // The inherited menu is built first and this class's items are loaded into it. If the module
    // has no such menu, the inherited one is returned unchanged.
    if (HasResource(RUNTIME_CLASS(CDImageMan), IDR_IMAGE_MANAGER, RT_MENU))
        pTree = LoadMenu(IDR_IMAGE_MANAGER, pTree);
    return pTree;
}

int CDImageMan::GetAcceleratorTable(ACCEL** ppOut)
{
    ACCEL* pInherited = NULL;
    int nInherited = CManager::GetAcceleratorTable(&pInherited);
    return ManagerAccelerators(this, RUNTIME_CLASS(CDImageMan), IDR_IMAGE_MANAGER, pInherited,
                               nInherited, ppOut);
}

void CDImageMan::LoadToolBar(CDToolBar* pFrameBar)
{
    LoadManagerToolBar(this, RUNTIME_CLASS(CDImageMan), IDR_IMAGE_MANAGER, pFrameBar);
}

void CDImageMan::RemoveToolBar(CDToolBar* pFrameBar)
{
    RemoveManagerToolBar(this, RUNTIME_CLASS(CDImageMan), IDR_IMAGE_MANAGER, pFrameBar);
}

// Shows the preview dialog on the page's thumbnail and, if the user accepts, attaches a region
// carrying the chosen value. The operation code selects the messages, the caption, the dialog's
// mode and the counter.
void CDImageMan::DoColors(long nOperation)
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CDImageMan));
    UINT nNoImage = nOperation == GOP_BRIGHTNESS ? IDS_BRIGHTNESS_NO_IMAGE
                    : nOperation == GOP_CONTRAST ? IDS_CONTRAST_NO_IMAGE
                                                 : IDS_COLORS_NO_IMAGE;
    UINT nCaption = nOperation == GOP_BRIGHTNESS ? IDS_BRIGHTNESS_CAPTION
                    : nOperation == GOP_CONTRAST ? IDS_CONTRAST_CAPTION
                                                 : IDS_COLORS_CAPTION;
    // In process only: the bitmap handle means nothing in another process.
    IDPreviewDialog* pPreview = NULL;
    CLSID clsid;
    // If the program ID is not registered, creation is skipped and this error code appears in the
    // message.
    HRESULT hr = ::CLSIDFromProgID(L"Snapwell.DPreviewDialog", &clsid);
    if (SUCCEEDED(hr))
        hr = ::CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IDPreviewDialog,
                                (void**)&pPreview);
    if (FAILED(hr) || pPreview == NULL)
    {
        CString text;
        text.Format(LoadText(IDS_NO_PREVIEW), (unsigned long)hr);
        DisplayMessage(text, NULL, 3, 0, 0);
        return;
    }
    // From here on each way out has to release pPreview.
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
    {
        pPreview->Release();
        return;
    }
    CIDEGINodePage* pPage = pDoc->GetPage();
    CDIB* pThumbnail = pPage != NULL ? pPage->GetThumbnail() : NULL;
    // The dialog works on the thumbnail, not on the full image. The handle is freed at the end of
    // this function.
    HGLOBAL hImage = pThumbnail != NULL ? (HGLOBAL)pThumbnail->CreateHandle() : NULL;
    if (hImage == NULL)
    {
        DisplayMessage(LoadText(nNoImage), NULL, 3, 0, 0);
        pPreview->Release();
        return;
    }
    CString caption = LoadText(nCaption);
    BSTR bstrCaption = NULL;
    if (!caption.IsEmpty())
    {
        // With length -1 the count includes the terminator: "Contrast" gives 9. SysAllocStringLen
        // gets 8 and adds room for the terminator itself, so the 9 characters written below fit.
        int n = ::MultiByteToWideChar(CP_ACP, 0, caption, -1, NULL, 0);
        bstrCaption = ::SysAllocStringLen(NULL, (UINT)std::max(n - 1, 0));
        if (bstrCaption != NULL)
            ::MultiByteToWideChar(CP_ACP, 0, caption, -1, bstrCaption, n);
    }
    CCodexView* pView = pDoc->GetView();
    // Window handles fit into 32 bits, so the cast to long loses nothing.
    pPreview->SetOwner(pView != NULL ? (long)(LONG_PTR)pView->GetSafeHwnd() : 0);
    VARIANT image, value;
    ::VariantInit(&image);
    ::VariantInit(&value);
    image.vt = VT_I4;
    image.lVal = (LONG)(LONG_PTR)hImage;
    VARIANT_BOOL bAccepted = VARIANT_FALSE;
    hr = pPreview->Show(nOperation, 3, image, 1, bstrCaption, &value, &bAccepted);
    // Three things must hold: the call worked, the user accepted, and the value can be turned into
    // a long, as the text "12" can into 12. Otherwise the page stays as it was.
    if (SUCCEEDED(hr) && bAccepted != VARIANT_FALSE &&
        SUCCEEDED(::VariantChangeType(&value, &value, 0, VT_I4)))
    {
        CColorRegion* pRegion =
            new CColorRegion(nOperation, pPage, (int)value.lVal, pDoc->GetCurrentLayer());
        CUzStatsLog::IncrementValue(nOperation == GOP_BRIGHTNESS ? "BrightnessAdjustments"
                                    : nOperation == GOP_CONTRAST ? "ContrastAdjustments"
                                                                 : "ColorAdjustments",
                                    "");
        // Attached before Refresh, so that the new formatting already meets the region.
        pRegion->Attach();
        Refresh(pDoc, pPage);
    }
    ::VariantClear(&value);
    ::GlobalFree(hImage);
    ::SysFreeString(bstrCaption);
    // Reached whether the dialog was accepted or not. SysFreeString accepts the NULL left by an
    // empty caption.
    pPreview->Release();
}

void CDImageMan::DoRotFlip(UINT nCode)
{
    CCodexDoc* pDoc = GetDocument();
    CIDEGINodePage* pPage = pDoc != NULL ? pDoc->GetPage() : NULL;
    if (pPage == NULL)
        return;
    // Not deleted here: like a colour region it is attached to the page and then shown by Refresh.
    // Without a page the command does nothing.
    CXFormRegion* pRegion = new CXFormRegion(pPage, nCode, pDoc->GetCurrentLayer());
    pRegion->Attach();
    Refresh(pDoc, pPage);
    // These codes must agree with the handlers below; any code other than 3, 1 and 4 is counted as
    // a vertical flip.
    const char* counter = nCode == 3 ? "RotateLeft"
                          : nCode == 1 ? "RotateRight"
                          : nCode == 4 ? "FlipHorizontally"
                                       : "FlipVertically";
    CUzStatsLog::IncrementValue(counter, "");
}

void CDImageMan::OnColors() { DoColors(GOP_COLOR); }
void CDImageMan::OnBrightness() { DoColors(GOP_BRIGHTNESS); }
void CDImageMan::OnContrast() { DoColors(GOP_CONTRAST); }
void CDImageMan::OnRotateLeft() { DoRotFlip(3); }
void CDImageMan::OnRotateRight() { DoRotFlip(1); }
void CDImageMan::OnFlipHorizontally() { DoRotFlip(4); }
void CDImageMan::OnFlipVertically() { DoRotFlip(6); }

// Asks the adaptor of the page's first bitmap and keeps the answer in m_nBkGrnd, where the command
// handler finds it. No document, bitmap or adaptor gives 3.
int CDImageMan::GetBkGrndSetting()
{
    CCodexDoc* pDoc = GetDocument();
    CIDEGLeafDIB* pLeaf = pDoc != NULL ? FirstBitmapLeaf(pDoc->GetPage()) : NULL;
    m_nBkGrnd = pLeaf != NULL && pLeaf->GetAdaptor() != NULL
                    ? pLeaf->GetAdaptor()->GetBkGrndOption(pDoc->GetPageNumber())
                    : 3;
    return m_nBkGrnd;
}

void CDImageMan::OnUpdateBackGroundRemove(CCmdUI* pCmdUI)
{
    // 0 enables the item without a check mark, 1 enables it with one, and 3 disables it.
    switch (GetBkGrndSetting())
    {
    case 0:
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(0);
        break;
    case 1:
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(1);
        break;
    case 3:
        pCmdUI->Enable(FALSE);
        break;
    }
}

void CDImageMan::OnBackGroundRemove()
{
    // Uses the value kept by the last update; MFC runs the update handler before it routes a
    // command, so it belongs to the current page.
    if (m_nBkGrnd == 3)
        return;
    // 1 turns into 0, and anything else into 1.
    m_nBkGrnd = m_nBkGrnd == 1 ? 0 : 1;
    DoBGRemove();
}

void CDImageMan::DoBGRemove()
{
    CCodexDoc* pDoc = GetDocument();
    CIDEGINodePage* pPage = pDoc != NULL ? pDoc->GetPage() : NULL;
    CIDEGLeafDIB* pLeaf = FirstBitmapLeaf(pPage);
    // A leaf is found only through a page and its document, so pDoc needs no test of its own
    // below.
    if (pLeaf == NULL || pLeaf->GetAdaptor() == NULL)
        return;
    pLeaf->GetAdaptor()->RemoveBkGrnd(pDoc->GetPageNumber(), m_nBkGrnd);
    Refresh(pDoc, pPage);
}

// ---------------------------------------------------------------------------
// CEditOCR

IMPLEMENT_DYNAMIC(CEditOCR, CEventListener)

CEditOCR::CEditOCR() : m_pEdit(NULL), m_pLeaf(NULL), m_pView(NULL)
{
}

CEditOCR::CEditOCR(CIDEG* pLeaf, CView* pView) : m_pEdit(NULL), m_pLeaf(NULL), m_pView(NULL)
{
    Setup(pLeaf, pView);
}

CEditOCR::~CEditOCR()
{
    Close();
}

// Opens an edit control over the word. If the leaf is no text, the view has no window or the
// control cannot be made, m_pEdit stays NULL and the other methods do nothing.
void CEditOCR::Setup(CIDEG* pLeaf, CView* pView)
{
    m_pLeaf = KindOf<CIDEGLeafText>(pLeaf);
    m_pView = pView;
    if (m_pLeaf == NULL || pView == NULL || pView->GetSafeHwnd() == NULL)
        return;
    CRect rect = m_pLeaf->GetBoundingBox();
    // The border and the two margins of 2 set below take width away from the text; this makes up
    // for it.
    rect.right += 6;
    // From page device units to the view's client area: less the scroll
    // position, or in a lens less what lies above and left of it.
    CLensView* pLens = KindOf<CLensView>(pView);
    // A word at 900 in a view scrolled down by 700 gets its editor at 200.
    if (pLens != NULL)
        rect.OffsetRect(-pLens->GetDocumentOrigin());
    else if (pView->IsKindOf(RUNTIME_CLASS(CCodexView)))
        rect.OffsetRect(-((CCodexView*)pView)->GetScrollPosition());

    const char* text = m_pLeaf->GetText();
    CString word = text != NULL ? text : "";
    // The font is sought in three steps: the span's finished font, the span's font description,
    // and last the system's GUI font. A failed GetLogFont also ends at the last step.
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    BOOL bFont = FALSE;
    CIDEGLeafTextNLM* pWord = KindOf<CIDEGLeafTextNLM>(m_pLeaf);
    CSpanFont* pSpan = pWord != NULL ? pWord->GetSpanFont() : NULL;
    if (pSpan != NULL)
    {
        if (pSpan->GetFont() != NULL && pSpan->GetFont()->GetSafeHandle() != NULL)
            bFont = pSpan->GetFont()->GetLogFont(&lf) != 0;
        else
        {
            lf = pSpan->GetLogFont();
            bFont = TRUE;
        }
        lf.lfEscapement = lf.lfOrientation = 0;   // the editor writes level
    }
    if (!bFont)
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // Kept as a member because the control stores only the handle. The destructor closes the
    // control before the font goes.
    m_font.CreateFontIndirect(&lf);

    m_pEdit = new CEdit;
    if (!m_pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, pView, 0))
    {
        delete m_pEdit;
        m_pEdit = NULL;
        return;
    }
    m_pEdit->SetFont(&m_font);
    m_pEdit->SetWindowText(word);
    // The user can type at most 3 characters more than the word had: "page" may grow to 7.
    m_pEdit->LimitText(word.GetLength() + 3);
    m_pEdit->SetMargins(2, 2);
    // ChangeWord goes by this flag, so it must be clear once the initial text is in; only typing
    // sets it after that.
    m_pEdit->SetModify(FALSE);
    m_pEdit->SetFocus();
    CCodexDoc* pDoc = GetLeafDocument();
    if (pDoc != NULL)
        pDoc->SetStatusText("");
}

CCodexDoc* CEditOCR::GetLeafDocument()
{
    CDocument* pDoc = m_pView != NULL ? m_pView->GetDocument() : NULL;
    return KindOf<CCodexDoc>(pDoc);
}

// Writes the edited text into the leaf and returns TRUE only if something was written. An
// untouched editor changes nothing and leaves no undo step.
BOOL CEditOCR::ChangeWord()
{
    if (m_pEdit == NULL || m_pEdit->GetSafeHwnd() == NULL || !m_pEdit->GetModify() ||
        m_pLeaf == NULL)
        return FALSE;
    CCodexDoc* pDoc = GetLeafDocument();
    CString text;
    m_pEdit->GetWindowText(text);
    if (pDoc != NULL)
    {
        pDoc->SetModifiedFlag(TRUE);
        // Made while the leaf still holds the old word, so it must come before SetText.
        pDoc->AddUndo(new CUndoEditText(m_pLeaf));
    }
    m_pLeaf->SetText(text);
    // A second call without more typing then records nothing.
    m_pEdit->SetModify(FALSE);
    // The word shows as corrected at once.
    m_pLeaf->Repaint();
    CUzStatsLog::IncrementValue("OCREdits", "");
    return TRUE;
}

// Takes the control away without storing its text; callers that want to keep it run ChangeWord
// first. A second call does nothing.
void CEditOCR::Close()
{
    if (m_pEdit == NULL)
        return;
    CEdit* pEdit = m_pEdit;
    // Cleared before the window is destroyed, because the focus messages sent by that may lead
    // back into this object.
    m_pEdit = NULL;
    if (pEdit->GetSafeHwnd() != NULL)
        pEdit->DestroyWindow();
    delete pEdit;
    ::ReleaseCapture();
    CCodexDoc* pDoc = GetLeafDocument();
    if (pDoc != NULL)
        pDoc->SetStatusText("");
    // The keyboard would otherwise be left without a window once the control is gone.
    if (m_pView != NULL && m_pView->GetSafeHwnd() != NULL)
        m_pView->SetFocus();
}

BOOL CEditOCR::EventBefore(CCodexEvent* pEvent)
{
    // After Close there is no control, so keys pass by untouched.
    if (m_pEdit == NULL || pEvent == NULL || pEvent->GetMessageCode() != WM_KEYDOWN)
        return FALSE;
    switch (pEvent->m_pMessage->wParam)
    {
    case VK_TAB:
        // Stores the word but leaves the editor open; CEditOCRMan::EventAfter does the move to the
        // next word.
        ChangeWord();
        return TRUE;
    case VK_RETURN:
        ChangeWord();
        Close();
        return TRUE;
    case VK_ESCAPE:
        // Closing without ChangeWord discards what was typed.
        Close();
        return TRUE;
    default:
    {
        // Other keys go on to the control, and the status line shows the hint that Close clears
        // later.
        CCodexDoc* pDoc = GetLeafDocument();
        if (pDoc != NULL)
        {
            CCodexResourceSwitch resources(RUNTIME_CLASS(CEditOCRMan));
            pDoc->SetStatusText(LoadText(IDS_EDIT_OCR_STATUS));
        }
        return FALSE;
    }
    }
}

// ---------------------------------------------------------------------------
// CEditOCRMan

IMPLEMENT_SERIAL(CEditOCRMan, CManager, 1)

CEditOCRMan::CEditOCRMan() : m_pEditor(NULL), m_pPressed(NULL), m_bCaretWasOnPressed(FALSE)
{
}

CEditOCRMan::CEditOCRMan(CLayer* pLayer) : CManager(pLayer), m_pEditor(NULL), m_pPressed(NULL),
      m_bCaretWasOnPressed(FALSE)
{
}

CEditOCRMan::~CEditOCRMan()
{
    // Destroying the editor closes it, and text not yet stored is lost.
    delete m_pEditor;
}

void CEditOCRMan::RemoveEditor(BOOL bCommit)
{
    if (m_pEditor == NULL)
        return;
    CEditOCR* pEditor = m_pEditor;
    // Cleared first, so that events raised while the editor closes find none here.
    m_pEditor = NULL;
    if (bCommit)
        pEditor->ChangeWord();
    delete pEditor;
}

BOOL CEditOCRMan::OnLButtonDown(CCodexEvent* pEvent)
{
    if (pEvent->m_pNode != NULL && pEvent->m_pNode->IsKindOf(RUNTIME_CLASS(CIDEGLeafText)))
    {
        // Asked before the selection tool moves the caret with this press:
        // the editor opens on the second click on a word, not the first.
        CCodexDoc* pDoc = GetDocument();
        m_bCaretWasOnPressed = pDoc != NULL && pDoc->GetCaret() != NULL &&
                               pDoc->GetCaret()->GetNode() == pEvent->m_pNode;
        // Remembered together with the caret's state; OnLButtonUp needs both. Returning FALSE
        // below lets the press go on to the selection tool.
        m_pPressed = pEvent->m_pNode;
    }
    return FALSE;
}

BOOL CEditOCRMan::OnMouseMove(CCodexEvent*)
{
    // A move between press and release makes it a drag, so no editor opens on release.
    m_pPressed = NULL;
    return FALSE;
}

BOOL CEditOCRMan::OnLButtonUp(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    CIDEG* pNode = pEvent->m_pNode;
    // The first click on a word finds the caret elsewhere, so the flag is FALSE and nothing opens.
    // The second finds it there and passes, provided it is the same word, Shift is up and the
    // display has bit 2.
    if (pDoc == NULL || pNode == NULL || pNode != m_pPressed || !m_bCaretWasOnPressed ||
        pDoc->GetCaret() == NULL ||
        pDoc->GetCaret()->GetNode() != pNode || (pEvent->m_pMessage->wParam & MK_SHIFT) != 0 ||
        (ViewDisplay(pEvent->m_pView) & 2) == 0)
        return FALSE;
    // An editor still open on another word goes without storing its text.
    RemoveEditor(FALSE);
    m_pEditor = new CEditOCR(pNode, pEvent->m_pView);
    // The editor takes over from the caret and the selection. With the caret gone, the word again
    // needs two clicks before it opens next time.
    pDoc->SetCaret(NULL);
    pDoc->SetSelection(NULL, NULL);
    return TRUE;
}

BOOL CEditOCRMan::EventBefore(CCodexEvent* pEvent)
{
    // The open editor gets the event first; what it handles does not reach the base class.
    if (m_pEditor != NULL && m_pEditor->EventBefore(pEvent))
        return TRUE;
    return CManager::EventBefore(pEvent);
}

// Moves the editor to the neighbouring word on Tab. The old word was already stored by the
// editor's own EventBefore, so it can be closed here without ChangeWord.
BOOL CEditOCRMan::EventAfter(CCodexEvent* pEvent)
{
    if (m_pEditor == NULL || pEvent->GetMessageCode() != WM_KEYDOWN ||
        pEvent->m_pMessage->wParam != VK_TAB || (ViewDisplay(m_pEditor->GetView()) & 2) == 0)
        return FALSE;
    // View and leaf are read now, because RemoveEditor destroys the editor that holds them.
    CView* pView = m_pEditor->GetView();
    CIDEG* pLeaf = m_pEditor->GetLeaf();
    m_pEditor->Close();
    // A negative state means the key is down; Ctrl or Shift makes Tab go backwards.
    BOOL bBack = ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_SHIFT) < 0;
    CIDEG* pNext = pLeaf;
    // Passes over nodes that are not text. The walk can start without a null test, since an editor
    // is created here only for a text leaf.
    do
        pNext = bBack ? pNext->Prev() : pNext->Next();
    while (pNext != NULL && !pNext->IsKindOf(RUNTIME_CLASS(CIDEGLeafText)));
    // At either end of the walk there is no next word, and the editor reopens on the same one.
    if (pNext != NULL)
        pLeaf = pNext;
    RemoveEditor(FALSE);
    m_pEditor = new CEditOCR(pLeaf, pView);
    return TRUE;
}
