// The walks of the phase protocol, shared by the node classes.
#pragma once

#include "Engine.h"

#include <type_traits>
#include <vector>

// p as a T when it is one, else NULL.
template <class T>
inline T* KindOf(CObject* p)
{
    return (p != NULL && p->IsKindOf(T::GetThisClass())) ? static_cast<T*>(p) : NULL;
}

// One list's part of a phase: the before-hooks from head to tail until one
// claims, then the after-hooks back over the examined ones until one
// returns nonzero.  Entries of behaviours destroyed meanwhile are skipped.
class CHookWalk
{
public:
    explicit CHookWalk(const CListBehavior& list) : m_walk(list), m_nExamined(0) {}

    template <class F> BOOL Before(F before)
    {
        while (m_nExamined < m_walk.GetCount())
        {
            CBehavior* pBehavior = m_walk[m_nExamined++];
            if (pBehavior != NULL && before(pBehavior))
                return TRUE;
        }
        return FALSE;
    }

    template <class F> void After(F after)
    {
        for (int i = m_nExamined - 1; i >= 0; i--)
        {
            CBehavior* pBehavior = m_walk[i];
            if (pBehavior != NULL && after(pBehavior))
                break;
        }
    }

private:
    CBehaviorWalk m_walk;
    int m_nExamined;
};

// The protocol at one node: the first list (observers), then the second
// (active behaviours), then the node's own work unless a hook claimed, then
// the after-hooks of the second and of the first list.  TRUE when a hook
// claimed.
template <class B, class A, class O>
BOOL RunProtocol(const CListBehavior& first, const CListBehavior& second,
                 B before, A after, O own)
{
    CHookWalk firstWalk(first);
    BOOL bClaimed = firstWalk.Before(before);
    CHookWalk secondWalk(second);
    if (!bClaimed)
    {
        bClaimed = secondWalk.Before(before);
        if (!bClaimed)
            own();
    }
    secondWalk.After(after);
    firstWalk.After(after);
    return bClaimed;
}

// Walks the leaves of a tree in document order from a starting leaf, one
// step at a time, keeping its place in every level it passes through: a
// document of any size, or a line of any number of words, is walked in
// time proportional to what it passes.
class CLeafCursor
{
public:
    explicit CLeafCursor(CIDEGLeaf* pLeaf)
    {
        for (CIDEG* pNode = pLeaf; pNode->GetParent() != NULL; pNode = pNode->GetParent())
        {
            CListIDEG* pList = pNode->GetParent()->GetChildren();
            m_path.insert(m_path.begin(), Level{pList, pList->Find(pNode)});
        }
    }

    CIDEGLeaf* Step(BOOL bForward)
    {
        while (!m_path.empty())
        {
            Level& level = m_path.back();
            if (level.pos != NULL)
            {
                if (bForward)
                    level.pList->GetNext(level.pos);
                else
                    level.pList->GetPrev(level.pos);
            }
            if (level.pos == NULL)
            {
                m_path.pop_back();
                continue;
            }
            CIDEG* pNode = level.pList->GetAt(level.pos);
            for (;;)
            {
                CIDEGINode* pInner = KindOf<CIDEGINode>(pNode);
                if (pInner == NULL)
                {
                    CIDEGLeaf* pLeaf = KindOf<CIDEGLeaf>(pNode);
                    if (pLeaf != NULL)
                        return pLeaf;
                    break;
                }
                if (pInner->CountChildren() == 0)
                    break;   // nothing below: on along this level
                CListIDEG* pList = pInner->GetChildren();
                POSITION pos = bForward ? pList->GetHeadPosition() : pList->GetTailPosition();
                m_path.push_back(Level{pList, pos});
                pNode = pList->GetAt(pos);
            }
        }
        return NULL;
    }

private:
    struct Level
    {
        CListIDEG* pList;
        POSITION pos;
    };
    std::vector<Level> m_path;
};


// The handler of an event's message, for behaviours and leaves alike (only
// behaviours hear of a capture change).
template <class T>
BOOL DispatchByMessage(T* pTarget, CCodexEvent* pEvent)
{
    switch (pEvent != NULL ? pEvent->GetMessageCode() : 0)
    {
    case WM_KEYDOWN:       return pTarget->OnKeyDown(pEvent);
    case WM_MOUSEMOVE:     return pTarget->OnMouseMove(pEvent);
    case WM_LBUTTONDOWN:   return pTarget->OnLButtonDown(pEvent);
    case WM_LBUTTONUP:     return pTarget->OnLButtonUp(pEvent);
    case WM_LBUTTONDBLCLK: return pTarget->OnLButtonDblClk(pEvent);
    case WM_RBUTTONDOWN:   return pTarget->OnRButtonDown(pEvent);
    case WM_RBUTTONUP:     return pTarget->OnRButtonUp(pEvent);
    case WM_CAPTURECHANGED:
        if constexpr (std::is_base_of<CBehavior, T>::value)
            return pTarget->OnCaptureChanged(pEvent);
        else
            return FALSE;
    default:
        return FALSE;
    }
}
