// Flat C interface: the text of the current document for outside programs
// (indexers): recognised words, annotation texts, summary fields. Each comes
// as one block of UTF-16 text in movable global memory.
#include "QuireFlat.h"

#include "FlatDocState.h"
#include "Quire.h"

#include <new>

namespace
{
enum { WalkOK = 0, WalkNoMemory = 2 };

BOOL Tagged(CQuireXMLNode* node, const char* tag)
{
    return node->GetTag().CompareNoCase(tag) == 0;
}

// Appends with the framework's memory failure turned into a result.
int AppendText(CString& out, const CString& text)
{
    try
    {
        out += text;
        out += " ";
    }
    catch (CException* e)
    {
        e->Delete();
        return WalkNoMemory;
    }
    catch (std::bad_alloc&)
    {
        return WalkNoMemory;
    }
    return WalkOK;
}

// Words in document order. Tables, images, adaptors and behaviours are not
// walked: their texts are no recognised words.
int WalkWords(CQuireXMLNode* node, CString& out)
{
    CListQuireXMLNode* children = node->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        int r = WalkOK;
        if (Tagged(child, "PAGE") || Tagged(child, "LINE") || Tagged(child, "P")
            || Tagged(child, "DIV"))
        {
            r = WalkWords(child, out);
        }
        else if (Tagged(child, "WORD"))
        {
            CString text = child->GetContent();
            if (!text.IsEmpty())
                r = AppendText(out, text);
        }
        if (r != WalkOK)
            return r;
    }
    return WalkOK;
}

// The option TEXT of every annotation (BEHAVIOR) of a page.
int WalkAnnotations(CQuireXMLNode* node, CString& out)
{
    int result = WalkOK;
    CListQuireXMLNode* children = node->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (Tagged(child, "PAGE") || Tagged(child, "BEHAVIOR"))
        {
            result = WalkAnnotations(child, out);
        }
        else if (Tagged(child, "OPTIONS"))
        {
            BOOL textNamed = FALSE;
            CListQuireXMLNode* options = child->GetChildren();
            for (POSITION o = options->GetHeadPosition(); o != NULL;)
            {
                CQuireXMLNode* option = options->GetNext(o);
                if (Tagged(option, "NAME"))
                {
                    textNamed = option->GetContent().CompareNoCase("TEXT") == 0;
                }
                else if (Tagged(option, "VALUE") && textNamed)
                {
                    CString text = option->GetContent();
                    if (!text.IsEmpty() && AppendText(out, text) != WalkOK)
                        result = WalkNoMemory;
                    textNamed = FALSE;
                }
            }
        }
    }
    return result;
}

// Every page's XML walked into one text; stops at a memory failure.
// Returns TRUE when the gathering ran out of memory.
BOOL GatherPages(CQuire* doc, int (*walk)(CQuireXMLNode*, CString&), CString& out)
{
    int pages = (int)doc->GetNumPages();
    for (int page = 1; page <= pages; page++)
    {
        CQuireXMLRoot* tree = NULL;
        if (doc->GetPage(page, &tree) != QUIRE_OK || tree == NULL)
        {
            delete tree;
            continue;
        }
        int r = walk(tree->GetDocument(), out);
        delete tree;
        if (r == WalkNoMemory)
            return TRUE;
    }
    return FALSE;
}

// The text as UTF-16 in a movable, zero-filled block of 2n + 2 bytes.
UINT HandOut(const CString& text, HGLOBAL* pHandle, DWORD* pSize)
{
    DWORD n = (DWORD)text.GetLength();
    DWORD bytes = 2 * n + 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (block == NULL)
        return QUIRE_NOMEMORY;
    WCHAR* p = (WCHAR*)GlobalLock(block);
    if (p == NULL)
    {
        GlobalFree(block);
        return QUIRE_NOMEMORY;
    }
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, (int)n, p, (int)n);
    GlobalUnlock(block);
    *pHandle = block;
    *pSize = bytes;
    return QUIRE_OK;
}

// Clears the caller's handle and size; FALSE when either pointer is null.
BOOL StartOutput(HGLOBAL* pHandle, DWORD* pSize)
{
    if (pHandle != NULL)
        *pHandle = NULL;
    if (pSize != NULL)
        *pSize = 0;
    return pHandle != NULL && pSize != NULL;
}
}

extern "C" UINT __cdecl GetWords(HGLOBAL* pHandle, DWORD* pSize)
{
    QUIRE_MODULE_STATE();
    BOOL ready = StartOutput(pHandle, pSize);
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL)
        return QUIRE_NODOC;
    if (!ready)
        return QUIRE_NOMEMORY;
    CString text;
    GatherPages(doc, WalkWords, text);
    if (text.IsEmpty())
        return QUIRE_STORAGE;
    return HandOut(text, pHandle, pSize);
}

extern "C" UINT __cdecl GetAnnotationWords(HGLOBAL* pHandle, DWORD* pSize)
{
    QUIRE_MODULE_STATE();
    BOOL ready = StartOutput(pHandle, pSize);
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL)
        return QUIRE_NODOC;
    if (!ready)
        return QUIRE_NOMEMORY;
    CString text;
    BOOL noMemory = GatherPages(doc, WalkAnnotations, text);
    if (text.IsEmpty())
        return noMemory ? (UINT)QUIRE_STORAGE : (UINT)QUIRE_NOTEXT;
    return HandOut(text, pHandle, pSize);
}

extern "C" UINT __cdecl GetSummaryWords(HGLOBAL* pHandle, DWORD* pSize)
{
    QUIRE_MODULE_STATE();
    BOOL ready = StartOutput(pHandle, pSize);
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL)
        return QUIRE_NODOC;
    if (!ready)
        return QUIRE_NOMEMORY;
    CString text;
    try
    {
        CSummary* s = doc->GetSummary();
        CString fields[8] = { s->GetTitle(),    s->GetSubject(),  s->GetAuthor(),
                              s->GetKeywords(), s->GetComments(), s->GetTemplate(),
                              s->GetLastAuthor(), s->GetRevNum() };
        for (int i = 0; i < 8; i++)
            if (!fields[i].IsEmpty())
                text += fields[i] + " ";
        text += s->GetAppname();
    }
    catch (CException* e)
    {
        e->Delete();
        return QUIRE_NOMEMORY;
    }
    catch (std::bad_alloc&)
    {
        return QUIRE_NOMEMORY;
    }
    if (text.IsEmpty())
        return QUIRE_NOTEXT;
    return HandOut(text, pHandle, pSize);
}
