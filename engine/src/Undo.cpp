// Undo records.
#include "Engine.h"

IMPLEMENT_SERIAL(CUndo, CObject, 1)
IMPLEMENT_SERIAL(CUndoCListener, CUndo, 1)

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

CEventListener* CUndo::GetOwner()
{
    return NULL;
}

void CUndo::ForgetOwner()
{
}

CUndoCListener::CUndoCListener()
    : m_pListener(NULL)
{
}

CUndoCListener::CUndoCListener(CContextListener* pListener)
    : m_pListener(pListener)
{
}

CUndoCListener::~CUndoCListener()
{
    // A detached listener is this record's; an attached one its layer's.
    CContextListener* pListener = m_pListener;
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
    m_pListener = NULL;
}

BOOL CUndoCListener::Do()
{
    CContextListener* pListener = m_pListener;
    if (pListener == NULL)
        return FALSE;
    CCodexDoc* pDoc = pListener->GetDocument();
    if (pListener->IsAttached() && pListener->IsShowing())
    {
        // It was just added: it goes.
        m_pListener = NULL;
        pListener->Remove();
        if (pDoc != NULL)
            pDoc->SetViewCursor();
        delete pListener;
    }
    else if (pListener->IsAttached())
    {
        pListener->Show(TRUE);
        pListener->Repaint();
    }
    else
    {
        pListener->Attach();
        pListener->Repaint();
    }
    return TRUE;
}
