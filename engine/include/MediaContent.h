// Media adaptors of a page's pictures: the page bitmap (decoded from the
// working copy for the page in view, with two temporary caches so that a
// page is decoded once per background option) and line art (strokes kept
// in a compressed stream of the page).  Each makes one leaf named
// IDEGMEDIAADAPTOR at its place in the page subtree; the leaf leads back
// to it (GetMediaAdaptor).
#pragma once

#include "MediaAdaptor.h"

class CBGLookupTbl;
class CDIB;
class CIDEGLeafDIB;
class CIDEGLeafLineArt;
class CQuire;

// Background options of the page bitmap.
enum
{
    BKGRND_REMOVED = 0,      // the stored tone map is in force
    BKGRND_UNFILTERED = 1,   // the original page
    BKGRND_NONE = 3,         // the page has no tone table
    BKGRND_NOT_READ = 4      // not fetched yet
};

class CLASSLIB_API CMediaAdaptorDIB : public CMediaAdaptor
{
    DECLARE_SERIAL(CMediaAdaptorDIB)

public:
    CMediaAdaptorDIB();
    // Closes and removes the caches.
    virtual ~CMediaAdaptorDIB();

    CIDEGLeafDIB* GetLeaf() const { return m_pLeaf; }
    void SetLeaf(CIDEGLeafDIB* pLeaf);
    // The 32-bit word: 1 once the stored image was cropped or turned.
    DWORD GetWord() const { return m_dwWord; }
    void SetWord(DWORD dwWord) { m_dwWord = dwWord; }

    // Makes the leaf and places it from the element's RECT, then reads the
    // options and ends with Restore().
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pNode);
    // The tone table, and the screen bitmap when the page is in view.
    virtual UINT Restore();
    virtual void SaveStruct(CQuireXMLNode* pElement);

    // New bitmaps of the page from the working copy, owned by the caller;
    // NULL on failure.
    virtual CDIB* GetDIB(int nDpi, int n);
    virtual void SetScreenDIB();
    virtual CDIB* GetGrayDIB(int nDpi);
    virtual CDIB* GetPrintDIB(CDC* pDC);

    // Stores an edited page image; a document-library code.
    UINT SaveDIB(CDIB* pDIB, int a, int b);
    // The leaf's screen bitmap into the cache of the current option.
    void SaveScreenDIB();
    // The document moved to page nPage: only the page in view keeps its
    // bitmap in memory.
    void MoveDIB(UINT nPage);
    // Switches between the original page and the page without background.
    void RemoveBkGrnd(UINT nPage, int nOption);
    BYTE GetBkGrndOption(UINT nPage);
    void SetBkGrndOption(int nOption);
    void SaveLUTOption();
    // The tone map that display applies to the page (identity without a
    // table).
    void ExportToneMap(BYTE map[256]);

    void SaveTmpFile(int nPage);
    void SaveBKRemovedTmpFile(int nPage);
    void LoadTmpFile();
    void LoadBKRemovedTmpFile();
    // Closes both caches and removes their files; the next load decodes.
    void DeleteCaches();
    CFile* GetTmpFile() const { return m_pUnfiltered; }
    CFile* GetBKRemovedTmpFile() const { return m_pRemoved; }

    virtual void ForgetNode(CIDEG* pNode);

protected:
    CQuire* GetWorkingCopy();
    UINT GetPageNumber();
    void FetchLUT();
    // The leaf's rectangle from its bitmap's size and resolution.
    void PlaceFromBitmap();
    void SaveCache(CFile*& pCache, const char* prefix, int nPage);
    void LoadCache(CFile* pCache);
    static void CloseCache(CFile*& pCache);

    CIDEGLeafDIB* m_pLeaf;      // owned by the page subtree; linked
    CFile* m_pUnfiltered;       // owned
    CFile* m_pRemoved;          // owned
    CBGLookupTbl* m_pLUT;       // lent by the working copy
    DWORD m_dwBkOption;
};

class CLASSLIB_API CMediaAdaptorLineArt : public CMediaAdaptor
{
    DECLARE_SERIAL(CMediaAdaptorLineArt)

public:
    CMediaAdaptorLineArt();
    virtual ~CMediaAdaptorLineArt();

    CIDEGLeafLineArt* GetLeaf() const { return m_pLeaf; }
    // The page stream the strokes were last read from or written to.
    const CString& GetStreamName() const { return m_strStream; }

    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pNode);
    // Reads the strokes from the page stream named by the option STREAM.
    virtual UINT Restore();
    // Picks the stream name, then writes the MEDIAADAPTOR element and the
    // stream.
    virtual void Save(CQuireXMLNode* pParent);
    virtual void Save();
    virtual void SaveStruct(CQuireXMLNode* pElement);
    virtual void ForgetNode(CIDEG* pNode);

    // The strokes' page stream is no longer wanted (they went with their
    // leaf): it leaves the working copy.
    void DropStream();

protected:
    void SetLeaf(CIDEGLeafLineArt* pLeaf);

    CIDEGLeafLineArt* m_pLeaf;   // owned by the page subtree; linked
    CString m_strStream;
};
