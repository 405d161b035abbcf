// Typed object lists of the engine.  None of them owns its elements: the
// destructor only empties the list, copies and assignment copy the pointers.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <TypedList.h>

#include "ClassLibExport.h"

class CBehavior;
class CContextListener;
class CGraphicsOp;
class CIDEG;
class CLayer;
class CMark;
class CSpan;
class CSpanMetaData;
class CUndo;

// One list class of the family: typed access from the shared typed-list
// base, Copy (empty, then append the other's pointers in order), a copy
// constructor and assignment that both Copy, and the object list's archive
// form.
#define DECLARE_ENGINE_LIST(list_class, element_class) \
    class CLASSLIB_API list_class : public CQuireTypedList<element_class> \
    { \
        DECLARE_SERIAL(list_class) \
    public: \
        list_class(); \
        list_class(const list_class& other); \
        virtual ~list_class(); \
        list_class& operator=(const list_class& other); \
        void Copy(const list_class& other); \
    };

// The members, in the one source that sees every element class.
#define IMPLEMENT_ENGINE_LIST(list_class) \
    IMPLEMENT_SERIAL(list_class, CObList, 1) \
    list_class::list_class() {} \
    list_class::list_class(const list_class& other) { CopyPointers(other); } \
    list_class::~list_class() { RemoveAll(); } \
    list_class& list_class::operator=(const list_class& other) \
        { CopyPointers(other); return *this; } \
    void list_class::Copy(const list_class& other) { CopyPointers(other); }

DECLARE_ENGINE_LIST(CListBehavior, CBehavior)
DECLARE_ENGINE_LIST(CListContextListener, CContextListener)
DECLARE_ENGINE_LIST(CListGraphicsOp, CGraphicsOp)
DECLARE_ENGINE_LIST(CListIDEG, CIDEG)
DECLARE_ENGINE_LIST(CListLayer, CLayer)
DECLARE_ENGINE_LIST(CListMark, CMark)
DECLARE_ENGINE_LIST(CListSpan, CSpan)
DECLARE_ENGINE_LIST(CListSpanMetaData, CSpanMetaData)
DECLARE_ENGINE_LIST(CListUndo, CUndo)
