// Background tone table of one page: an option and a 256-entry tone map
// that whitens the paper of the scanned page.
//
// Stored form (stream "BGLUT" of the page's "LUT" storage): 257 bytes, the
// stored option then the tone map.  In memory a 258th byte holds the current
// option, which reaches the stream only when the table is written.
#pragma once

#include <afx.h>
#include <objidl.h>

#include "QuireDExport.h"

class QUIRED_API CBGLookupTbl : public CObject
{
public:
    // Options.
    enum
    {
        OptionToneMap = 0,    // the tone map is in force (background removed)
        OptionIdentity = 1,   // original page
        OptionNone = 3        // the page has no stored tone table
    };
    enum { StoredSize = 257, RecordSize = 258 };

    CBGLookupTbl();            // page 0, the default record
    // The default table: identity map, stored and current option identity.
    explicit CBGLookupTbl(int page);
    CBGLookupTbl(CBGLookupTbl& other);
    CBGLookupTbl& operator=(CBGLookupTbl& other);
    virtual ~CBGLookupTbl();

    void Copy(const CBGLookupTbl& other);

    int GetPage() const { return m_nPage; }
    void SetPage(int page) { m_nPage = page; }

    // Record byte 0: the StoredSize bytes of the stream start here.
    BYTE* GetLUT() { return m_record; }
    void SetLUT(BYTE* map);                     // 256 tone-map entries
    BYTE GetLUTOption() const { return m_record[StoredSize]; }
    void SetLUTOption(BYTE option) { m_record[StoredSize] = option; }
    void CommitLutOption() { m_record[0] = m_record[StoredSize]; }
    // The identity unless the current option puts the tone map in force.
    void ExportToneMap(BYTE out[256]) const;

    // Takes a stored table (StoredSize or RecordSize bytes; the 258th is
    // ignored).  An option other than 0 or 1 reads as 1.  Any other length
    // → FALSE, and the table becomes "none stored": identity map, option 3.
    BOOL LoadStored(const BYTE* data, UINT size);
    // Reads the whole stream from where it stands (at most RecordSize bytes
    // are accepted), as LoadStored.  A read failure → FALSE, option 3.
    BOOL ReadStored(IStream* pStream);
    BOOL ReadStored(CFile* pFile);

    // Writes the stored form with the current option as the stored option
    // (committing it; 3 is stored as 1, which is what a reader makes of it).
    // The stream is rewritten from its start and cut to StoredSize bytes.
    // → FALSE when the write fails.
    BOOL WriteStored(IStream* pStream);
    BOOL WriteStored(CFile* pFile);

protected:
    void SetDefault();
    void PrepareStored();

    BYTE m_record[RecordSize];
    int m_nPage;
};
