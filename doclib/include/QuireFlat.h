// The flat C interface of the document library, for callers that cannot use
// its classes. Every function works on the one current document of the
// process (set by Create or Load, cleared by Close), uses the C calling
// convention and is exported under its plain name. Results are the
// library's codes (Quire.h) unless a group below says otherwise.
//
// Not meant for concurrent callers: one thread at a time.
#pragma once

#include <windows.h>

#include "QuireDExport.h"

class CQuireXMLNode;

#define QUIRE_FLAT_API extern "C" QUIRED_API

// ---------------------------------------------------------------------------
// Documents and pages.
//
// A Create or Load while a document is current closes that document first.
// A failed Create or Load leaves no current document.

QUIRE_FLAT_API UINT __cdecl Create(const char* path);
QUIRE_FLAT_API UINT __cdecl CreateA(const char* path);
QUIRE_FLAT_API UINT __cdecl Load(const char* path);
QUIRE_FLAT_API UINT __cdecl LoadA(const char* path);
QUIRE_FLAT_API void __cdecl Close(void);
QUIRE_FLAT_API BOOL __cdecl IsReadOnly(void);
// Dots per inch at which callers treat page images: 150.
QUIRE_FLAT_API int __cdecl GetResolution(void);
// Packed-bitmap handles below are the caller's (GlobalFree).
QUIRE_FLAT_API UINT __cdecl GetThumbnailHDIB(HGLOBAL* pOut, int page);
// 1 and the page count, or 0 without a current document (not a code).
QUIRE_FLAT_API UINT __cdecl GetNumPages(long* pCount);
QUIRE_FLAT_API UINT __cdecl GetPageDIB(int page, HGLOBAL* pOut);
// A BMP file stored as the image of the page being built.
QUIRE_FLAT_API UINT __cdecl PageDIB(const char* bitmapFile);

// Page operations on files given by path; they never touch the current
// document.
QUIRE_FLAT_API UINT __cdecl UnStack(const char* path);
QUIRE_FLAT_API UINT __cdecl UnStackA(const char* path);
QUIRE_FLAT_API UINT __cdecl Append(const char* destPath, const char* srcPath);
QUIRE_FLAT_API UINT __cdecl AppendA(const char* destPath, const char* srcPath);
QUIRE_FLAT_API UINT __cdecl PopTopPage(const char* srcPath, const char* newPath);
QUIRE_FLAT_API UINT __cdecl PopTopPageA(const char* srcPath, const char* newPath);
QUIRE_FLAT_API UINT __cdecl MoveToPage(const char* path, int from, int to);
QUIRE_FLAT_API UINT __cdecl MoveToPageA(const char* path, int from, int to);
QUIRE_FLAT_API UINT __cdecl RemovePage(const char* path, int page);
QUIRE_FLAT_API UINT __cdecl RemovePageA(const char* path, int page);
QUIRE_FLAT_API void __cdecl reNumberPage(CQuireXMLNode* node, UINT page);

// ---------------------------------------------------------------------------
// Document building. Rectangles are in 1/1440 inch. Order: BeginQuireDoc;
// per page BeginQuirePage, PageDIB, Region calls (RegionParagraph, then per
// line RegionTextLine and its words RegionText), EndQuirePage; EndQuireDoc.
// Calls out of that order, and null arguments, are refused with 4.

QUIRE_FLAT_API UINT __cdecl BeginQuireDoc(void);
QUIRE_FLAT_API UINT __cdecl BeginQuirePage(int index, RECT* page);
QUIRE_FLAT_API UINT __cdecl RegionParagraph(RECT* rect);
QUIRE_FLAT_API UINT __cdecl RegionTextLine(RECT* rect, LOGFONTA* font);
QUIRE_FLAT_API UINT __cdecl RegionText(RECT* rect, const char* text);
QUIRE_FLAT_API UINT __cdecl RegionImage(RECT* rect, BYTE flag);
QUIRE_FLAT_API UINT __cdecl RegionDrawing(RECT* rect, BYTE flag);
QUIRE_FLAT_API UINT __cdecl RegionPhoto(RECT* rect, BYTE flag);
QUIRE_FLAT_API UINT __cdecl RegionURL(void);
QUIRE_FLAT_API UINT __cdecl EndQuirePage(void);
QUIRE_FLAT_API UINT __cdecl EndQuireDoc(void);

// ---------------------------------------------------------------------------
// Summary information. Results: 1 success, 0 failure (no document, no
// summary section, a value that did not fit the caller's buffer).
//
// Text getters take (buffer, in/out size): a null buffer with size 0 asks
// for the size (length + 1, in bytes or for W in characters); a buffer and
// its size get the value, always terminated; a value that does not fit is
// cut, terminated and answered with 0.

#define QUIRE_FLAT_SUMMARY_TEXT(name)                                          \
    QUIRE_FLAT_API UINT __cdecl Set##name(const char* text);                   \
    QUIRE_FLAT_API UINT __cdecl Set##name##A(const char* text);                \
    QUIRE_FLAT_API UINT __cdecl Set##name##W(const WCHAR* text);               \
    QUIRE_FLAT_API UINT __cdecl Get##name(char* buffer, ULONG* pSize);         \
    QUIRE_FLAT_API UINT __cdecl Get##name##A(char* buffer, ULONG* pSize);      \
    QUIRE_FLAT_API UINT __cdecl Get##name##W(WCHAR* buffer, ULONG* pSize);
#define QUIRE_FLAT_SUMMARY_GETTER(name)                                        \
    QUIRE_FLAT_API UINT __cdecl Get##name(char* buffer, ULONG* pSize);         \
    QUIRE_FLAT_API UINT __cdecl Get##name##A(char* buffer, ULONG* pSize);      \
    QUIRE_FLAT_API UINT __cdecl Get##name##W(WCHAR* buffer, ULONG* pSize);
#define QUIRE_FLAT_SUMMARY_NUMBER(name)                                        \
    QUIRE_FLAT_API UINT __cdecl Set##name(ULONG value);                        \
    QUIRE_FLAT_API UINT __cdecl Get##name(ULONG* pValue);

QUIRE_FLAT_API UINT __cdecl LoadSummary(void);
QUIRE_FLAT_API UINT __cdecl InitSummary(void);
QUIRE_FLAT_API UINT __cdecl SaveSummary(void);

QUIRE_FLAT_SUMMARY_TEXT(Title)
QUIRE_FLAT_SUMMARY_TEXT(Subject)
QUIRE_FLAT_SUMMARY_TEXT(Author)
QUIRE_FLAT_SUMMARY_TEXT(Keywords)
QUIRE_FLAT_SUMMARY_TEXT(Comments)
QUIRE_FLAT_SUMMARY_TEXT(Template)
QUIRE_FLAT_SUMMARY_TEXT(LastAuthor)
QUIRE_FLAT_SUMMARY_TEXT(Appname)
QUIRE_FLAT_SUMMARY_GETTER(RevNum)
QUIRE_FLAT_SUMMARY_GETTER(EditTime)
QUIRE_FLAT_SUMMARY_GETTER(LastPrintDate)
QUIRE_FLAT_SUMMARY_GETTER(CreateDate)
QUIRE_FLAT_SUMMARY_GETTER(LastSaveDate)
QUIRE_FLAT_SUMMARY_NUMBER(NumWords)
QUIRE_FLAT_SUMMARY_NUMBER(NumChars)
QUIRE_FLAT_SUMMARY_NUMBER(Security)
QUIRE_FLAT_API UINT __cdecl SetNumPages(ULONG value);

QUIRE_FLAT_API UINT __cdecl IncrRevNum(void);
QUIRE_FLAT_API UINT __cdecl AddCountToEditTime(void);
QUIRE_FLAT_API UINT __cdecl RecordPrintDate(void);
QUIRE_FLAT_API UINT __cdecl RecordCreateDate(void);
QUIRE_FLAT_API UINT __cdecl RecordSaveDate(void);
QUIRE_FLAT_API void __cdecl StartEditTimeCount(void);

#undef QUIRE_FLAT_SUMMARY_TEXT
#undef QUIRE_FLAT_SUMMARY_GETTER
#undef QUIRE_FLAT_SUMMARY_NUMBER

// ---------------------------------------------------------------------------
// Words: one block of UTF-16 text in movable global memory (the caller
// frees it), its size in bytes including the terminating zero.
// Results: 0 text; 1 nothing found (annotations, summary); 2 no memory
// (or a null argument); 3 no current document; 4 no word found (GetWords),
// or memory ran out before any annotation text was found.

QUIRE_FLAT_API UINT __cdecl GetWords(HGLOBAL* pHandle, DWORD* pSize);
QUIRE_FLAT_API UINT __cdecl GetAnnotationWords(HGLOBAL* pHandle, DWORD* pSize);
QUIRE_FLAT_API UINT __cdecl GetSummaryWords(HGLOBAL* pHandle, DWORD* pSize);
