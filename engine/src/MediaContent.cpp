// The media adaptors of a page's pictures: page bitmap and line art.
#include "Engine.h"
#include "ClassLib.h"
#include "ClassLibMessages.h"
#include "ContentShared.h"
#include "IDEGImage.h"
#include "MediaContent.h"
#include "PhaseWalk.h"

#include <BGLookupTbl.h>
#include <CompressFile.h>
#include <DIB.h>
#include <Quire.h>
#include <ContentRes.h>
#include <afxres.h>

// These adaptors move picture data between a document's working copy and the leaves of its page
// tree. The bitmap adaptor gives its leaf a decoded bitmap when its page comes into view and takes
// it away when another page is shown, parking it in one of two temporary files chosen by the
// background option of the page's lookup table. The line art adaptor reads its strokes from a
// compressed page stream named by the STREAM attribute. Both are restored in two steps, first the
// leaf and then its content. Line art is also saved in two steps, first the stream name and then
// the strokes.
IMPLEMENT_SERIAL(CMediaAdaptorDIB, CMediaAdaptor, 1)
IMPLEMENT_SERIAL(CMediaAdaptorLineArt, CMediaAdaptor, 1)

namespace
{
// Shows a document-library failure the way the adaptors report them: a
// text (a framework string, formatted with an argument) and a caption of
// the class library's resources (formatted with the same argument).
void ShowFailure(UINT nText, UINT nCaption, const char* argument)
{
    // Declared ahead of the string loads and alive until the function returns, so the message is
    // shown under it too.
    CCodexResourceSwitch resources(RUNTIME_CLASS(CMediaAdaptorDIB));
    CString text, caption, format;
    if (argument != NULL)
        AfxFormatString1(text, nText, argument);
    else
        text.LoadString(nText);
    if (format.LoadString(nCaption))
    {
        // The two strings mark the argument differently: AfxFormatString1 replaces %1 in the text,
        // while the caption goes through Format and needs %s. A caption without %s is used as it
        // stands.
        if (argument != NULL && format.Find("%s") >= 0)
            caption.Format(format, argument);
        else
            caption = format;
    }
    DisplayMessage(text, caption, 3, 0, 0);
}
}

// ---------------------------------------------------------------------------
// CMediaAdaptorDIB

CMediaAdaptorDIB::CMediaAdaptorDIB()
    : m_pLeaf(NULL), m_pUnfiltered(NULL), m_pRemoved(NULL), m_pLUT(NULL),
      m_dwBkOption(BKGRND_NOT_READ)
{
}

CMediaAdaptorDIB::~CMediaAdaptorDIB()
{
    DeleteCaches();
    stored::DropAdaptorLeaf(this, m_pLeaf);
}

void CMediaAdaptorDIB::SetLeaf(CIDEGLeafDIB* pLeaf)
{
    stored::RelinkNode(this, m_pLeaf, pLeaf);
}

// Clears the leaf pointer when the node named is this adaptor's leaf. The other methods test that
// pointer for NULL, so from then on they do nothing or report failure.
void CMediaAdaptorDIB::ForgetNode(CIDEG* pNode)
{
    if ((CIDEG*)m_pLeaf == pNode)
        m_pLeaf = NULL;
    CMediaAdaptor::ForgetNode(pNode);
}

CQuire* CMediaAdaptorDIB::GetWorkingCopy()
{
    CCodexDoc* pDoc = GetDocument();
    return pDoc != NULL ? pDoc->GetWorkingCopy() : NULL;
}

UINT CMediaAdaptorDIB::GetPageNumber()
{
    return m_pLeaf != NULL ? m_pLeaf->GetParentPageNumber() : 0;
}

// First step of a restore. The leaf has to be in place before Restore() runs, since that call
// fails without one.
UINT CMediaAdaptorDIB::Restore(CQuireXMLNode* pElement, CIDEGINode* pNode)
{
    stored::NewAdaptorLeaf(this, m_pLeaf, pElement, pNode);
    return CBehavior::Restore(pElement, pNode);
}

UINT CMediaAdaptorDIB::Restore()
{
    // A document without a view (embedded, automated) is restored as one
    // whose view shows no page: the bitmap waits until a page is shown.
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || m_pLeaf == NULL || m_pLeaf->GetParentPage() == NULL)
        return QUIRE_FAILED;
    FetchLUT();
    // An adaptor of another page counts as restored although it holds no bitmap. MoveDIB loads it
    // once its page is shown.
    if (GetPageNumber() != pDoc->GetPageNumber())
        return QUIRE_OK;
    CWaitCursor wait;
    SetScreenDIB();
    if (m_pLeaf->GetScreenDIB() == NULL)
        return QUIRE_FAILED;
    PlaceFromBitmap();
    return QUIRE_OK;
}

void CMediaAdaptorDIB::SaveStruct(CQuireXMLNode* pElement)
{
    if (m_pLeaf != NULL && pElement != NULL)
        stored::WriteRect(pElement, m_pLeaf);
}

// Reads the table and its option once and keeps them for later calls. The early return needs a
// table, so a page without one asks the working copy again at each call and gets BKGRND_NONE
// again.
void CMediaAdaptorDIB::FetchLUT()
{
    if (m_pLUT != NULL && m_dwBkOption != BKGRND_NOT_READ)
        return;
    CQuire* pCopy = GetWorkingCopy();
    m_pLUT = pCopy != NULL ? pCopy->GetLookupTable((int)GetPageNumber()) : NULL;
    // A page the working copy holds no table for has none to switch.
    m_dwBkOption = m_pLUT != NULL ? m_pLUT->GetLUTOption() : (DWORD)BKGRND_NONE;
}

// Sizes the leaf from the bitmap, in units of 1440 to the inch. A bitmap 2550 pixels wide at 300
// dpi gives 2550 * 1440 / 300 = 12240, which is 8.5 inches. A resolution of zero is turned away
// first because it is the divisor.
void CMediaAdaptorDIB::PlaceFromBitmap()
{
    CDIB* pDIB = m_pLeaf != NULL ? m_pLeaf->GetScreenDIB() : NULL;
    if (pDIB == NULL || pDIB->GetXRes() == 0 || pDIB->GetYRes() == 0)
        return;
    m_pLeaf->SetDocumentRect(CRect(0, 0, MulDiv(pDIB->GetWidth(), 1440, (int)pDIB->GetXRes()),
                                   MulDiv(pDIB->GetHeight(), 1440, (int)pDIB->GetYRes())));
}

// The caller receives the bitmap and has to hand it on or delete it. On failure a bitmap that was
// already set is deleted here and NULL is returned. Only a lack of memory is shown to the user;
// other failures are silent.
CDIB* CMediaAdaptorDIB::GetDIB(int nDpi, int n)
{
    CQuire* pCopy = GetWorkingCopy();
    if (m_pLeaf == NULL || pCopy == NULL)
        return NULL;
    CDIB* pDIB = NULL;
    UINT nCode = pCopy->GetDIB((int)GetPageNumber(), &pDIB, nDpi, n);
    if (nCode == QUIRE_OK)
        return pDIB;
    delete pDIB;
    if (nCode == QUIRE_NOMEMORY)
        ShowFailure(AFX_IDS_MEMORY_EXCEPTION, IDS_CONTENT_NO_MEMORY, NULL);
    return NULL;
}

CDIB* CMediaAdaptorDIB::GetGrayDIB(int nDpi)
{
    CQuire* pCopy = GetWorkingCopy();
    CDIB* pDIB = NULL;
    if (m_pLeaf == NULL || pCopy == NULL ||
        pCopy->GetGrayDIB((int)GetPageNumber(), &pDIB, nDpi) != QUIRE_OK)
    {
        delete pDIB;
        return NULL;
    }
    return pDIB;
}

CDIB* CMediaAdaptorDIB::GetPrintDIB(CDC* pDC)
{
    CQuire* pCopy = GetWorkingCopy();
    CDIB* pDIB = NULL;
    if (m_pLeaf == NULL || pCopy == NULL ||
        pCopy->GetPrintDIB(pDC, (int)GetPageNumber(), &pDIB) != QUIRE_OK)
    {
        delete pDIB;
        return NULL;
    }
    return pDIB;
}

// An option of BKGRND_NONE shares the cache of the unfiltered bitmap. Any value other than the
// three tested loads nothing, and so does a failed decode, which is why Restore() looks at the
// leaf's bitmap afterwards.
void CMediaAdaptorDIB::SetScreenDIB()
{
    if (m_pLeaf == NULL)
        return;
    FetchLUT();
    if (m_dwBkOption == BKGRND_REMOVED)
        LoadBKRemovedTmpFile();
    else if (m_dwBkOption == BKGRND_UNFILTERED || m_dwBkOption == BKGRND_NONE)
        LoadTmpFile();
}

// Prefers the cached image and falls back to decoding the page when there is no cache or it cannot
// be read. The leaf is given the bitmap, so it is deleted here only when the read failed. If
// decoding fails as well, the leaf is left with NULL.
void CMediaAdaptorDIB::LoadCache(CFile* pCache)
{
    if (m_pLeaf == NULL)
        return;
    if (pCache != NULL)
    {
        CDIB* pDIB = new CDIB();
        BOOL bLoaded = FALSE;
        try
        {
            pCache->SeekToBegin();
            bLoaded = pDIB->LoadImage(*pCache);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        if (bLoaded && pDIB->m_lpBits != NULL)
        {
            m_pLeaf->SetScreenDIB(pDIB);
            return;
        }
        // A cache that does not read back is decoded afresh.
        delete pDIB;
    }
    m_pLeaf->SetScreenDIB(GetDIB(CEventListener::GetScreenResolution().cx, 24));
}

void CMediaAdaptorDIB::LoadTmpFile()
{
    LoadCache(m_pUnfiltered);
}

void CMediaAdaptorDIB::LoadBKRemovedTmpFile()
{
    LoadCache(m_pRemoved);
}

// Takes the cache pointer by reference, as it creates the file on first use and sets the pointer
// back to NULL through CloseCache when writing fails. A later load then decodes the page instead
// of reading half an image.
void CMediaAdaptorDIB::SaveCache(CFile*& pCache, const char* prefix, int nPage)
{
    CDIB* pDIB = m_pLeaf != NULL ? m_pLeaf->GetScreenDIB() : NULL;
    // A cache keeps the page as decoded: a bitmap that was turned or
    // adjusted since would be turned or adjusted again when read back.
    if (pDIB == NULL || !m_pLeaf->IsScreenPlain())
        return;
    if (pCache == NULL)
    {
        char folder[MAX_PATH + 1];
        char name[MAX_PATH + 1];
        CString tag;
        tag.Format(prefix, nPage);
        DWORD nFolder = ::GetTempPathA(MAX_PATH, folder);
        // With 0 as its third argument the system picks a unique name and creates an empty file.
        // It uses no more than three characters of the tag, so "PG12" contributes "PG1"; names
        // differ by the system's number, not by the page.
        if (nFolder == 0 || nFolder > MAX_PATH || ::GetTempFileNameA(folder, tag, 0, name) == 0)
        {
            DisplayMessage(GetSysErrorMsg(::GetLastError()), NULL, 3, 0, 0);
            return;
        }
        // The page images of a document stay on the disk no longer than the
        // handle: the system removes the file when it is closed, also when
        // the program ends abnormally.
        HANDLE hFile = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
        if (hFile == INVALID_HANDLE_VALUE)
        {
            // The error text is fetched before the empty file is deleted, because DeleteFileA may
            // change the last error.
            DisplayMessage(GetSysErrorMsg(::GetLastError()), NULL, 3, 0, 0);
            ::DeleteFileA(name);
            return;
        }
        pCache = new CFile(hFile);
        // A CFile made from a bare handle knows no path. CloseCache asks for it later.
        pCache->SetFilePath(name);
    }
    try
    {
        pCache->SeekToBegin();
        // The file is reused, so its length is cut to what was just written; otherwise a smaller
        // image would be followed by the tail of an earlier, larger one.
        if (pDIB->SaveImage(*pCache))
            pCache->SetLength(pCache->GetPosition());
        else
            CloseCache(pCache);
    }
    catch (CException* e)
    {
        e->Delete();
        CloseCache(pCache);
    }
}

void CMediaAdaptorDIB::SaveTmpFile(int nPage)
{
    SaveCache(m_pUnfiltered, "PG%d", nPage);
}

void CMediaAdaptorDIB::SaveBKRemovedTmpFile(int nPage)
{
    SaveCache(m_pRemoved, "BGP%d", nPage);
}

void CMediaAdaptorDIB::CloseCache(CFile*& pCache)
{
    if (pCache == NULL)
        return;
    // Read before closing, because Close clears the name held by the CFile.
    CString path = pCache->GetFilePath();
    try
    {
        pCache->Close();
    }
    catch (CException* e)
    {
        e->Delete();
    }
    if (!path.IsEmpty())
        ::DeleteFileA(path);   // already gone with the handle, as a rule
    delete pCache;
    pCache = NULL;
}

void CMediaAdaptorDIB::DeleteCaches()
{
    CloseCache(m_pUnfiltered);
    CloseCache(m_pRemoved);
}

// Files the current bitmap under the option it was loaded with, so it has to run before that
// option is changed or the bitmap is dropped.
void CMediaAdaptorDIB::SaveScreenDIB()
{
    if (m_pLeaf == NULL || m_pLeaf->GetScreenDIB() == NULL)
        return;
    FetchLUT();
    if (m_dwBkOption == BKGRND_REMOVED)
        SaveBKRemovedTmpFile((int)GetPageNumber());
    else if (m_dwBkOption == BKGRND_UNFILTERED || m_dwBkOption == BKGRND_NONE)
        SaveTmpFile((int)GetPageNumber());
}

// Takes the number of the page about to be shown. For an adaptor on page 3, MoveDIB(3) loads the
// bitmap if there is none, and MoveDIB(4) caches and drops the one it has. In the remaining cases
// nothing changes, so repeated calls are harmless.
void CMediaAdaptorDIB::MoveDIB(UINT nPage)
{
    if (m_pLeaf == NULL)
        return;
    CWaitCursor wait;
    // The table of this adaptor's page, whichever page is shown next.
    FetchLUT();
    UINT nOwn = GetPageNumber();
    if (nPage == nOwn && m_pLeaf->GetScreenDIB() == NULL)
    {
        SetScreenDIB();
        PlaceFromBitmap();
        m_pLeaf->MarkDirty();
    }
    else if (nPage != nOwn && m_pLeaf->GetScreenDIB() != NULL)
    {
        // Caching comes first, since SaveCache takes the bitmap from the leaf.
        SaveScreenDIB();
        m_pLeaf->SetScreenDIB(NULL);
        m_pLeaf->MarkDirty();
    }
}

// The order matters: the old bitmap is cached under the old option, then the member and the table
// are switched, and only then is the new bitmap loaded. GetDIB passes no background option to the
// working copy, so the table must already hold the new one if the page has to be decoded.
void CMediaAdaptorDIB::RemoveBkGrnd(UINT, int nOption)
{
    CWaitCursor wait;
    FetchLUT();
    SaveScreenDIB();
    m_dwBkOption = (DWORD)nOption;
    if (m_pLUT != NULL)
        m_pLUT->SetLUTOption((BYTE)nOption);
    // Only the page in view holds a bitmap to switch.
    if (m_pLeaf != NULL && m_pLeaf->GetScreenDIB() != NULL)
    {
        if (nOption == BKGRND_REMOVED)
            LoadBKRemovedTmpFile();
        else if (nOption == BKGRND_UNFILTERED)
            LoadTmpFile();
    }
    if (m_pLeaf != NULL)
        m_pLeaf->MarkDirty();
}

// The table's option wins over the remembered one, which is brought into line with it.
BYTE CMediaAdaptorDIB::GetBkGrndOption(UINT)
{
    FetchLUT();
    if (m_pLUT != NULL)
        m_dwBkOption = m_pLUT->GetLUTOption();
    return (BYTE)m_dwBkOption;
}

// Changes the remembered option alone. The table and the bitmap stay as they are, unlike in
// RemoveBkGrnd.
void CMediaAdaptorDIB::SetBkGrndOption(int nOption)
{
    if (m_pLUT != NULL)
        m_dwBkOption = (DWORD)nOption;
}

// RemoveBkGrnd changes the option only in the table object; this call has the working copy store
// it.
void CMediaAdaptorDIB::SaveLUTOption()
{
    CQuire* pCopy = GetWorkingCopy();
    if (m_pLUT != NULL && pCopy != NULL)
        pCopy->SaveLUT((int)GetPageNumber());
}

// Without a table the map is the identity, 0 to 0 up to 255 to 255, so a caller can apply it in
// either case. The table is not fetched here.
void CMediaAdaptorDIB::ExportToneMap(BYTE map[256])
{
    if (m_pLUT != NULL)
    {
        m_pLUT->ExportToneMap(map);
        return;
    }
    for (int v = 0; v < 256; v++)
        map[v] = (BYTE)v;
}

// Converts the leaf's rectangle back to pixels of the given bitmap, the reverse of
// PlaceFromBitmap: a right edge of 12240 becomes 2550 at 300 dpi and 1275 at 150 dpi. The bitmap
// is not deleted here on any path.
UINT CMediaAdaptorDIB::SaveDIB(CDIB* pDIB, int a, int b)
{
    CQuire* pCopy = GetWorkingCopy();
    if (m_pLeaf == NULL || pCopy == NULL || pDIB == NULL)
        return QUIRE_FAILED;
    CRect leaf = m_pLeaf->GetDocumentRect();
    int nX = (int)pDIB->GetXRes(), nY = (int)pDIB->GetYRes();
    RECT area = { MulDiv(leaf.left, nX, 1440), MulDiv(leaf.top, nY, 1440),
                  MulDiv(leaf.right, nX, 1440), MulDiv(leaf.bottom, nY, 1440) };
    UINT nCode = pCopy->SaveDIB((int)GetPageNumber(), pDIB, a, b, &area);
    if (nCode == QUIRE_STORAGE)
    {
        CCodexDoc* pDoc = GetDocument();
        CString path = pDoc != NULL ? pDoc->GetDocumentPath() : CString();
        ShowFailure(AFX_IDP_FAILED_IO_ERROR_WRITE, IDS_CONTENT_READ_ONLY, path);
    }
    return nCode;
}

// ---------------------------------------------------------------------------
// CMediaAdaptorLineArt

CMediaAdaptorLineArt::CMediaAdaptorLineArt()
    : m_pLeaf(NULL)
{
}

CMediaAdaptorLineArt::~CMediaAdaptorLineArt()
{
    stored::DropAdaptorLeaf(this, m_pLeaf);
}

void CMediaAdaptorLineArt::SetLeaf(CIDEGLeafLineArt* pLeaf)
{
    stored::RelinkNode(this, m_pLeaf, pLeaf);
}

void CMediaAdaptorLineArt::ForgetNode(CIDEG* pNode)
{
    if ((CIDEG*)m_pLeaf == pNode)
        m_pLeaf = NULL;
    CMediaAdaptor::ForgetNode(pNode);
}

UINT CMediaAdaptorLineArt::Restore(CQuireXMLNode* pElement, CIDEGINode* pNode)
{
    stored::NewAdaptorLeaf(this, m_pLeaf, pElement, pNode);
    return CBehavior::Restore(pElement, pNode);
}

// QUIRE_FAILED means there was nothing to read from: no working copy, no leaf on a page or no
// stream name. QUIRE_FORMAT means the named stream is absent or its content could not be read.
UINT CMediaAdaptorLineArt::Restore()
{
    CCodexDoc* pDoc = GetDocument();
    CQuire* pCopy = pDoc != NULL ? pDoc->GetWorkingCopy() : NULL;
    CString name;
    if (pCopy == NULL || m_pLeaf == NULL || m_pLeaf->GetParentPage() == NULL ||
        !GetAttr("STREAM", name) || name.IsEmpty())
        return QUIRE_FAILED;
    int nPage = (int)m_pLeaf->GetParentPageNumber();
    if (!pCopy->IsPageStream(nPage, name))
        return QUIRE_FORMAT;
    IStream* pStream = pCopy->GetPageStream(nPage, STGM_SHARE_EXCLUSIVE | STGM_READ, name);
    if (pStream == NULL)
        return QUIRE_FORMAT;
    // A stream cut short or damaged fails the restore and leaves no strokes.
    UINT nResult = QUIRE_OK;
    try
    {
        CCompressFile file(pStream, CCompressFile::ModeRead, 0);
        CArchive ar(&file, CArchive::load, 4096);
        m_pLeaf->GetStrokes().Serialize(ar);
        ar.Close();
        // Catches damage that the decompression noted without throwing an exception.
        if (file.Failed())
            nResult = QUIRE_FORMAT;
    }
    catch (CException* e)
    {
        e->Delete();
        nResult = QUIRE_FORMAT;
    }
    // Released only after the block above, where the archive and the compressed file that use the
    // stream have been destroyed.
    pStream->Release();
    if (nResult != QUIRE_OK)
    {
        // Strokes read before the error are already in the list, which holds plain pointers, so
        // each one is deleted as it is removed.
        CListBezier& strokes = m_pLeaf->GetStrokes();
        while (!strokes.IsEmpty())
            delete strokes.RemoveHead();
        return nResult;
    }
    // The stream stays until the next save writes the strokes again, so that
    // the page can be built again from the working copy.
    m_strStream = name;
    return QUIRE_OK;
}

// Removes the stored strokes from the working copy. The remembered name is cleared even if nothing
// could be destroyed, so a later save will not try to remove that stream.
void CMediaAdaptorLineArt::DropStream()
{
    CCodexDoc* pDoc = GetDocument();
    CQuire* pCopy = pDoc != NULL ? pDoc->GetWorkingCopy() : NULL;
    if (pCopy != NULL && !m_strStream.IsEmpty() && m_pLeaf != NULL &&
        m_pLeaf->GetParentPage() != NULL)
        pCopy->DestroyPageStream((int)m_pLeaf->GetParentPageNumber(), m_strStream);
    m_strStream.Empty();
}

// First step of a save: it settles the stream name and records it in STREAM before the base class
// saves. The stream itself is created by Save(), which therefore has to follow.
void CMediaAdaptorLineArt::Save(CQuireXMLNode* pParent)
{
    CCodexDoc* pDoc = GetDocument();
    CQuire* pCopy = pDoc != NULL ? pDoc->GetWorkingCopy() : NULL;
    if (pCopy == NULL || m_pLeaf == NULL || m_pLeaf->GetParentPage() == NULL)
        return;
    int nPage = (int)m_pLeaf->GetParentPageNumber();
    // The strokes replace what was stored for them, so that saving again
    // and again keeps one stream per line art.
    if (!m_strStream.IsEmpty())
        pCopy->DestroyPageStream(nPage, m_strStream);
    CString name;
    // Takes the lowest free number on the page. With LineArt0.zip and LineArt1.zip present the
    // name becomes LineArt2.zip. The adaptor's own old stream is already gone, so its number can
    // be used again.
    for (int i = 0;; i++)
    {
        name.Format("LineArt%d.zip", i);
        if (!pCopy->IsPageStream(nPage, name))
            break;
    }
    SetAttr("STREAM", name);
    CMediaAdaptor::Save(pParent);
}

// Second step of a save: writes the strokes under the name chosen by Save(pParent), and returns
// without writing if the attribute is missing.
void CMediaAdaptorLineArt::Save()
{
    CCodexDoc* pDoc = GetDocument();
    CQuire* pCopy = pDoc != NULL ? pDoc->GetWorkingCopy() : NULL;
    CString name;
    if (pCopy == NULL || m_pLeaf == NULL || m_pLeaf->GetParentPage() == NULL ||
        !GetAttr("STREAM", name))
        return;
    int nPage = (int)m_pLeaf->GetParentPageNumber();
    IStream* pStream = pCopy->GetPageStream(
        nPage, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, name);
    if (pStream == NULL)
        return;
    try
    {
        CCompressFile file(pStream, CCompressFile::ModeWrite, 9);
        CArchive ar(&file, CArchive::store, 4096);
        m_pLeaf->GetStrokes().Serialize(ar);
        // Closing flushes what is left in the archive's 4096-byte buffer, so it must come before
        // the file is detached and the stream committed.
        ar.Close();
        file.Detach();
        pStream->Commit(STGC_DEFAULT);
        // Remembered only after the commit, so an exception on the way leaves the earlier name in
        // place.
        m_strStream = name;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    pStream->Release();
}

void CMediaAdaptorLineArt::SaveStruct(CQuireXMLNode* pElement)
{
    if (m_pLeaf != NULL && pElement != NULL)
        stored::WriteRect(pElement, m_pLeaf);
}
