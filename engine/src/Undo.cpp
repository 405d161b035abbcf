// Undo records.
#include "Engine.h"

// Each record can reverse one edit, and Do() changes the document and the record together, so
// calling it again redoes the edit. The base record changes nothing and reports no redo. The
// listener record shows, hides, attaches or removes a listener, and the text record swaps texts
// with a leaf. ForgetOwner() clears the target pointer, after which Do() has no effect.
IMPLEMENT_SERIAL(CUndo, CObject, 1)
IMPLEMENT_SERIAL(CUndoCListener, CUndo, 1)
IMPLEMENT_SERIAL(CUndoEditText, CUndo, 1)

CUndo::CUndo()
{
}

CUndo::~CUndo()
{
}

BOOL CUndo::Do()
{
    return TRUE;
}

BOOL CUndo::CanRedo() const
{
    return FALSE;
}

CEventListener* CUndo::GetOwner()
{
    return NULL;
}

void CUndo::ForgetOwner()
{
}

CUndoCListener::CUndoCListener()
    : m_pListener(NULL), m_nEdit(ByState)
{
}

CUndoCListener::CUndoCListener(CContextListener* pListener, int nEdit)
    : m_pListener(pListener), m_nEdit(nEdit)
{
}

CUndoCListener::~CUndoCListener()
{
    // A detached listener is this record's; an attached one its layer's.
    CContextListener* pListener = m_pListener;
    // Cleared before the delete, so GetOwner() can't return the listener while it is being
    // destroyed.
    m_pListener = NULL;
    if (pListener != NULL && !pListener->IsAttached())
        delete pListener;
}

CEventListener* CUndoCListener::GetOwner()
{
    return m_pListener;
}

void CUndoCListener::ForgetOwner()
{
    // From here the destructor deletes nothing and CanRedo() is false.
    m_pListener = NULL;
}

BOOL CUndoCListener::Do()
{
    CContextListener* pListener = m_pListener;
    if (pListener == NULL)
        return FALSE;
    CCodexDoc* pDoc = pListener->GetDocument();
    if (pListener->IsAttached() && (m_nEdit == Hidden || m_nEdit == Shown))
    {
        pListener->Show(m_nEdit == Hidden);
        pListener->Repaint();
        // Hidden led to Show(TRUE) and becomes Shown, so the next Do() hides the listener again.
        m_nEdit = m_nEdit == Hidden ? Shown : Hidden;
    }
    else if (pListener->IsAttached())
    {
        // It was added (hidden or not with all annotations): it goes, and
        // is this record's, detached, until a redo attaches it again.
        pListener->Remove();
        if (pDoc != NULL)
            pDoc->SetViewCursor();
    }
    else
    {
        // It was removed or cut: it comes back.
        pListener->Attach();
        pListener->Repaint();
    }
    return TRUE;
}

BOOL CUndoCListener::CanRedo() const
{
    return m_pListener != NULL;
}

CUndoEditText::CUndoEditText()
    : m_pLeaf(NULL), m_bDone(FALSE)
{
}

CUndoEditText::CUndoEditText(CIDEGLeafText* pLeaf)
    : m_pLeaf(pLeaf), m_bDone(FALSE)
{
    const char* text = pLeaf != NULL ? pLeaf->GetText() : NULL;
    if (text != NULL)
        m_strText = text;
}

CUndoEditText::~CUndoEditText()
{
}

CEventListener* CUndoEditText::GetOwner()
{
    return m_pLeaf;
}

void CUndoEditText::ForgetOwner()
{
    m_pLeaf = NULL;
}

BOOL CUndoEditText::Do()
{
    if (m_pLeaf != NULL && !m_strText.IsEmpty())
    {
        // The saved text is copied out because m_strText takes the leaf's current text before
        // SetText() replaces it. With "old" saved and "new" shown, the leaf gets "old" and the
        // record keeps "new".
        CString text = m_strText;
        const char* now = m_pLeaf->GetText();
        m_strText = now != NULL ? now : "";
        m_pLeaf->SetText(text);
        m_pLeaf->Repaint();
        m_bDone = TRUE;
    }
    return TRUE;
}

BOOL CUndoEditText::CanRedo() const
{
    return m_bDone && m_pLeaf != NULL && !m_strText.IsEmpty();
}
