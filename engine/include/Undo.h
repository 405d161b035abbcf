// Undo records: how to take back one edit.  The document's undo list owns
// them (rule 8 of Engine.h).
#pragma once

#include "Behavior.h"

class CContextListener;

class CLASSLIB_API CUndo : public CObject
{
    DECLARE_SERIAL(CUndo)

public:
    CUndo();
    virtual ~CUndo();

    // Performs the undo; TRUE when done.
    virtual BOOL Do();
    // The object the record belongs to: its record goes when it goes.
    virtual CEventListener* GetOwner();
    // The owner is being destroyed: the record lets go of it (and must not
    // delete it afterwards).
    virtual void ForgetOwner();
};

// A context listener that was added, hidden or removed.  While the listener
// is detached the record owns it.
class CLASSLIB_API CUndoCListener : public CUndo
{
    DECLARE_SERIAL(CUndoCListener)

public:
    CUndoCListener();
    explicit CUndoCListener(CContextListener* pListener);
    virtual ~CUndoCListener();

    virtual BOOL Do();
    virtual CEventListener* GetOwner();
    virtual void ForgetOwner();

protected:
    CContextListener* m_pListener;
};
