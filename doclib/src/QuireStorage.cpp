// CQuire: page, storage and stream operations below the root storage.
#include "Quire.h"

#include <stdio.h>
#include <stdlib.h>

namespace
{
const DWORD kOpen = STGM_SHARE_EXCLUSIVE;
const DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE;
const char kTempName[] = "tmp_name";

BOOL Writable(DWORD mode)
{
    return (mode & 3) != 0;
}

// Opening never applies STGM_CREATE to an element that exists.
DWORD OpenMode(DWORD mode)
{
    return (mode & ~(DWORD)STGM_CREATE) | kOpen;
}

struct WideName
{
    WCHAR text[MAX_PATH];
    explicit WideName(const char* name)
    {
        text[0] = 0;
        if (name != NULL)
            MultiByteToWideChar(CP_ACP, 0, name, -1, text, MAX_PATH);
    }
};

HRESULT OpenSub(IStorage* pParent, const char* name, DWORD mode, IStorage** ppOut)
{
    *ppOut = NULL;
    WideName w(name);
    HRESULT hr = pParent->OpenStorage(w.text, NULL, mode, NULL, 0, ppOut);
    if (FAILED(hr))
        *ppOut = NULL;
    return hr;
}

HRESULT CreateSub(IStorage* pParent, const char* name, DWORD mode, IStorage** ppOut)
{
    *ppOut = NULL;
    WideName w(name);
    HRESULT hr = pParent->CreateStorage(w.text, mode, 0, 0, ppOut);
    if (FAILED(hr))
        *ppOut = NULL;
    return hr;
}

// Reads a decimal number as the hub stores it: leading blanks and a sign
// allowed, digits up to the first other character.
int ParseNumber(const CString& text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    BOOL negative = FALSE;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long n = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (n < 0x7FFFFFFFLL)
            n = n * 10 + (*p - '0');
        p++;
    }
    if (n > 0x7FFFFFFFLL)
        n = 0x7FFFFFFFLL;
    return (int)(negative ? -n : n);
}

// The VALUE element that gives the page of a page-adaptor record: the
// first VALUE after a NAME "PAGE" among the children of the record's first
// OPTIONS child.
CQuireXMLNode* PageValue(CQuireXMLNode* pRecord)
{
    if (pRecord->GetTag() != "MEDIAADAPTOR")
        return NULL;
    CListQuireXMLNode* children = pRecord->GetChildren();
    CQuireXMLNode* pOptions = NULL;
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* c = children->GetNext(pos);
        if (c->GetTag() == "OPTIONS")
        {
            pOptions = c;
            break;
        }
    }
    if (pOptions == NULL)
        return NULL;
    BOOL named = FALSE;
    CListQuireXMLNode* options = pOptions->GetChildren();
    for (POSITION pos = options->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* c = options->GetNext(pos);
        CString tag = c->GetTag();
        if (tag == "NAME" && c->GetContent() == "PAGE")
            named = TRUE;
        else if (named && tag == "VALUE")
            return c;
    }
    return NULL;
}

void SetPageNumber(CQuireXMLNode* pValue, int page)
{
    CString text;
    text.Format("%d", page);
    pValue->SetContent(text);
}
}

CString CQuire::GetPageStorageName(int page)
{
    CString name;
    name.Format("PAGE%04d", page);
    return name;
}

BOOL CQuire::CompatibleModes(DWORD mode, IStorage* pStorage)
{
    if (pStorage == NULL)
        return FALSE;
    STATSTG stat;
    if (FAILED(pStorage->Stat(&stat, STATFLAG_NONAME)))
        return FALSE;
    DWORD have = stat.grfMode;
    if (mode & STGM_WRITE)
        return (have & (STGM_WRITE | STGM_READWRITE)) != 0;
    if (mode & STGM_READWRITE)
        return (have & STGM_READWRITE) != 0;
    return (have & STGM_WRITE) == 0;
}

IStorage* CQuire::LookupPageStorage(int page, DWORD mode)
{
    IStorage* p = NULL;
    if (m_PageStorages.Lookup(page, p) && CompatibleModes(mode, p))
        return p;
    return NULL;
}

IStorage* CQuire::LookupImageStorage(int page, DWORD mode)
{
    IStorage* p = NULL;
    if (m_ImageStorages.Lookup(page, p) && CompatibleModes(mode, p))
        return p;
    return NULL;
}

IStorage* CQuire::LookupLUTStorage(int page, DWORD mode)
{
    IStorage* p = NULL;
    if (m_LUTStorages.Lookup(page, p) && CompatibleModes(mode, p))
        return p;
    return NULL;
}

static void ReleaseCached(CMapPageToStorage& map, int page)
{
    IStorage* p = NULL;
    if (!map.Lookup(page, p))
        return;
    STATSTG stat;
    if (p != NULL)
    {
        if (SUCCEEDED(p->Stat(&stat, STATFLAG_NONAME)) && Writable(stat.grfMode))
            p->Commit(STGC_DEFAULT);
        p->Release();
    }
    map.RemoveKey(page);
}

void CQuire::ReleaseLUTStorage(int page)
{
    QUIRE_MODULE_STATE();
    ReleaseCached(m_LUTStorages, page);
}

void CQuire::ReleaseImageStorage(int page)
{
    QUIRE_MODULE_STATE();
    // A storage goes after the ones opened inside it.
    ReleaseLUTStorage(page);
    ReleaseCached(m_ImageStorages, page);
}

void CQuire::ReleasePageStorage(int page)
{
    ReleaseImageStorage(page);
    ReleaseCached(m_PageStorages, page);
}

void CQuire::ReleaseStorageMaps()
{
    // Walks the caches rather than 1 to the page count, which may come
    // from a damaged file.
    CMapPageToStorage* maps[3] = { &m_LUTStorages, &m_ImageStorages, &m_PageStorages };
    for (CMapPageToStorage* map : maps)
    {
        while (!map->IsEmpty())
        {
            POSITION pos = map->GetStartPosition();
            int page = 0;
            IStorage* p = NULL;
            map->GetNextAssoc(pos, page, p);
            ReleaseCached(*map, page);
        }
    }
}

IStorage* CQuire::GetPageStorage(int page, DWORD mode)
{
    if (m_pRootStorage == NULL || page < 1)
        return NULL;
    IStorage* p = LookupPageStorage(page, mode);
    if (p != NULL)
        return p;

    if ((UINT)page > GetNumPages())
    {
        IStorage* last = NULL;
        while (GetNumPages() < (UINT)page)
        {
            last = AddPageTail(mode);
            if (last == NULL)
                break;
        }
        return last;
    }

    // An open storage of another mode is let go first: the element can be
    // open only once.
    ReleasePageStorage(page);
    CString name = GetPageStorageName(page);
    HRESULT hr = OpenSub(m_pRootStorage, name, OpenMode(mode), &p);
    if (SUCCEEDED(hr))
    {
        m_PageStorages.SetAt(page, p);
        return p;
    }
    // Only a page storage that is really missing is made anew; one that
    // exists but will not open is never replaced.
    if (hr != STG_E_FILENOTFOUND || m_bReadOnly || !Writable(mode))
        return NULL;
    if (FAILED(CreateSub(m_pRootStorage, name, mode | kCreate, &p)))
        return NULL;
    m_pRootStorage->Commit(STGC_DEFAULT);
    m_PageStorages.SetAt(page, p);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return p;
}

IStorage* CQuire::GetImageStorage(int page, DWORD mode)
{
    QUIRE_MODULE_STATE();
    IStorage* pPage = GetPageStorage(page, mode);
    if (pPage == NULL)
        return NULL;
    IStorage* p = LookupImageStorage(page, mode);
    if (p != NULL)
        return p;
    ReleaseImageStorage(page);
    HRESULT hr = OpenSub(pPage, "IMAGE", OpenMode(mode), &p);
    if (SUCCEEDED(hr))
    {
        m_ImageStorages.SetAt(page, p);
        return p;
    }
    if (hr != STG_E_FILENOTFOUND || m_bReadOnly || !Writable(mode))
        return NULL;
    if (FAILED(CreateSub(pPage, "IMAGE", mode | kCreate, &p)))
        return NULL;
    m_ImageStorages.SetAt(page, p);
    pPage->Commit(STGC_DEFAULT);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return p;
}

IStorage* CQuire::GetLUTStorage(int page, DWORD mode)
{
    QUIRE_MODULE_STATE();
    IStorage* pPage = GetPageStorage(page, mode);
    if (pPage == NULL)
        return NULL;
    IStorage* p = LookupLUTStorage(page, mode);
    if (p != NULL)
        return p;
    IStorage* pImage = GetImageStorage(page, mode);
    if (pImage == NULL)
        return NULL;
    ReleaseLUTStorage(page);
    HRESULT hr = OpenSub(pImage, "LUT", OpenMode(mode), &p);
    if (SUCCEEDED(hr))
    {
        m_LUTStorages.SetAt(page, p);
        return p;
    }
    if (hr != STG_E_FILENOTFOUND || m_bReadOnly || !Writable(mode))
        return NULL;
    if (FAILED(CreateSub(pImage, "LUT", mode | kCreate, &p)))
        return NULL;
    m_LUTStorages.SetAt(page, p);
    pImage->Commit(STGC_DEFAULT);
    pPage->Commit(STGC_DEFAULT);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return p;
}

// ---------------------------------------------------------------------------
// Streams

BOOL CQuire::IsPageStream(int page, CString name)
{
    QUIRE_MODULE_STATE();
    IStorage* pPage = GetPageStorage(page, STGM_READ);
    if (pPage == NULL)
        return FALSE;
    WideName w(name);
    IStream* pStream = NULL;
    if (FAILED(pPage->OpenStream(w.text, NULL, STGM_READ | kOpen, 0, &pStream)))
        return FALSE;
    pStream->Release();
    return TRUE;
}

IStream* CQuire::GetPageStream(int page, DWORD mode, CString name)
{
    QUIRE_MODULE_STATE();
    IStorage* pPage = GetPageStorage(page, mode);
    if (pPage == NULL)
        return NULL;
    WideName w(name);
    IStream* pStream = NULL;
    HRESULT hr = STG_E_FILENOTFOUND;
    if (!(mode & STGM_CREATE))
    {
        hr = pPage->OpenStream(w.text, NULL, OpenMode(mode), 0, &pStream);
        if (SUCCEEDED(hr))
            return pStream;
    }
    // Created when asked to (STGM_CREATE replaces), or when it is missing;
    // a stream that exists but will not open is left alone.
    if (hr != STG_E_FILENOTFOUND || m_bReadOnly || !Writable(mode))
        return NULL;
    pStream = NULL;
    if (FAILED(pPage->CreateStream(w.text, mode | kCreate, 0, 0, &pStream)))
        return NULL;
    pPage->Commit(STGC_DEFAULT);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return pStream;
}

IStream* CQuire::GetImageStream(int page, DWORD mode, CString name, UINT* pError)
{
    QUIRE_MODULE_STATE();
    UINT dummy = 0;
    if (pError == NULL)
        pError = &dummy;
    IStorage* pImage = GetImageStorage(page, mode);
    if (pImage == NULL)
    {
        *pError = QUIRE_STORAGE;
        return NULL;
    }
    WideName w(name);
    IStream* pStream = NULL;
    if (!(mode & STGM_CREATE))
    {
        if (SUCCEEDED(pImage->OpenStream(w.text, NULL, OpenMode(mode), 0, &pStream)))
            return pStream;
        *pError = QUIRE_FORMAT;
        return NULL;
    }
    if (m_bReadOnly || !Writable(mode))
    {
        *pError = QUIRE_STORAGE;
        return NULL;
    }
    pStream = NULL;
    if (FAILED(pImage->CreateStream(w.text, mode | kCreate, 0, 0, &pStream)))
    {
        *pError = QUIRE_STORAGE;
        return NULL;
    }
    pImage->Commit(STGC_DEFAULT);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return pStream;
}

IStream* CQuire::GetImageStream(int page, DWORD mode, CString name)
{
    QUIRE_MODULE_STATE();
    return GetImageStream(page, mode, name, NULL);
}

IStream* CQuire::GetBGLUTStream(int page, DWORD mode, CString name)
{
    QUIRE_MODULE_STATE();
    IStorage* pLUT = GetLUTStorage(page, mode);
    if (pLUT == NULL)
        return NULL;
    WideName w(name);
    IStream* pStream = NULL;
    if (FAILED(pLUT->OpenStream(w.text, NULL, mode, 0, &pStream)))
        return NULL;
    return pStream;
}

static BOOL DestroyIn(IStorage* pStorage, const char* name)
{
    if (pStorage == NULL || name == NULL)
        return FALSE;
    WideName w(name);
    if (FAILED(pStorage->DestroyElement(w.text)))
        return FALSE;
    pStorage->Commit(STGC_DEFAULT);
    return TRUE;
}

BOOL CQuire::DestroyPageStream(int page, const char* name)
{
    QUIRE_MODULE_STATE();
    if (m_bReadOnly)
        return FALSE;
    return DestroyIn(GetPageStorage(page, STGM_READWRITE), name);
}

BOOL CQuire::DestroyImageStream(int page, const char* name)
{
    QUIRE_MODULE_STATE();
    if (m_bReadOnly)
        return FALSE;
    return DestroyIn(GetImageStorage(page, STGM_READWRITE), name);
}

BOOL CQuire::DestroyBGLUTStream(int page, const char* name)
{
    QUIRE_MODULE_STATE();
    if (m_bReadOnly)
        return FALSE;
    return DestroyIn(GetLUTStorage(page, STGM_READWRITE), name);
}

// ---------------------------------------------------------------------------
// Pages

BOOL CQuire::RenameElement(const char* from, const char* to)
{
    WideName wf(from), wt(to);
    return SUCCEEDED(m_pRootStorage->RenameElement(wf.text, wt.text));
}

BOOL CQuire::RenamePageStorage(int from, int to)
{
    return RenameElement(GetPageStorageName(from), GetPageStorageName(to));
}

IStorage* CQuire::InsertPage(int index, DWORD mode)
{
    QUIRE_MODULE_STATE();
    if (m_pRootStorage == NULL || m_bReadOnly || !Writable(mode) || index < 1)
        return NULL;
    int n = (int)GetNumPages();
    if (index > n + 1)
        return NULL;
    // A summary without its section (a foreign or damaged file) cannot take
    // the new count; the page would then be numbered over an existing one.
    if (!m_summary.SetNumPages((ULONG)n))
        return NULL;

    int moved = n;
    for (int i = n; i >= index; i--)
    {
        ReleasePageStorage(i);
        ReleasePageStorage(i + 1);
        if (!RenamePageStorage(i, i + 1))
            break;
        moved = i - 1;
    }
    IStorage* p = NULL;
    // Never over a storage that is there: its page would be lost.
    if (moved < index)
        CreateSub(m_pRootStorage, GetPageStorageName(index),
                  (mode & ~(DWORD)STGM_CREATE) | STGM_SHARE_EXCLUSIVE, &p);
    if (p == NULL)
    {
        // Put the pages back where they were.
        for (int i = moved + 1; i <= n; i++)
            RenamePageStorage(i + 1, i);
        m_pRootStorage->Commit(STGC_DEFAULT);
        return NULL;
    }
    m_pRootStorage->Commit(STGC_DEFAULT);
    SetNumPages((UINT)n + 1);   // cannot fail: checked above
    m_PageStorages.SetAt(index, p);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return p;
}

IStorage* CQuire::AddPageHead(DWORD mode)
{
    QUIRE_MODULE_STATE();
    return InsertPage(1, mode);
}

IStorage* CQuire::AddPageTail(DWORD mode)
{
    QUIRE_MODULE_STATE();
    return InsertPage((int)GetNumPages() + 1, mode);
}

UINT CQuire::RemovePage(int page)
{
    QUIRE_MODULE_STATE();
    int n = (int)GetNumPages();
    if (page < 1 || page > n)
        return QUIRE_BADPAGE;
    if (m_bReadOnly)
        return QUIRE_STORAGE;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;

    // The hub is read before anything is changed: a hub that cannot be
    // read leaves the pages as they were.
    CQuireXMLRoot* pHub = NULL;
    UINT r = GetHub(&pHub);
    if (r != QUIRE_OK)
        return r;

    ReleaseStorageMaps();
    if (!DestroyIn(m_pRootStorage, GetPageStorageName(page)))
    {
        delete pHub;
        return QUIRE_STORAGE;
    }

    CListQuireXMLNode* records = pHub->GetDocument()->GetChildren();
    for (POSITION pos = records->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* pRecord = records->GetNext(pos);
        CQuireXMLNode* pValue = PageValue(pRecord);
        if (pValue == NULL)
            continue;
        int v = ParseNumber(pValue->GetContent());
        if (v == page)
            delete pRecord;
        else if (v > page)
            SetPageNumber(pValue, v - 1);
    }
    UINT hubResult = SaveHub(pHub);
    delete pHub;

    for (int i = page; i < n; i++)
        RenamePageStorage(i + 1, i);
    SetNumPages((UINT)n - 1);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return hubResult == QUIRE_OK ? QUIRE_OK : QUIRE_STORAGE;
}

UINT CQuire::CopyPage(int page, CQuire* pDest)
{
    QUIRE_MODULE_STATE();
    if (page < 1 || (UINT)page > GetNumPages())
        return QUIRE_BADPAGE;
    if (pDest == NULL || pDest == this || pDest->m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (pDest->m_bReadOnly)
        return QUIRE_STORAGE;

    CQuireXMLRoot* pDestHub = NULL;
    if (pDest->GetNumPages() == 0)
        pDestHub = new CQuireXMLRoot("TESSARY");
    else
    {
        UINT r = pDest->GetHub(&pDestHub);
        if (r != QUIRE_OK)
            return r;
    }
    CQuireXMLRoot* pHub = NULL;
    UINT r = GetHub(&pHub);
    if (r != QUIRE_OK)
    {
        delete pDestHub;
        return r;
    }

    CQuireXMLNode* pRecord = NULL;
    CListQuireXMLNode* records = pHub->GetDocument()->GetChildren();
    for (POSITION pos = records->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* c = records->GetNext(pos);
        CQuireXMLNode* pValue = PageValue(c);
        if (pValue != NULL && ParseNumber(pValue->GetContent()) == page)
        {
            pRecord = c;
            break;
        }
    }
    if (pRecord == NULL)
    {
        delete pHub;
        delete pDestHub;
        return QUIRE_FAILED;
    }

    int m = (int)pDest->GetNumPages() + 1;
    CQuireXMLNode* pNew = new CQuireXMLNode(pRecord->GetTag(), pRecord->GetContent(),
                                            pDestHub->GetDocument());
    CQuireXMLNode* pOptions = new CQuireXMLNode(pNew);
    pOptions->SetTag("OPTIONS");
    new CQuireXMLNode("NAME", "PAGE", pOptions);
    CString number;
    number.Format("%d", m);
    new CQuireXMLNode("VALUE", number, pOptions);

    r = QUIRE_FAILED;
    IStorage* pTarget = pDest->GetPageStorage(m, STGM_CREATE | STGM_WRITE);
    IStorage* pSource = GetPageStorage(page, STGM_READ);
    if (pTarget != NULL && pSource != NULL
        && SUCCEEDED(pSource->CopyTo(0, NULL, NULL, pTarget)))
    {
        if (pDest->SaveHub(pDestHub) == QUIRE_OK)
        {
            pDest->SetNumPages((UINT)m);
            r = QUIRE_OK;
        }
    }
    if (r != QUIRE_OK && pTarget != NULL && pDest->GetNumPages() == (UINT)m)
    {
        // A failed copy takes back the page it appended.
        pDest->ReleasePageStorage(m);
        if (DestroyIn(pDest->m_pRootStorage, pDest->GetPageStorageName(m)))
            pDest->SetNumPages((UINT)m - 1);
    }
    delete pHub;
    delete pDestHub;
    return r;
}

UINT CQuire::MovePage(int page, CQuire* pDest)
{
    QUIRE_MODULE_STATE();
    UINT r = CopyPage(page, pDest);
    if (r != QUIRE_OK)
        return r;
    return RemovePage(page);
}

UINT CQuire::MovePage(int from, int to)
{
    QUIRE_MODULE_STATE();
    int n = (int)GetNumPages();
    if (from < 1 || to < 1 || from > n || to > n)
        return QUIRE_BADPAGE;
    if (m_bReadOnly || m_pRootStorage == NULL)
        return QUIRE_STORAGE;
    CQuireXMLRoot* pHub = NULL;
    if (GetHub(&pHub) != QUIRE_OK)
        return QUIRE_STORAGE;

    CQuireXMLNode* pMoved = NULL;
    CQuireXMLNode* pTarget = NULL;
    UINT r = QUIRE_FAILED;
    if (from < to)
    {
        CListQuireXMLNode* records = pHub->GetDocument()->GetChildren();
        for (POSITION pos = records->GetHeadPosition(); pos != NULL;)
        {
            CQuireXMLNode* c = records->GetNext(pos);
            CQuireXMLNode* pValue = PageValue(c);
            if (pValue == NULL)
                continue;
            int v = ParseNumber(pValue->GetContent());
            if (v == from)
            {
                SetPageNumber(pValue, to);
                if (pMoved == NULL)
                    pMoved = c;
            }
            else if (v > from && v < to)
                SetPageNumber(pValue, v - 1);
            else if (v == to)
            {
                SetPageNumber(pValue, v - 1);
                if (pTarget == NULL)
                    pTarget = c;
            }
        }
        if (pMoved != NULL && pTarget != NULL)
        {
            records->RemoveAt(records->Find(pMoved));
            records->InsertAfter(records->Find(pTarget), pMoved);
            r = SaveHub(pHub);
        }
    }
    delete pHub;

    if (r == QUIRE_OK)
    {
        ReleaseStorageMaps();
        if (RenameElement(GetPageStorageName(from), kTempName))
        {
            for (int i = from + 1; i <= to; i++)
                RenamePageStorage(i, i - 1);
            RenameElement(kTempName, GetPageStorageName(to));
        }
        m_pRootStorage->Commit(STGC_DEFAULT);
    }
    return r;
}

UINT CQuire::CopyPageImage(int page, IStorage* pSource, IStorage* pTarget)
{
    QUIRE_MODULE_STATE();
    if (pSource == NULL || pTarget == NULL)
        return QUIRE_STORAGE;
    HRESULT hr = pSource->CopyTo(0, NULL, NULL, pTarget);
    ReleaseImageStorage(page);
    return SUCCEEDED(hr) ? QUIRE_OK : QUIRE_STORAGE;
}
