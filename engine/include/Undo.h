// Undo records: how to take back one edit.  The document's undo list owns
// them (rule 8 of Engine.h).
#pragma once

#include "Behavior.h"

class CContextListener;
class CIDEGLeafText;

class CLASSLIB_API CUndo : public CObject
{
    DECLARE_SERIAL(CUndo)

public:
    CUndo();
    virtual ~CUndo();

    // Performs the undo; TRUE when done.
    virtual BOOL Do();
    // After Do: TRUE when the record now takes back what Do did (it then
    // serves as the redo of the undo, and the other way round).
    virtual BOOL CanRedo() const;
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
    // What the edit was.  By state: an attached listener was added, a
    // detached one removed (whether it is shown says nothing: the view hides
    // every listener while annotations are hidden).
    enum { ByState = 0, Hidden = 1, Shown = 2 };

    CUndoCListener();
    explicit CUndoCListener(CContextListener* pListener, int nEdit = ByState);
    virtual ~CUndoCListener();

    CContextListener* GetListener() const { return m_pListener; }

    virtual BOOL Do();
    virtual BOOL CanRedo() const;
    virtual CEventListener* GetOwner();
    virtual void ForgetOwner();

protected:
    CContextListener* m_pListener;
    int m_nEdit;
};

// A word whose text was corrected: its text before.
class CLASSLIB_API CUndoEditText : public CUndo
{
    DECLARE_SERIAL(CUndoEditText)

public:
    CUndoEditText();
    // Keeps the leaf and a copy of its current text.
    explicit CUndoEditText(CIDEGLeafText* pLeaf);
    virtual ~CUndoEditText();

    const CString& GetPreviousText() const { return m_strText; }

    // Gives the leaf its previous text and keeps the one it replaced, for
    // the redo; a record of an empty text does nothing.
    virtual BOOL Do();
    virtual BOOL CanRedo() const;
    virtual CEventListener* GetOwner();
    virtual void ForgetOwner();

protected:
    CIDEGLeafText* m_pLeaf;
    CString m_strText;
    BOOL m_bDone;
};
