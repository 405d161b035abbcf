// CQuire: one open Quire document, an OLE compound file.
//
// Layout of the file: "\005SummaryInformation" (summary, with the page
// count), "HUB" (gzip'd UTF-16 XML, document element TESSARY), one storage
// "PAGE%04d" per page (from PAGE0001, no gaps) holding "NLM" (page XML,
// NETLEAF), "LineArt%d.zip" streams and the "IMAGE" storage, which holds
// the page-image streams and the "LUT" storage with "BGLUT".
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include <afxwin.h>
#include <objbase.h>
#include <objidl.h>

#include "QuireDExport.h"
#include "QuireXML.h"
#include "Summary.h"

// Result codes of the document library.
enum
{
    QUIRE_OK = 0,
    QUIRE_NOTEXT = 1,       // the XML stream holds no text
    QUIRE_NOMEMORY = 2,     // out of memory; no page image
    QUIRE_NODOC = 3,        // no document / file missing / not created
    QUIRE_STORAGE = 4,      // storage or stream failed; read-only; stream ended early
    QUIRE_FORMAT = 5,       // malformed XML; not a compound file; image stream missing
    QUIRE_VERSION = 6,      // XML version is not 1.0
    QUIRE_BADPAGE = 7,      // page number outside 1 to the page count
    QUIRE_FAILED = 8,       // other failures (probe, summary, page not found or copied)
    QUIRE_SAMEPATH = 9,     // Load of the path already held
    QUIRE_BADNAME = 10      // not a valid file name
};

// The largest page image the library accepts: each side at most
// QUIRE_MAX_PAGE_SIDE pixels and at most QUIRE_MAX_PAGE_PIXELS pixels in all
// (an A3 page scanned at 600 dpi fits). A stored image that declares more is
// refused as undecodable (QUIRE_STORAGE) before anything is allocated, and a
// writer asked for more does not start; a large image (over
// QUIRE_CHECKED_PAGE_PIXELS) must also fit its page's own rectangle at no
// more than twice 1200 dpi, or it is refused the same way.
#define QUIRE_MAX_PAGE_SIDE        20000
#define QUIRE_MAX_PAGE_PIXELS      72000000
#define QUIRE_CHECKED_PAGE_PIXELS  16000000
// The most a hub or page XML member may inflate to (16 MiB, 8 M characters:
// several times the densest real page); beyond it reading stops with
// QUIRE_STORAGE.
#define QUIRE_MAX_XML_BYTES        (16u << 20)

class CBGLookupTbl;
class CDIB;

// Exported members run under the library's own framework module state.
#define QUIRE_MODULE_STATE() AFX_MANAGE_STATE(AfxGetStaticModuleState())

typedef CMap<int, int, IStorage*, IStorage*> CMapPageToStorage;

class QUIRED_API CQuire : public CObject
{
    DECLARE_SERIAL(CQuire)

public:
    CQuire();
    // A copy of an open document: in a temporary file (NULL path; deleted
    // when closed) or at a path. A copy to a path is built beside the file
    // and moved over it only once complete; GetCopyResult tells how it went.
    CQuire(CQuire* pSource, const char* path);
    virtual ~CQuire();

    virtual void Serialize(CArchive& ar);

    // A document is worked on in memory: Load reads the whole file (held
    // open, denying other writers, until Close), Create makes the file at
    // once. Close writes the summary and then the document as a new file
    // beside the old one, flushed and moved over it, so that a full disk or
    // any other failed write leaves the file as it was and no temporary file
    // behind. Only what changed is written: a document closed as it was
    // read leaves its file untouched. A file that cannot be opened for
    // writing (held by another handle that denies writing, or not writable
    // for this user) loads read-only.
    UINT Create(const char* path);
    UINT Load(const char* path);
    // Releases everything; writes the summary if it changed and the file if
    // the document changed, never when read-only. Returns 0, or 4 when
    // either could not be written (the file is then as it was before).
    UINT Close();
    // Releases everything without writing: the file stays as it was.
    void Discard();
    // Writes the summary and the file now, as Close does, and stays open.
    // 0, or 4 when either failed (the file is then as it was before).
    UINT Save();

    IStorage* GetRootStorage() const { return m_pRootStorage; }
    CString GetURL() const { return m_strPath; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    UINT GetNumPages() const;
    CSummary* GetSummary() { return &m_summary; }
    // Result of the copying constructor (0 when the copy is complete).
    UINT GetCopyResult() const { return m_nCopyResult; }

    UINT GetHub(CQuireXMLRoot** ppHub);
    UINT SaveHub(CQuireXMLRoot* pHub);
    UINT GetPage(int page, CQuireXMLRoot** ppTree);
    UINT SavePage(int page, CQuireXMLRoot* pTree);

    // Storages (owned by the caches: never released by the caller).
    IStorage* GetImageStorage(int page, DWORD mode);
    IStorage* GetLUTStorage(int page, DWORD mode);
    void ReleaseImageStorage(int page);
    void ReleaseLUTStorage(int page);

    // Streams (released by the caller).
    BOOL IsPageStream(int page, CString name);
    IStream* GetPageStream(int page, DWORD mode, CString name);
    IStream* GetImageStream(int page, DWORD mode, CString name, UINT* pError);
    IStream* GetImageStream(int page, DWORD mode, CString name);
    IStream* GetBGLUTStream(int page, DWORD mode, CString name);
    BOOL DestroyPageStream(int page, const char* name);
    BOOL DestroyImageStream(int page, const char* name);
    BOOL DestroyBGLUTStream(int page, const char* name);

    // Pages.
    IStorage* InsertPage(int index, DWORD mode);
    IStorage* AddPageHead(DWORD mode);
    IStorage* AddPageTail(DWORD mode);
    UINT RemovePage(int page);
    UINT CopyPage(int page, CQuire* pDest);
    UINT MovePage(int page, CQuire* pDest);
    UINT MovePage(int from, int to);
    UINT CopyPageImage(int page, IStorage* pSource, IStorage* pTarget);

    // Page images. Bitmaps returned through CDIB** and CBitmap* are the
    // caller's; so are the packed bitmap handles.
    UINT GetGrayDIB(int page, CDIB** ppDIB, int dpi);
    UINT GetDIB(int page, CDIB** ppDIB, int dpi, int unused = 0);
    // The full-resolution page image as GetDIB(page, dpi 0) gives it, as a
    // packed bitmap handle (GMEM_MOVEABLE | GMEM_ZEROINIT) decoded straight
    // into the handle: 0 and the handle, 2 when there is no image or memory,
    // or GetDIB's code; the out-handle is set on success only.
    UINT GetPageHandle(int page, HGLOBAL* pOut);
    UINT GetPrintDIB(CDC* pDC, int page, CDIB** ppDIB);
    UINT SaveDIB(int page, CDIB* pDIB, int unused1 = 0, int unused2 = 0, RECT* pArea = NULL);
    // Rows of width x 3 bytes of Y, Pb, Pr, handed over in stored order.
    void* StartSavePageImage(int page, int width, int height, int dpi, int unused,
                             RECT* pArea);
    UINT SavePageLine(int row, BYTE* data, void* handle);
    UINT FinishSavePageImage(void* handle, int page);
    CBitmap* GetThumbnail(CDC* pDC, int page);
    UINT GetThumbnailHDIB(HGLOBAL* pOut, int page);
    // A TIFF file of the page at the given depth (0 or 24: colour, 8 grey,
    // 4 and 1 grey levels) and resolution (0 keeps the page's). A non-zero
    // adjust applies the export adjustment (PAGEIMAGE_EXPORT_CONTRAST).
    UINT GetTIFF(int page, int dpi, int bitsPerPixel, const char* path, int adjust);
    // Thumbnails of a 24-bit bitmap on a 100 x 100 canvas; the area is in
    // 1/1440 inch.
    static HGLOBAL CreateThumbnailHDIB(CDIB* pDIB, CRect* pArea);
    static CBitmap* CreateThumbnailDDB(CDC* pDC, CDIB* pDIB, CRect* pArea);

    // Background tone tables.
    CBGLookupTbl* GetLUT(int page);                 // new table; the caller's
    CBGLookupTbl* GetLookupTable(int page);         // the document's, or NULL
    BOOL SaveLUT(int page);
    BOOL CreateLUT(int page);
    IStorage* CreateLUTStorage(int page, DWORD mode);
    IStream* GetBGLUTStreamCreate(int page, DWORD mode, CString name);

protected:
    // The page's tone table from the list, read and listed when missing.
    CBGLookupTbl* EnsureLUT(int page);
    // The tone map that display and print apply to the page.
    void ExportToneMap(int page, BYTE map[256]);
    void DeleteLUTList();
    BOOL ValidPage(int page) const;

    CString GetPageStorageName(int page);
    IStorage* GetPageStorage(int page, DWORD mode);
    IStorage* LookupPageStorage(int page, DWORD mode);
    IStorage* LookupImageStorage(int page, DWORD mode);
    IStorage* LookupLUTStorage(int page, DWORD mode);
    BOOL CompatibleModes(DWORD mode, IStorage* pStorage);
    void ReleasePageStorage(int page);
    void ReleaseStorageMaps();

    UINT CopyFrom(CQuire* pSource, const char* path);
    UINT CopyContents(CQuire* pSource);
    void ReleaseRoot(BOOL bWriteSummary);
    UINT ReadXML(IStream* pStream, CQuireXMLRoot** ppOut);
    UINT WriteXML(IStream* pStream, CQuireXMLRoot* pTree);
    BOOL RenamePageStorage(int from, int to);
    BOOL RenameElement(const char* from, const char* to);
    void SetNumPages(UINT n);

    // The document in memory, and the file it came from or goes to.
    UINT WriteBack();
    BOOL HoldFile();
    void ReleaseMemory();

    CSummary m_summary;
    ILockBytes* m_pLockBytes;      // the compound file's bytes in memory
    CString m_strFile;             // written back by Close; empty for none
    HANDLE m_hFile;                // held while loaded, denying other writers
    CPtrList m_LUTList;            // CBGLookupTbl*, one per page of a copy
    CString m_strPath;
    IStorage* m_pRootStorage;
    BOOL m_bReadOnly;
    CMapPageToStorage m_PageStorages;
    CMapPageToStorage m_ImageStorages;
    CMapPageToStorage m_LUTStorages;
    UINT m_nCopyResult;

private:
    CQuire(const CQuire&);
    CQuire& operator=(const CQuire&);
};
