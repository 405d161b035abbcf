// Collection templates: CList, CMap and the typed pointer wrappers (CArray
// and the element helpers it shares with them are in afxcoll.h).  A module
// specialises HashKey / CompareElements for its own key types; the framework
// leaves C string keys (LPCSTR) unspecialised on purpose, so that one module
// can provide and export the system-wide versions.
#ifndef QUIRE_AFXTEMPL_H
#define QUIRE_AFXTEMPL_H

#include "afxcoll.h"
#include <utility>

// ---------------------------------------------------------------------------
// Element helpers (construction, destruction and copying live in afxcoll.h)

template<class TYPE, class ARG_TYPE>
BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    // Needs an operator== between the two types. For plain pointers this compares addresses, so
    // two equal texts stored in different places do not match unless a specialisation compares
    // their characters.
    return *pElement1 == *pElement2;
}

// Default: the value itself (integers, handles, pointers) shifted right by 4.
template<class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key)
{
    // The cast keeps the low 32 bits, and the shift drops the 4 bits that are mostly equal in
    // aligned pointers: 0xA40 becomes 0xA4, or 164, and 164 % 17 puts it in bucket 11. Small
    // integers bunch up, as 0 to 15 all hash to 0. Keys that compare equal must hash equal, so
    // specialise this together with CompareElements; a class type that cannot be cast to DWORD_PTR
    // needs its own version.
    return ((UINT)(DWORD_PTR)key) >> 4;
}

// ---------------------------------------------------------------------------
// CList: a doubly linked list with nodes carved from blocks; positions stay
// valid until their node is removed.

template<class TYPE, class ARG_TYPE>
class CList : public CObject
{
protected:
    // Nodes live in raw CPlex memory, so data has no constructed value until NewNode runs
    // ConstructElements on it. While a node is free, pNext links the free list instead of the list
    // proper.
    struct CNode { CNode* pNext; CNode* pPrev; TYPE data; };
public:
    // Allocates nothing; the first block comes with the first insertion. A block size of zero or
    // less falls back to 10.
    explicit CList(int nBlockSize = 10)
        : m_pNodeHead(NULL), m_pNodeTail(NULL), m_nCount(0), m_pNodeFree(NULL),
          m_pBlocks(NULL), m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    virtual ~CList() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // The head and tail accessors do not test for an empty list, so check IsEmpty first. The
    // non-const forms return a reference into the node, which dies with that node; the const forms
    // return a copy.
    TYPE& GetHead() { return m_pNodeHead->data; }
    TYPE GetHead() const { return m_pNodeHead->data; }
    TYPE& GetTail() { return m_pNodeTail->data; }
    TYPE GetTail() const { return m_pNodeTail->data; }

    TYPE RemoveHead();
    TYPE RemoveTail();
    POSITION AddHead(ARG_TYPE newElement);
    POSITION AddTail(ARG_TYPE newElement);
    void AddHead(CList* pNewList);
    void AddTail(CList* pNewList);
    void RemoveAll();

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
    // Moves rPosition on before returning the element, so the caller may remove the node just
    // returned if it kept that node's position. rPosition must not be NULL on entry, and becomes
    // NULL after the last element.
    TYPE& GetNext(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    TYPE GetNext(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    TYPE& GetPrev(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    TYPE GetPrev(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    TYPE& GetAt(POSITION position) { return ((CNode*)position)->data; }
    TYPE GetAt(POSITION position) const { return ((CNode*)position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { ((CNode*)pos)->data = newElement; }
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement);
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement);
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const;
    POSITION FindIndex(int nIndex) const;

protected:
    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    int m_nCount;
    // Unused nodes, singly linked through pNext. They belong to blocks in m_pBlocks and are not
    // released one by one.
    CNode* m_pNodeFree;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CNode* NewNode(CNode* pPrev, CNode* pNext);
    void FreeNode(CNode* pNode);
};

// Takes a node from the free list, adding a block when that list is empty, and sets only the new
// node's own links. The caller must still assign data and connect the neighbours, or the head and
// tail.
template<class TYPE, class ARG_TYPE>
typename CList<TYPE, ARG_TYPE>::CNode*
CList<TYPE, ARG_TYPE>::NewNode(CNode* pPrev, CNode* pNext)
{
    if (m_pNodeFree == NULL)
    {
        CPlex* pNewBlock = CPlex::Create(m_pBlocks, m_nBlockSize, sizeof(CNode));
        // chain the block's nodes so that its first node is handed out first
        CNode* pNode = (CNode*)pNewBlock->data() + (m_nBlockSize - 1);
        // Works from the last node back to the first. With a block size of 10, node 9 is pushed
        // first and node 0 last, so the free list reads 0, 1, ... 9.
        for (int i = m_nBlockSize - 1; i >= 0; i--, pNode--)
        {
            pNode->pNext = m_pNodeFree;
            m_pNodeFree = pNode;
        }
    }
    CNode* pNode = m_pNodeFree;
    ConstructElements<TYPE>(&pNode->data, 1);   // may throw: node stays free
    m_pNodeFree = m_pNodeFree->pNext;
    pNode->pPrev = pPrev;
    pNode->pNext = pNext;
    m_nCount++;
    return pNode;
}

// Expects a node already unlinked from the list. When the count drops to 0 it calls RemoveAll,
// which gives back the blocks, and pNode's memory with them, so callers must not touch the node
// afterwards.
template<class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::FreeNode(CNode* pNode)
{
    DestructElements<TYPE>(&pNode->data, 1);
    pNode->pNext = m_pNodeFree;
    m_pNodeFree = pNode;
    m_nCount--;
    if (m_nCount == 0)
        RemoveAll();
}

template<class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAll()
{
    // Only linked nodes hold constructed data, so the walk starts at the head and leaves free
    // nodes alone. Coming from FreeNode the head is already NULL, so the element destroyed there
    // is not destroyed twice.
    for (CNode* pNode = m_pNodeHead; pNode != NULL; pNode = pNode->pNext)
        DestructElements<TYPE>(&pNode->data, 1);
    m_nCount = 0;
    // The free list must be cleared along with the blocks, as its nodes lie inside them; a
    // leftover pointer would make NewNode hand out freed memory.
    m_pNodeHead = m_pNodeTail = m_pNodeFree = NULL;
    if (m_pBlocks != NULL)
        m_pBlocks->FreeDataChain();
    m_pBlocks = NULL;
}

template<class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::AddHead(ARG_TYPE newElement)
{
    CNode* pNewNode = NewNode(NULL, m_pNodeHead);
    pNewNode->data = newElement;
    if (m_pNodeHead != NULL)
        m_pNodeHead->pPrev = pNewNode;
    else
        m_pNodeTail = pNewNode;
    m_pNodeHead = pNewNode;
    return (POSITION)pNewNode;
}

template<class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::AddTail(ARG_TYPE newElement)
{
    CNode* pNewNode = NewNode(m_pNodeTail, NULL);
    pNewNode->data = newElement;
    if (m_pNodeTail != NULL)
        m_pNodeTail->pNext = pNewNode;
    else
        m_pNodeHead = pNewNode;
    m_pNodeTail = pNewNode;
    return (POSITION)pNewNode;
}

// Copies the other list in front of this one, leaving the other as it was. Walking from its tail
// keeps the order: adding {1, 2} to {3} puts 2 in front, then 1, giving {1, 2, 3}.
template<class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddHead(CList* pNewList)
{
    if (pNewList == NULL)
        return;
    POSITION pos = pNewList->GetTailPosition();
    while (pos != NULL)
        AddHead(pNewList->GetPrev(pos));
}

template<class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddTail(CList* pNewList)
{
    if (pNewList == NULL)
        return;
    POSITION pos = pNewList->GetHeadPosition();
    // GetNext advances pos before AddTail runs, so even a list appended to itself stops after its
    // original last element: at that point pos is already NULL.
    while (pos != NULL)
        AddTail(pNewList->GetNext(pos));
}

// The list must not be empty. The value is copied out first because FreeNode destroys the element
// and, for the last node, releases its memory too.
template<class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveHead()
{
    CNode* pOldNode = m_pNodeHead;
    TYPE returnValue = pOldNode->data;
    m_pNodeHead = pOldNode->pNext;
    if (m_pNodeHead != NULL)
        m_pNodeHead->pPrev = NULL;
    else
        m_pNodeTail = NULL;
    FreeNode(pOldNode);
    return returnValue;
}

template<class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveTail()
{
    CNode* pOldNode = m_pNodeTail;
    TYPE returnValue = pOldNode->data;
    m_pNodeTail = pOldNode->pPrev;
    if (m_pNodeTail != NULL)
        m_pNodeTail->pNext = NULL;
    else
        m_pNodeHead = NULL;
    FreeNode(pOldNode);
    return returnValue;
}

// A NULL position means the front of the list here, while InsertAfter takes it to mean the end.
template<class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertBefore(POSITION position, ARG_TYPE newElement)
{
    if (position == NULL)
        return AddHead(newElement);
    CNode* pOldNode = (CNode*)position;
    CNode* pNewNode = NewNode(pOldNode->pPrev, pOldNode);
    pNewNode->data = newElement;
    if (pOldNode->pPrev != NULL)
        pOldNode->pPrev->pNext = pNewNode;
    else
        m_pNodeHead = pNewNode;
    // Has to come after the test above, which still needs the old predecessor. For A, C with B
    // inserted before C, A's pNext is set to B first, and only then C's pPrev.
    pOldNode->pPrev = pNewNode;
    return (POSITION)pNewNode;
}

template<class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertAfter(POSITION position, ARG_TYPE newElement)
{
    if (position == NULL)
        return AddTail(newElement);
    CNode* pOldNode = (CNode*)position;
    CNode* pNewNode = NewNode(pOldNode, pOldNode->pNext);
    pNewNode->data = newElement;
    if (pOldNode->pNext != NULL)
        pOldNode->pNext->pPrev = pNewNode;
    else
        m_pNodeTail = pNewNode;
    pOldNode->pNext = pNewNode;
    return (POSITION)pNewNode;
}

// The position must belong to this list and is invalid afterwards. To delete while iterating, keep
// the old position, advance with GetNext, then remove the old one. A sole node is both head and
// tail, so both branches run and leave the two pointers NULL.
template<class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAt(POSITION position)
{
    CNode* pOldNode = (CNode*)position;
    if (pOldNode == m_pNodeHead)
        m_pNodeHead = pOldNode->pNext;
    else
        pOldNode->pPrev->pNext = pOldNode->pNext;
    if (pOldNode == m_pNodeTail)
        m_pNodeTail = pOldNode->pPrev;
    else
        pOldNode->pNext->pPrev = pOldNode->pPrev;
    FreeNode(pOldNode);
}

// Walks from the head, so the cost grows with the index; a loop calling this for each index takes
// quadratic time. Index 2 takes two steps. A negative or too large index gives NULL.
template<class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::FindIndex(int nIndex) const
{
    if (nIndex >= m_nCount || nIndex < 0)
        return NULL;
    CNode* pNode = m_pNodeHead;
    while (nIndex--)
        pNode = pNode->pNext;
    return (POSITION)pNode;
}

// The search starts after startAfter, not at it, so passing the last result back in finds the next
// match. NULL starts at the head, which means that passing on a failed result begins the search
// again.
template<class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const
{
    CNode* pNode = (CNode*)startAfter;
    pNode = (pNode == NULL) ? m_pNodeHead : pNode->pNext;
    for (; pNode != NULL; pNode = pNode->pNext)
        if (CompareElements(&pNode->data, &searchValue))
            return (POSITION)pNode;
    return NULL;
}

// ---------------------------------------------------------------------------
// CMap: the bucket of a key is HashKey(key) % table size.

template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
protected:
    // nHashValue holds the bucket number, already reduced by the table size, not the full hash.
    // GetNextAssoc uses it to go on from the right bucket.
    struct CAssoc { CAssoc* pNext; UINT nHashValue; KEY key; VALUE value; };
public:
    explicit CMap(int nBlockSize = 10)
        : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_pFreeList(NULL),
          m_pBlocks(NULL), m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    virtual ~CMap() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const;
    VALUE& operator[](ARG_KEY key);
    // Adds the key if it is absent, otherwise overwrites its value.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key);
    void RemoveAll();

    POSITION GetStartPosition() const
        { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Sets the bucket count (the map must be empty); without bAllocNow the
    // table is allocated on the next insertion.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

protected:
    CAssoc** m_pHashTable;
    // Changed only by InitHashTable; the table does not grow with the number of pairs. 1700 pairs
    // in the default 17 buckets make chains of 100 on average, so set a larger size before filling
    // a big map.
    UINT m_nHashTableSize;
    int m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc*);
    CAssoc* GetAssocAt(ARG_KEY, UINT&) const;
};

// A size of 0 selects 17. Only the bucket array is replaced, and pairs are not moved to new
// buckets, which is why the map has to be empty.
template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT nHashSize, BOOL bAllocNow)
{
    if (nHashSize == 0)
        nHashSize = 17;
    if (m_pHashTable != NULL)
    {
        delete[] m_pHashTable;
        m_pHashTable = NULL;
    }
    if (bAllocNow)
    {
        // Keeps the byte count of the array below 1 GB, so the multiplication for memset cannot
        // overflow. With 8-byte pointers the largest size allowed is 134217727.
        if (nHashSize > 0x3FFFFFFF / sizeof(CAssoc*))
            AfxThrowMemoryException();
        m_pHashTable = new CAssoc*[nHashSize];
        // GetAssocAt and the walks over the table take a NULL bucket as the end of a chain, so the
        // new array has to be zeroed.
        memset(m_pHashTable, 0, sizeof(CAssoc*) * nHashSize);
    }
    m_nHashTableSize = nHashSize;
}

// Destroys every value and key, then drops the table and blocks. The bucket count is kept, so a
// size set through InitHashTable still applies when the map is filled again.
template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll()
{
    if (m_pHashTable != NULL)
    {
        for (UINT nHash = 0; nHash < m_nHashTableSize; nHash++)
            for (CAssoc* pAssoc = m_pHashTable[nHash]; pAssoc != NULL; pAssoc = pAssoc->pNext)
            {
                DestructElements<VALUE>(&pAssoc->value, 1);
                DestructElements<KEY>(&pAssoc->key, 1);
            }
        delete[] m_pHashTable;
        m_pHashTable = NULL;
    }
    m_nCount = 0;
    m_pFreeList = NULL;
    if (m_pBlocks != NULL)
        m_pBlocks->FreeDataChain();
    m_pBlocks = NULL;
}

// Returns a pair counted in m_nCount but not yet in any bucket; operator[] fills in its key and
// bucket number and links it. The pair leaves the free list only once both parts are constructed.
template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc*
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::NewAssoc()
{
    if (m_pFreeList == NULL)
    {
        CPlex* newBlock = CPlex::Create(m_pBlocks, m_nBlockSize, sizeof(CAssoc));
        CAssoc* pAssoc = (CAssoc*)newBlock->data() + (m_nBlockSize - 1);
        for (int i = m_nBlockSize - 1; i >= 0; i--, pAssoc--)
        {
            pAssoc->pNext = m_pFreeList;
            m_pFreeList = pAssoc;
        }
    }
    CAssoc* pAssoc = m_pFreeList;
    ConstructElements<KEY>(&pAssoc->key, 1);
    ConstructElements<VALUE>(&pAssoc->value, 1);
    m_pFreeList = m_pFreeList->pNext;
    m_nCount++;
    return pAssoc;
}

// The pair must already be out of its bucket chain, as RemoveKey arranges; otherwise RemoveAll
// would destroy its key and value a second time when the count reaches 0.
template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::FreeAssoc(CAssoc* pAssoc)
{
    DestructElements<VALUE>(&pAssoc->value, 1);
    DestructElements<KEY>(&pAssoc->key, 1);
    pAssoc->pNext = m_pFreeList;
    m_pFreeList = pAssoc;
    m_nCount--;
    if (m_nCount == 0)
        RemoveAll();   // the last pair gone: give back table and blocks
}

template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc*
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetAssocAt(ARG_KEY key, UINT& nHash) const
{
    // Set before the test for a missing table, because operator[] needs the bucket number for its
    // insertion even when nothing was found.
    nHash = HashKey(key) % m_nHashTableSize;
    if (m_pHashTable == NULL)
        return NULL;
    for (CAssoc* pAssoc = m_pHashTable[nHash]; pAssoc != NULL; pAssoc = pAssoc->pNext)
        if (CompareElements(&pAssoc->key, &key))
            return pAssoc;
    return NULL;
}

// On a miss rValue is left unchanged, and unlike operator[] nothing is added to the map.
template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Lookup(ARG_KEY key, VALUE& rValue) const
{
    UINT nHash;
    CAssoc* pAssoc = GetAssocAt(key, nHash);
    if (pAssoc == NULL)
        return FALSE;
    rValue = pAssoc->value;
    return TRUE;
}

// Reading an absent key through this operator inserts it, so use Lookup for a mere test. The
// reference stays good while other keys are added, since pairs do not move, but ends when its own
// pair is removed.
template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key)
{
    UINT nHash;
    CAssoc* pAssoc = GetAssocAt(key, nHash);
    if (pAssoc == NULL)
    {
        // Passes the current size back in, so the bucket number that GetAssocAt has just worked
        // out still fits the new table.
        if (m_pHashTable == NULL)
            InitHashTable(m_nHashTableSize);
        pAssoc = NewAssoc();
        pAssoc->nHashValue = nHash;
        pAssoc->key = key;
        pAssoc->pNext = m_pHashTable[nHash];
        m_pHashTable[nHash] = pAssoc;
    }
    return pAssoc->value;
}

template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key)
{
    if (m_pHashTable == NULL)
        return FALSE;
    // Points at the link leading to the current pair: first the bucket slot, later the previous
    // pair's pNext. One assignment thus unlinks a pair at the head or in the middle of a chain.
    CAssoc** ppAssocPrev = &m_pHashTable[HashKey(key) % m_nHashTableSize];
    for (CAssoc* pAssoc = *ppAssocPrev; pAssoc != NULL; pAssoc = pAssoc->pNext)
    {
        if (CompareElements(&pAssoc->key, &key))
        {
            *ppAssocPrev = pAssoc->pNext;
            // May release the whole table and this pair's memory, so the loop must not continue
            // after it.
            FreeAssoc(pAssoc);
            return TRUE;
        }
        ppAssocPrev = &pAssoc->pNext;
    }
    return FALSE;
}

// Returns the pair at rNextPosition and moves the position on, to NULL after the last one. Start
// with GetStartPosition and do not pass NULL. Pairs come in bucket order, not in order of
// insertion. As the next position is found before returning, the pair just returned may be removed
// without upsetting the walk.
template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION& rNextPosition,
                                                        KEY& rKey, VALUE& rValue) const
{
    CAssoc* pAssocRet = (CAssoc*)rNextPosition;
    if (pAssocRet == (CAssoc*)BEFORE_START_POSITION)
    {
        pAssocRet = NULL;
        for (UINT nBucket = 0; m_pHashTable != NULL && nBucket < m_nHashTableSize; nBucket++)
            if ((pAssocRet = m_pHashTable[nBucket]) != NULL)
                break;
        if (pAssocRet == NULL)
        {
            rNextPosition = NULL;
            return;
        }
    }
    CAssoc* pAssocNext = pAssocRet->pNext;
    if (pAssocNext == NULL)
    {
        // The chain has ended, so look for the next bucket in use. From bucket 16 of 17 the search
        // would begin at 17, so the loop does not run and pAssocNext stays NULL, ending the
        // iteration.
        for (UINT nBucket = pAssocRet->nHashValue + 1; nBucket < m_nHashTableSize; nBucket++)
            if ((pAssocNext = m_pHashTable[nBucket]) != NULL)
                break;
    }
    rNextPosition = (POSITION)pAssocNext;
    rKey = pAssocRet->key;
    rValue = pAssocRet->value;
}

// ---------------------------------------------------------------------------
// Typed pointer wrappers over CPtrList / CObList and the pointer maps.

template<class BASE_CLASS, class TYPE>
class _CTypedPtrList : public BASE_CLASS
{
public:
    explicit _CTypedPtrList(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    // Reinterprets the stored base pointer in place so that the caller can assign through the
    // reference. No address adjustment takes place, so TYPE must be a pointer with the same
    // representation as the base's element; with CObList, the CObject part must lie at the start
    // of the class.
    TYPE& GetHead() { return *reinterpret_cast<TYPE*>(&BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return (TYPE)BASE_CLASS::GetHead(); }
    TYPE& GetTail() { return *reinterpret_cast<TYPE*>(&BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return (TYPE)BASE_CLASS::GetTail(); }
    TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
    TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
    TYPE& GetNext(POSITION& rPosition)
        { return *reinterpret_cast<TYPE*>(&BASE_CLASS::GetNext(rPosition)); }
    TYPE GetNext(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetNext(rPosition); }
    TYPE& GetPrev(POSITION& rPosition)
        { return *reinterpret_cast<TYPE*>(&BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetPrev(rPosition); }
    TYPE& GetAt(POSITION position)
        { return *reinterpret_cast<TYPE*>(&BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return (TYPE)BASE_CLASS::GetAt(position); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
};

template<class BASE_CLASS, class TYPE>
class CTypedPtrList : public _CTypedPtrList<BASE_CLASS, TYPE>
{
public:
    explicit CTypedPtrList(int nBlockSize = 10) : _CTypedPtrList<BASE_CLASS, TYPE>(nBlockSize) {}

    // Declaring the adding functions here hides the base's untyped overloads of the same names, so
    // an ordinary call with a pointer of the wrong type does not compile.
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    POSITION InsertBefore(POSITION pos, TYPE newElement)
        { return BASE_CLASS::InsertBefore(pos, newElement); }
    POSITION InsertAfter(POSITION pos, TYPE newElement)
        { return BASE_CLASS::InsertAfter(pos, newElement); }
    POSITION Find(TYPE searchValue, POSITION startAfter = NULL) const
        { return BASE_CLASS::Find(searchValue, startAfter); }
};

template<class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS
{
public:
    explicit CTypedPtrMap(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const
    {
        // The base writes its own value type, so the result passes through a local and is cast
        // only on success; a miss leaves rValue alone.
        typename BASE_CLASS::BASE_VALUE v;
        if (!BASE_CLASS::Lookup(key, v))
            return FALSE;
        rValue = (VALUE)v;
        return TRUE;
    }
    // Like the base operator, this inserts a missing key. The slot is viewed as VALUE in place, so
    // VALUE must have the same size and representation as the base's value type.
    VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key)
        { return *reinterpret_cast<VALUE*>(&BASE_CLASS::operator[](key)); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_KEY k;
        typename BASE_CLASS::BASE_VALUE v;
        BASE_CLASS::GetNextAssoc(rPosition, k, v);
        rKey = (KEY)k;
        rValue = (VALUE)v;
    }
};

#endif // QUIRE_AFXTEMPL_H
