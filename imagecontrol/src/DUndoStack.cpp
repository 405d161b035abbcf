/*
 * Keeps whole pages as undo steps. A push files the caller's current page in the stack and hands
 * back a clone to go on editing; an undo deletes the edited page and returns the newest filed one.
 * The stack owns its entries until they are undone, dropped or trimmed, while the caller owns
 * whatever the holder points to.
 */
#include "DUndoStack.h"
#include "DObject.h"

DWORD (*CDUndoStack::Clock)() = [] { return GetTickCount(); };

CDUndoStack::CDUndoStack() : limit(10) {}

CDUndoStack::~CDUndoStack() { Destroy(); }

bool CDUndoStack::PushCopy(CDPageObject*& holder, bool deep)
{
    if (!holder) return false;
    CDObject* copy = nullptr;
    try {
        copy = holder->Clone(deep);
        entries.push_back(Entry{holder, deep ? 1 : 0, Clock()});
    } catch (const std::bad_alloc&) {
        delete copy;
        return false;
    } catch (const _com_error&) {
        delete copy;
        return false;
    }
    // Without a clone the caller keeps its page, so the entry just filed must go or the page would
    // have two owners.
    if (!copy) {
        entries.pop_back();
        return false;
    }
    holder = static_cast<CDPageObject*>(copy);
    return true;
}

bool CDUndoStack::Push(CDPageObject*& holder) { return PushCopy(holder, false); }

bool CDUndoStack::PushLimited(CDPageObject*& holder)
{
    // A limit below 1 keeps no deep steps: the stack is emptied and nothing pushed.
    if (limit < 1) {
        Destroy();
        return false;
    }
    int deep = 0;
    // Counted from the newest end, the limit-th deep entry goes together with everything older.
    // With limit 3 over deep, shallow, deep, deep, the third deep one is index 0, so three entries
    // stay and the new push makes three deep steps again.
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].deep && ++deep == limit) {
            for (size_t k = 0; k <= i; ++k) delete entries[k].page;
            entries.erase(entries.begin(), entries.begin() + i + 1);
            break;
        }
    }
    return PushCopy(holder, true);
}

bool CDUndoStack::IsAvailable(DWORD& tick) const
{
    if (entries.empty()) return false;
    tick = entries.back().tick;
    return true;
}

bool CDUndoStack::DropNewest()
{
    if (entries.empty()) return false;
    delete entries.back().page;
    entries.pop_back();
    return true;
}

bool CDUndoStack::Undo(CDPageObject*& holder)
{
    if (entries.empty()) return false;
    Entry e = entries.back();
    entries.pop_back();
    if (!e.page) return false;
    delete holder;
    holder = e.page;
    return true;
}

void CDUndoStack::Destroy()
{
    while (DropNewest()) {}
}
