// Data sources for the clipboard and drag and drop, the data a drop target
// receives, and drop targets.
#include "afximpl.h"
#include <afxole.h>
#include <shlobj.h>

#include <vector>

// Carries data between programs through the OLE clipboard and drag and drop. COleDataSource caches
// media it owns and offers them through IDataObject, handing out copies, while its IDropSource
// part decides when a drag ends. COleDataObject is the receiving side, a holder for someone else's
// IDataObject. COleDropTarget registers a window with OLE; its interface part keeps the dragged
// data in m_dataObject from DragEnter until DragLeave or Drop and passes each event to virtual
// handlers, which refuse everything until overridden.
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

// ---------------------------------------------------------------------------
// COleDataSource

struct COleDataSource::CacheEntry
{
    // The description that requests are matched against; the medium beside it belongs to the entry
    // and is freed by Empty or when newer data replaces it.
    FORMATETC formatEtc;
    STGMEDIUM stgMedium;
};

BEGIN_INTERFACE_MAP(COleDataSource, CCmdTarget)
    INTERFACE_PART(COleDataSource, IID_IDataObject, DataObject)
    INTERFACE_PART(COleDataSource, IID_IDropSource, DropSource)
END_INTERFACE_MAP()

COleDataSource::COleDataSource() {}

COleDataSource::~COleDataSource()
{
    Empty();
}

void COleDataSource::Empty()
{
    while (!m_entries.IsEmpty())
    {
        CacheEntry* p = (CacheEntry*)m_entries.RemoveHead();
        ::ReleaseStgMedium(&p->stgMedium);
        delete p;
    }
}

int COleDataSource::GetFormatCount() const
{
    return (int)m_entries.GetCount();
}

// The medium types are bit masks and need only overlap: a request for TYMED_HGLOBAL |
// TYMED_ISTREAM (1 | 4) finds an entry stored as TYMED_HGLOBAL (1). Target device and lindex are
// not compared. The first match in the order of caching wins.
COleDataSource::CacheEntry* COleDataSource::Find(LPFORMATETC lpFormatEtc) const
{
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != NULL)
    {
        CacheEntry* p = (CacheEntry*)m_entries.GetNext(pos);
        if (p->formatEtc.cfFormat == lpFormatEtc->cfFormat
            && (p->formatEtc.tymed & lpFormatEtc->tymed) != 0
            && p->formatEtc.dwAspect == lpFormatEtc->dwAspect)
            return p;
    }
    return NULL;
}

// Takes ownership of the medium; the caller must not release it afterwards. Without a FORMATETC
// the data is described as full content in the medium's own type.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium,
                               LPFORMATETC lpFormatEtc)
{
    if (lpStgMedium == NULL)
        return;
    CacheEntry* p = new CacheEntry;
    FORMATETC fe = { cfFormat, NULL, DVASPECT_CONTENT, -1, lpStgMedium->tymed };
    p->formatEtc = lpFormatEtc != NULL ? *lpFormatEtc : fe;
    // The cfFormat argument wins over the format inside a FORMATETC passed in.
    p->formatEtc.cfFormat = cfFormat;
    p->stgMedium = *lpStgMedium;
    // A format offered twice: the newer data replaces the older.
    if (CacheEntry* pOld = Find(&p->formatEtc))
    {
        ::ReleaseStgMedium(&pOld->stgMedium);
        // Only the medium changes hands. The entry keeps its place in the list, and deleting p
        // does not free the data, because CacheEntry has no destructor that would.
        pOld->stgMedium = p->stgMedium;
        delete p;
        return;
    }
    m_entries.AddTail(p);
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal,
                                     LPFORMATETC lpFormatEtc)
{
    STGMEDIUM stg;
    // Zeroing leaves pUnkForRelease NULL, so ReleaseStgMedium will free the block itself. The
    // global memory therefore belongs to the data source from here on.
    memset(&stg, 0, sizeof(stg));
    stg.tymed = TYMED_HGLOBAL;
    stg.hGlobal = hGlobal;
    CacheData(cfFormat, &stg, lpFormatEtc);
}

// Hands over the interface, not the data; contents are copied in XDataObject::GetData when a
// reader asks for them.
void COleDataSource::SetClipboard()
{
    LPDATAOBJECT lpData = (LPDATAOBJECT)GetInterface(&IID_IDataObject);
    if (lpData != NULL)
        ::OleSetClipboard(lpData);
}

// Does not return until the drag ends; meanwhile OLE calls the XDropSource part. The effect counts
// only after a real drop, so a cancelled or failed drag reports DROPEFFECT_NONE. After
// DROPEFFECT_MOVE it is up to the caller to remove the original.
DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects)
{
    DWORD dwEffect = DROPEFFECT_NONE;
    LPDATAOBJECT lpData = (LPDATAOBJECT)GetInterface(&IID_IDataObject);
    LPDROPSOURCE lpSource = (LPDROPSOURCE)GetInterface(&IID_IDropSource);
    if (lpData == NULL || lpSource == NULL
        || ::DoDragDrop(lpData, lpSource, dwEffects, &dwEffect) != DRAGDROP_S_DROP)
        return DROPEFFECT_NONE;
    return dwEffect;
}

IMPLEMENT_IUNKNOWN(COleDataSource, DataObject)

namespace {

// A copy of a medium for a caller that releases its own.
HRESULT CopyMedium(const FORMATETC& fe, const STGMEDIUM& src, STGMEDIUM* pDest)
{
    memset(pDest, 0, sizeof(*pDest));
    pDest->tymed = src.tymed;
    switch (src.tymed)
    {
    case TYMED_HGLOBAL:
    {
        // GlobalSize may be larger than the size once asked for, so the copy can carry extra bytes
        // at the end. Readers cannot take the block size as the exact data length.
        SIZE_T n = ::GlobalSize(src.hGlobal);
        HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, n);
        void* pFrom = ::GlobalLock(src.hGlobal);
        void* pTo = h != NULL ? ::GlobalLock(h) : NULL;
        if (pFrom == NULL || pTo == NULL)
        {
            // Either side may have failed, so each is undone only if it was obtained.
            if (pFrom != NULL)
                ::GlobalUnlock(src.hGlobal);
            if (h != NULL)
                ::GlobalFree(h);
            return E_OUTOFMEMORY;
        }
        memcpy(pTo, pFrom, n);
        ::GlobalUnlock(h);
        ::GlobalUnlock(src.hGlobal);
        pDest->hGlobal = h;
        return S_OK;
    }
    case TYMED_ENHMF:
        pDest->hEnhMetaFile = ::CopyEnhMetaFileA(src.hEnhMetaFile, NULL);
        return pDest->hEnhMetaFile != NULL ? S_OK : E_OUTOFMEMORY;
    case TYMED_GDI:
        // The clipboard format is needed here because the medium type alone does not tell what
        // kind of GDI handle it holds. Handles of other formats are refused.
        if (fe.cfFormat == CF_PALETTE || fe.cfFormat == CF_BITMAP)
        {
            // The handles in STGMEDIUM share one union, so hBitmap carries a palette handle just
            // as well.
            pDest->hBitmap = (HBITMAP)::OleDuplicateData(src.hBitmap, fe.cfFormat, 0);
            return pDest->hBitmap != NULL ? S_OK : E_OUTOFMEMORY;
        }
        return DV_E_TYMED;
    case TYMED_ISTREAM:
    case TYMED_ISTORAGE:
        // Interfaces are shared, with a reference of the caller's own.
        *pDest = src;
        // pstm and pstg lie in the same union and both are COM interfaces, so this AddRef serves a
        // storage too.
        if (pDest->pstm != NULL)
            pDest->pstm->AddRef();
        // With no release object, the caller's ReleaseStgMedium drops exactly the reference added
        // above.
        pDest->pUnkForRelease = NULL;
        return S_OK;
    default:
        return DV_E_TYMED;
    }
}

} // namespace

// The caller gets a copy to release, so the cached medium stays and can be asked for again.
STDMETHODIMP COleDataSource::XDataObject::GetData(LPFORMATETC pformatetcIn, LPSTGMEDIUM pmedium)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (pformatetcIn == NULL || pmedium == NULL)
        return E_POINTER;
    CacheEntry* p = pThis->Find(pformatetcIn);
    if (p == NULL)
        return DV_E_FORMATETC;
    return CopyMedium(p->formatEtc, p->stgMedium, pmedium);
}

STDMETHODIMP COleDataSource::XDataObject::GetDataHere(LPFORMATETC, LPSTGMEDIUM)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleDataSource::XDataObject::QueryGetData(LPFORMATETC pformatetc)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (pformatetc == NULL)
        return E_POINTER;
    return pThis->Find(pformatetc) != NULL ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(LPFORMATETC, LPFORMATETC pformatetcOut)
{
    // A NULL target device says that the data does not depend on one, in line with Find, which
    // ignores it.
    if (pformatetcOut != NULL)
        pformatetcOut->ptd = NULL;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::SetData(LPFORMATETC, LPSTGMEDIUM, BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD dwDirection,
                                                        LPENUMFORMATETC* ppenumFormatEtc)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (ppenumFormatEtc == NULL)
        return E_POINTER;
    *ppenumFormatEtc = NULL;
    // Only the formats that can be read are listed; SetData is not supported, so there are none
    // for the other direction.
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    // Formats are listed in the order they were cached. Receivers commonly take the first one they
    // understand, so cache the richest first. The shell's enumerator copies the array, which may
    // therefore be a local.
    std::vector<FORMATETC> formats;
    POSITION pos = pThis->m_entries.GetHeadPosition();
    while (pos != NULL)
        formats.push_back(((CacheEntry*)pThis->m_entries.GetNext(pos))->formatEtc);
    return ::SHCreateStdEnumFmtEtc((UINT)formats.size(), formats.empty() ? NULL : formats.data(),
                                   ppenumFormatEtc);
}

STDMETHODIMP COleDataSource::XDataObject::DAdvise(LPFORMATETC, DWORD, LPADVISESINK, LPDWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::XDataObject::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::XDataObject::EnumDAdvise(LPENUMSTATDATA* ppenumAdvise)
{
    if (ppenumAdvise != NULL)
        *ppenumAdvise = NULL;
    return OLE_E_ADVISENOTSUPPORTED;
}

IMPLEMENT_IUNKNOWN(COleDataSource, DropSource)

STDMETHODIMP COleDataSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    // Escape is tested first, so it cancels even if the buttons were let go at the same moment.
    if (fEscapePressed)
        return DRAGDROP_S_CANCEL;
    // The drop happens once neither button is down; releasing one while the other is held
    // continues the drag.
    if (!(grfKeyState & (MK_LBUTTON | MK_RBUTTON)))
        return DRAGDROP_S_DROP;
    return S_OK;
}

// Leaves the cursor to OLE, which picks it from the current effect.
STDMETHODIMP COleDataSource::XDropSource::GiveFeedback(DWORD)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---------------------------------------------------------------------------
// COleDataObject

COleDataObject::COleDataObject() : m_lpDataObject(NULL), m_bAutoRelease(TRUE) {}

COleDataObject::~COleDataObject()
{
    Release();
}

// Lets go of the object held before. With bAutoRelease the caller's reference passes to this
// object; without it the pointer is only borrowed and must stay valid while attached.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// The pointer goes back without a Release, so a reference taken over by Attach is now the caller's
// to drop.
LPDATAOBJECT COleDataObject::Detach()
{
    LPDATAOBJECT p = m_lpDataObject;
    m_lpDataObject = NULL;
    return p;
}

void COleDataObject::Release()
{
    if (m_lpDataObject != NULL && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = NULL;
}

BOOL COleDataObject::AttachClipboard()
{
    LPDATAOBJECT p = NULL;
    if (FAILED(::OleGetClipboard(&p)) || p == NULL)
        return FALSE;
    // OleGetClipboard returned a counted reference, so it is attached for automatic release.
    Attach(p, TRUE);
    return TRUE;
}

namespace {

// What a drop target asks for: the caller's description, else any medium.
FORMATETC RequestFormat(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    FORMATETC fe = { cfFormat, NULL, DVASPECT_CONTENT, -1,
                     TYMED_HGLOBAL | TYMED_ENHMF | TYMED_GDI | TYMED_MFPICT | TYMED_ISTREAM };
    if (lpFormatEtc != NULL)
    {
        fe = *lpFormatEtc;
        // As in CacheData, the cfFormat argument replaces the one in the description.
        fe.cfFormat = cfFormat;
    }
    return fe;
}

} // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (m_lpDataObject == NULL)
        return FALSE;
    FORMATETC fe = RequestFormat(cfFormat, lpFormatEtc);
    // Compared with S_OK because a source may say no with another success code such as S_FALSE.
    return m_lpDataObject->QueryGetData(&fe) == S_OK;
}

// On success the caller owns the medium and must call ReleaseStgMedium. It may be any type in the
// request, so look at its tymed before using the handle.
BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (m_lpDataObject == NULL || lpStgMedium == NULL)
        return FALSE;
    FORMATETC fe = RequestFormat(cfFormat, lpFormatEtc);
    return SUCCEEDED(m_lpDataObject->GetData(&fe, lpStgMedium));
}

// Returns a block that the caller frees with GlobalFree, or NULL if the source has none.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    FORMATETC fe = { cfFormat, NULL, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    if (lpFormatEtc != NULL)
        fe = *lpFormatEtc;
    // Set last, so a description passed in cannot ask for another medium type.
    fe.tymed = TYMED_HGLOBAL;
    STGMEDIUM stg;
    memset(&stg, 0, sizeof(stg));
    if (!GetData(cfFormat, &stg, &fe) || stg.tymed != TYMED_HGLOBAL)
        return NULL;
    // The caller's own copy when the source keeps the block.
    if (stg.pUnkForRelease == NULL)
        return stg.hGlobal;
    STGMEDIUM copy;
    // A release object means the block still belongs to the source, so it is copied before the
    // medium is released.
    HGLOBAL h = SUCCEEDED(CopyMedium(fe, stg, &copy)) ? copy.hGlobal : NULL;
    ::ReleaseStgMedium(&stg);
    return h;
}

// ---------------------------------------------------------------------------
// COleDropTarget

BEGIN_INTERFACE_MAP(COleDropTarget, CCmdTarget)
    INTERFACE_PART(COleDropTarget, IID_IDropTarget, DropTarget)
END_INTERFACE_MAP()

COleDropTarget::COleDropTarget() : m_pWnd(NULL), m_hWnd(NULL) {}

COleDropTarget::~COleDropTarget()
{
    Revoke();
}

// A target serves one window at a time, and m_hWnd doubles as the sign that it is registered; call
// Revoke before registering another. The external lock keeps the object connected while OLE may
// call it and is undone if registration fails.
BOOL COleDropTarget::Register(CWnd* pWnd)
{
    if (pWnd == NULL || pWnd->m_hWnd == NULL || m_hWnd != NULL)
        return FALSE;
    LPDROPTARGET lpTarget = (LPDROPTARGET)GetInterface(&IID_IDropTarget);
    if (FAILED(::CoLockObjectExternal(lpTarget, TRUE, FALSE)))
        return FALSE;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, lpTarget)))
    {
        ::CoLockObjectExternal(lpTarget, FALSE, FALSE);
        return FALSE;
    }
    m_pWnd = pWnd;
    // The handle is stored separately so that Revoke does not depend on the CWnd still having it.
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (m_hWnd == NULL)
        return;
    // The members are cleared before OLE is called, so a nested Revoke returns at once and the
    // lock is given back only once.
    HWND hWnd = m_hWnd;
    m_hWnd = NULL;
    m_pWnd = NULL;
    ::RevokeDragDrop(hWnd);
    ::CoLockObjectExternal((LPUNKNOWN)GetInterface(&IID_IDropTarget), FALSE, TRUE);
}

// Overrides return the effect they want; the interface part then limits it to those the source
// allows.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*) {}

// Called only if OnDragOver accepted the same point. Returning FALSE makes the source see that
// nothing was dropped.
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}

IMPLEMENT_IUNKNOWN(COleDropTarget, DropTarget)

namespace {

// OLE reports screen coordinates. With the client area starting at (100, 50), the screen point
// (130, 90) becomes (30, 40). Without a window the point stays as it is.
CPoint ClientPoint(HWND hWnd, POINTL pt)
{
    POINT p = { pt.x, pt.y };
    if (hWnd != NULL)
        ::ScreenToClient(hWnd, &p);
    return CPoint(p);
}

} // namespace

STDMETHODIMP COleDropTarget::XDropTarget::DragEnter(LPDATAOBJECT pDataObj, DWORD grfKeyState,
                                                    POINTL pt, LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (pdwEffect == NULL)
        return E_POINTER;
    // The reference is added before Attach because m_dataObject will release one later.
    if (pDataObj != NULL)
        pDataObj->AddRef();
    pThis->m_dataObject.Attach(pDataObj, TRUE);
    // Read before the handler's answer overwrites it. If the source allows only copy (1) and the
    // handler wants move (2), the masked result is 0, DROPEFFECT_NONE.
    DWORD dwAllowed = *pdwEffect;
    *pdwEffect = pThis->OnDragEnter(pThis->m_pWnd, &pThis->m_dataObject, grfKeyState,
                                    ClientPoint(pThis->m_hWnd, pt)) & dwAllowed;
    return S_OK;
}

// OLE passes no data object here; the handler gets the one attached by DragEnter.
STDMETHODIMP COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (pdwEffect == NULL)
        return E_POINTER;
    DWORD dwAllowed = *pdwEffect;
    *pdwEffect = pThis->OnDragOver(pThis->m_pWnd, &pThis->m_dataObject, grfKeyState,
                                   ClientPoint(pThis->m_hWnd, pt)) & dwAllowed;
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragLeave()
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    pThis->OnDragLeave(pThis->m_pWnd);
    // Released after the handler has run, so an override can still look at the data.
    pThis->m_dataObject.Release();
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::Drop(LPDATAOBJECT pDataObj, DWORD grfKeyState, POINTL pt,
                                               LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (pdwEffect == NULL)
        return E_POINTER;
    if (pDataObj != NULL)
    {
        // Usually this is the object DragEnter attached. Adding the reference first keeps it alive
        // when Attach releases the old one.
        pDataObj->AddRef();
        pThis->m_dataObject.Attach(pDataObj, TRUE);
    }
    CPoint point = ClientPoint(pThis->m_hWnd, pt);
    DWORD dwAllowed = *pdwEffect;
    // What the drop does is what a drag over would do here.
    DROPEFFECT effect = pThis->OnDragOver(pThis->m_pWnd, &pThis->m_dataObject, grfKeyState, point)
                        & dwAllowed;
    // A refused effect skips OnDrop altogether. Success needs both an allowed effect and TRUE from
    // OnDrop.
    BOOL bDropped = effect != DROPEFFECT_NONE
                 && pThis->OnDrop(pThis->m_pWnd, &pThis->m_dataObject, effect, point);
    *pdwEffect = bDropped ? effect : DROPEFFECT_NONE;
    // OLE sends no DragLeave after a drop, so the data is released here.
    pThis->m_dataObject.Release();
    return S_OK;
}
