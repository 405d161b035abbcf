// CQuire: the pages' background tone tables ("BGLUT" in "IMAGE/LUT").
#include "Quire.h"

#include "BGLookupTbl.h"

namespace
{
const DWORD kWriteNew = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
const WCHAR kStreamName[] = L"BGLUT";
}

void CQuire::DeleteLUTList()
{
    while (!m_LUTList.IsEmpty())
        delete static_cast<CBGLookupTbl*>(m_LUTList.RemoveHead());
}

CBGLookupTbl* CQuire::GetLUT(int page)
{
    QUIRE_MODULE_STATE();
    CBGLookupTbl* pTable = new CBGLookupTbl(page);
    IStream* pStream = GetBGLUTStream(page, STGM_SHARE_EXCLUSIVE, "BGLUT");
    if (pStream == NULL)
    {
        pTable->SetLUTOption(CBGLookupTbl::OptionNone);
        return pTable;
    }
    // A stream of any length but a table's reads as "none stored".
    pTable->ReadStored(pStream);
    pStream->Release();
    return pTable;
}

CBGLookupTbl* CQuire::GetLookupTable(int page)
{
    QUIRE_MODULE_STATE();
    for (POSITION pos = m_LUTList.GetHeadPosition(); pos != NULL;)
    {
        CBGLookupTbl* p = static_cast<CBGLookupTbl*>(m_LUTList.GetNext(pos));
        if (p->GetPage() == page)
            return p;
    }
    return NULL;
}

CBGLookupTbl* CQuire::EnsureLUT(int page)
{
    CBGLookupTbl* p = GetLookupTable(page);
    if (p == NULL)
    {
        p = GetLUT(page);
        m_LUTList.AddTail(p);
    }
    return p;
}

void CQuire::ExportToneMap(int page, BYTE map[256])
{
    CBGLookupTbl* p = GetLookupTable(page);
    if (p != NULL)
    {
        p->ExportToneMap(map);
        return;
    }
    for (int v = 0; v < 256; v++)
        map[v] = (BYTE)v;
}

IStorage* CQuire::CreateLUTStorage(int page, DWORD mode)
{
    QUIRE_MODULE_STATE();
    // The tone-table storage getter opens "IMAGE" and "LUT" or creates them
    // when they are missing; STGM_CREATE never replaces one that exists, so
    // the page image beside the table is safe.
    if (GetPageStorage(page, mode) == NULL)
        return NULL;
    return GetLUTStorage(page, mode);
}

IStream* CQuire::GetBGLUTStreamCreate(int page, DWORD mode, CString name)
{
    QUIRE_MODULE_STATE();
    IStorage* pLUT = GetLUTStorage(page, mode);
    if (pLUT == NULL)
        return NULL;
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH) == 0)
        wide[0] = 0;
    IStream* pStream = NULL;
    if (wide[0] != 0 && !(mode & STGM_CREATE) &&
        SUCCEEDED(pLUT->OpenStream(wide, NULL, mode, 0, &pStream)))
        return pStream;
    pStream = NULL;
    if (m_bReadOnly || FAILED(pLUT->CreateStream(kStreamName, kWriteNew, 0, 0, &pStream)))
        return NULL;
    pLUT->Commit(STGC_DEFAULT);
    m_pRootStorage->Commit(STGC_DEFAULT);
    return pStream;
}

BOOL CQuire::SaveLUT(int page)
{
    QUIRE_MODULE_STATE();
    if (m_LUTList.IsEmpty())
        return FALSE;
    CBGLookupTbl* pListed = NULL;
    for (POSITION pos = m_LUTList.GetHeadPosition(); pos != NULL && pListed == NULL;)
    {
        CBGLookupTbl* p = static_cast<CBGLookupTbl*>(m_LUTList.GetNext(pos));
        if (p->GetPage() == page && p->GetLUTOption() != CBGLookupTbl::OptionNone)
            pListed = p;
    }
    if (pListed == NULL)
        return TRUE;   // nothing stored for the page, nothing to store

    // Only the option changes: the map written is the one stored.
    CBGLookupTbl* pStored = GetLUT(page);
    pStored->SetLUTOption(pListed->GetLUTOption());
    IStream* pStream = GetBGLUTStreamCreate(page, kWriteNew, "BGLUT");
    if (pStream == NULL)
    {
        delete pStored;
        return FALSE;
    }
    BOOL ok = pStored->WriteStored(pStream);
    delete pStored;
    if (ok)
        pListed->CommitLutOption();
    IStorage* pLUT = GetLUTStorage(page, STGM_READWRITE);
    if (pLUT != NULL)
        pLUT->Commit(STGC_DEFAULT);
    m_pRootStorage->Commit(STGC_DEFAULT);
    pStream->Release();
    return ok;
}

BOOL CQuire::CreateLUT(int page)
{
    QUIRE_MODULE_STATE();
    if (m_LUTList.IsEmpty())
        return FALSE;
    IStorage* pLUT = CreateLUTStorage(page, kWriteNew);
    if (pLUT == NULL || m_bReadOnly)
        return FALSE;
    IStream* pStream = NULL;
    if (FAILED(pLUT->CreateStream(kStreamName, kWriteNew, 0, 0, &pStream)))
        return FALSE;
    pLUT->Commit(STGC_DEFAULT);
    m_pRootStorage->Commit(STGC_DEFAULT);
    BOOL ok = TRUE;
    CBGLookupTbl* pListed = GetLookupTable(page);
    if (pListed != NULL)
    {
        // Written with the option in force, never one the user did not choose.
        ok = pListed->WriteStored(pStream);
        pLUT->Commit(STGC_DEFAULT);
        m_pRootStorage->Commit(STGC_DEFAULT);
    }
    pStream->Release();
    return ok;
}
