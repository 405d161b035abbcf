// Typed object lists of the document library (nodes, strokes): object lists
// with typed accessors that never own their elements; copies are shallow.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

template<class TYPE>
class CQuireTypedList : public CTypedPtrList<CObList, TYPE*>
{
public:
    CQuireTypedList() : CTypedPtrList<CObList, TYPE*>(10) {}

protected:
    // Empties this list, then appends the other list's pointers in order.
    void CopyPointers(const CQuireTypedList& other)
    {
        if (&other == this)
            return;
        this->RemoveAll();
        POSITION pos = other.GetHeadPosition();
        while (pos != NULL)
            this->AddTail(other.GetNext(pos));
    }
};
