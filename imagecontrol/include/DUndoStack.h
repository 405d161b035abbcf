// Earlier states of the page, newest last, each stamped with its tick.
#pragma once

#include <windows.h>
#include <vector>

class CDPageObject;

class CDUndoStack
{
public:
    CDUndoStack();
    virtual ~CDUndoStack();

    // The holder keeps editing a copy; the entry keeps the page it held.
    bool Push(CDPageObject*& holder);          // shallow copy, no limit
    bool PushLimited(CDPageObject*& holder);   // deep copy, at most `limit` deep entries
    bool IsAvailable(DWORD& tick) const;
    bool DropNewest();
    bool Undo(CDPageObject*& holder);
    void Destroy();
    size_t Size() const { return entries.size(); }

    struct Entry { CDPageObject* page; int deep; DWORD tick; };
    std::vector<Entry> entries;   // oldest first
    LONG limit;

    // Clock seam for tests.
    static DWORD (*Clock)();

private:
    bool PushCopy(CDPageObject*& holder, bool deep);
};
