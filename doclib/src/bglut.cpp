// Background tone tables: defaults, options and the stored form.
#include "BGLookupTbl.h"

#include <string.h>

CBGLookupTbl::CBGLookupTbl() : m_nPage(0)
{
    SetDefault();   // never an undefined option or map
}

CBGLookupTbl::CBGLookupTbl(int page) : m_nPage(page)
{
    SetDefault();
}

CBGLookupTbl::CBGLookupTbl(CBGLookupTbl& other) : CObject()
{
    Copy(other);
}

CBGLookupTbl& CBGLookupTbl::operator=(CBGLookupTbl& other)
{
    Copy(other);
    return *this;
}

CBGLookupTbl::~CBGLookupTbl()
{
}

void CBGLookupTbl::Copy(const CBGLookupTbl& other)
{
    if (&other == this)
        return;
    memcpy(m_record, other.m_record, RecordSize);
    m_nPage = other.m_nPage;
}

// A table nobody chose leaves the page as scanned: the map is the identity
// and both options say so.
void CBGLookupTbl::SetDefault()
{
    for (int v = 0; v < 256; ++v)
        m_record[1 + v] = (BYTE)v;
    m_record[0] = OptionIdentity;
    m_record[StoredSize] = OptionIdentity;
}

void CBGLookupTbl::SetLUT(BYTE* map)
{
    if (map != NULL)
        memcpy(m_record + 1, map, 256);
}

void CBGLookupTbl::ExportToneMap(BYTE out[256]) const
{
    if (GetLUTOption() != OptionToneMap)
    {
        for (int v = 0; v < 256; ++v)
            out[v] = (BYTE)v;
        return;
    }
    memcpy(out, m_record + 1, 256);
}

BOOL CBGLookupTbl::LoadStored(const BYTE* data, UINT size)
{
    if (data == NULL || (size != StoredSize && size != RecordSize))
    {
        SetDefault();
        SetLUTOption(OptionNone);
        return FALSE;
    }
    BYTE option = data[0] == OptionToneMap ? (BYTE)OptionToneMap : (BYTE)OptionIdentity;
    m_record[0] = option;
    memcpy(m_record + 1, data + 1, 256);
    // Older writers stored option 0 with a default map that sends 255 to 0
    // (each level to the next, modulo 256). A map that turns white paper
    // dark removes no background: it stays stored but is not put in force,
    // so such a page shows and prints as scanned.
    if (option == OptionToneMap && m_record[1 + 255] < 128)
        option = (BYTE)OptionIdentity;
    m_record[StoredSize] = option;
    return TRUE;
}

BOOL CBGLookupTbl::ReadStored(IStream* pStream)
{
    // One byte more than a table may hold tells an overlong stream apart.
    BYTE buf[RecordSize + 1];
    UINT nGot = 0;
    if (pStream != NULL)
    {
        while (nGot < sizeof buf)
        {
            ULONG nRead = 0;
            HRESULT hr = pStream->Read(buf + nGot, (ULONG)(sizeof buf - nGot), &nRead);
            if (FAILED(hr))
            {
                nGot = 0;
                break;
            }
            if (nRead == 0)
                break;
            nGot += nRead;
        }
    }
    return LoadStored(nGot > 0 ? buf : NULL, nGot);
}

BOOL CBGLookupTbl::ReadStored(CFile* pFile)
{
    BYTE buf[RecordSize + 1];
    UINT nGot = 0;
    if (pFile != NULL)
    {
        try
        {
            while (nGot < sizeof buf)
            {
                UINT nRead = pFile->Read(buf + nGot, (UINT)(sizeof buf - nGot));
                if (nRead == 0)
                    break;
                nGot += nRead;
            }
        }
        catch (CException* e)
        {
            e->Delete();
            nGot = 0;
        }
    }
    return LoadStored(nGot > 0 ? buf : NULL, nGot);
}

// The stored option is the one in force now; "none stored" is not an option
// a stream can hold, and a reader takes anything but 0 as 1.
void CBGLookupTbl::PrepareStored()
{
    if (GetLUTOption() != OptionToneMap && GetLUTOption() != OptionIdentity)
        m_record[0] = OptionIdentity;
    else
        CommitLutOption();
}

BOOL CBGLookupTbl::WriteStored(IStream* pStream)
{
    if (pStream == NULL)
        return FALSE;
    PrepareStored();
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (FAILED(pStream->Seek(zero, STREAM_SEEK_SET, NULL)))
        return FALSE;
    ULONG nWritten = 0;
    if (FAILED(pStream->Write(m_record, StoredSize, &nWritten)) || nWritten != StoredSize)
        return FALSE;
    ULARGE_INTEGER size;
    size.QuadPart = StoredSize;
    return SUCCEEDED(pStream->SetSize(size));
}

BOOL CBGLookupTbl::WriteStored(CFile* pFile)
{
    if (pFile == NULL)
        return FALSE;
    PrepareStored();
    try
    {
        pFile->SeekToBegin();
        pFile->Write(m_record, StoredSize);
        pFile->SetLength(StoredSize);
    }
    catch (CException* e)
    {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}
