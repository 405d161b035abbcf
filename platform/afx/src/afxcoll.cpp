// Non-template lists and maps, and the typed arrays.  One set of algorithms
// serves every list and map class; they are the same as those of CList and
// CMap in afxtempl.h (node and association blocks, head insertion into
// bucket chains, freeing everything when the last element goes).
#include <afxcoll.h>
#include <afxarchive.h>

// ---------------------------------------------------------------------------
// CPlex

CPlex* PASCAL CPlex::Create(CPlex*& pHead, UINT nMax, UINT cbElement)
{
    // The product is formed in 64 bits, so two 32-bit arguments cannot wrap to a small number and
    // yield a block too short for its elements. The limit leaves room for the CPlex header, so
    // header plus elements stay within 0x7FFFFFFF bytes.
    if (nMax == 0 || cbElement == 0 ||
        (unsigned long long)nMax * cbElement > 0x7FFFFFFFull - sizeof(CPlex))
        AfxThrowMemoryException();
    // Header and element storage share one raw byte allocation. No element constructor runs here;
    // the list and map code constructs a slot when it hands it out.
    CPlex* p = (CPlex*) new BYTE[sizeof(CPlex) + (size_t)nMax * cbElement];
    // The chain head changes after the allocation has succeeded, so an exception from new leaves
    // the caller's chain as it was. The newest block goes first.
    p->pNext = pHead;
    p->dwReserved = 0;
    pHead = p;
    return p;
}

// Frees this block and those linked after it, so calling it on the chain head releases everything.
// The object deletes itself, and the caller must drop its pointer afterwards, as both RemoveAll
// functions do.
void CPlex::FreeDataChain()
{
    CPlex* p = this;
    while (p != NULL)
    {
        // The link lives inside the block about to be deleted, so it has to be read first.
        CPlex* pNext = p->pNext;
        delete[] (BYTE*)p;
        p = pNext;
    }
}

// ---------------------------------------------------------------------------
// Shared algorithms

struct _AfxCollImpl
{
    // The T() form value-initializes: a pointer or WORD slot becomes zero and a CString becomes
    // empty, even though the block memory is raw or recycled. The cast to void* with ::new selects
    // plain placement new.
    template<class T> static void Construct(T* p) { ::new ((void*)p) T(); }
    template<class T> static void Destruct(T* p) { p->~T(); }

    // ---- lists

    template<class L>
    static typename L::CNode* NewNode(L& l, typename L::CNode* pPrev, typename L::CNode* pNext)
    {
        typedef typename L::CNode CNode;
        // An empty free list means that each slot in the existing blocks is in use, or that there
        // is no block yet.
        if (l.m_pNodeFree == NULL)
        {
            CPlex* pNewBlock = CPlex::Create(l.m_pBlocks, (UINT)l.m_nBlockSize, sizeof(CNode));
            // Threading starts at the last slot and pushes each one on the free list, so the list
            // ends up in address order. With a block size of 10, slots 9 down to 0 are pushed and
            // slot 0 is handed out first.
            CNode* pNode = (CNode*)pNewBlock->data() + (l.m_nBlockSize - 1);
            for (int i = l.m_nBlockSize - 1; i >= 0; i--, pNode--)
            {
                pNode->pNext = l.m_pNodeFree;
                l.m_pNodeFree = pNode;
            }
        }
        CNode* pNode = l.m_pNodeFree;
        // Constructing before the node leaves the free list means that a throwing constructor
        // loses no slot and does not disturb the count.
        Construct(&pNode->data);
        l.m_pNodeFree = pNode->pNext;
        // Just the new node's own links are set here. The caller must still point the neighbours,
        // or the list's head and tail, at it.
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        l.m_nCount++;
        return pNode;
    }

    // The caller must have unlinked the node already. When the count reaches zero, RemoveAll walks
    // from the head, and a node still linked there would have its data destroyed a second time.
    template<class L>
    static void FreeNode(L& l, typename L::CNode* pNode)
    {
        Destruct(&pNode->data);
        pNode->pNext = l.m_pNodeFree;
        l.m_pNodeFree = pNode;
        l.m_nCount--;
        // Nodes cannot be returned to the heap singly because they share blocks, so memory goes
        // back when the list empties. A list that shrinks from 1000 elements to 1 keeps its
        // blocks.
        if (l.m_nCount == 0)
            l.RemoveAll();
    }

    template<class L>
    static void RemoveAll(L& l)
    {
        // Walks the linked nodes alone, since data in free-list nodes has already been destroyed
        // or was never constructed.
        for (typename L::CNode* pNode = l.m_pNodeHead; pNode != NULL; pNode = pNode->pNext)
            Destruct(&pNode->data);
        l.m_nCount = 0;
        // Free nodes lie inside the blocks released below, so the free list must be forgotten
        // along with the head and tail.
        l.m_pNodeHead = l.m_pNodeTail = l.m_pNodeFree = NULL;
        if (l.m_pBlocks != NULL)
            l.m_pBlocks->FreeDataChain();
        l.m_pBlocks = NULL;
    }

    template<class L, class A>
    static POSITION AddHead(L& l, A newElement)
    {
        typename L::CNode* pNewNode = l.NewNode(NULL, l.m_pNodeHead);
        pNewNode->data = newElement;
        // In an empty list the new node is also the tail, so both ends point at it.
        if (l.m_pNodeHead != NULL)
            l.m_pNodeHead->pPrev = pNewNode;
        else
            l.m_pNodeTail = pNewNode;
        l.m_pNodeHead = pNewNode;
        return (POSITION)pNewNode;
    }

    template<class L, class A>
    static POSITION AddTail(L& l, A newElement)
    {
        typename L::CNode* pNewNode = l.NewNode(l.m_pNodeTail, NULL);
        pNewNode->data = newElement;
        if (l.m_pNodeTail != NULL)
            l.m_pNodeTail->pNext = pNewNode;
        else
            l.m_pNodeHead = pNewNode;
        l.m_pNodeTail = pNewNode;
        return (POSITION)pNewNode;
    }

    template<class L>
    static void AddHeadList(L& l, L* pNewList)
    {
        // Adding a list to itself is ignored. In AddTailList, with two or more elements, the walk
        // would keep reaching the nodes it had just appended and never end.
        if (pNewList == NULL || pNewList == &l)
            return;
        // Walking the source backwards preserves its order: putting [1, 2] ahead of [3] adds 2,
        // then 1, and gives [1, 2, 3].
        POSITION pos = pNewList->GetTailPosition();
        while (pos != NULL)
            l.AddHead(pNewList->GetPrev(pos));
    }

    template<class L>
    static void AddTailList(L& l, L* pNewList)
    {
        if (pNewList == NULL || pNewList == &l)
            return;
        POSITION pos = pNewList->GetHeadPosition();
        while (pos != NULL)
            l.AddTail(pNewList->GetNext(pos));
    }

    template<class L>
    static auto RemoveHead(L& l) -> decltype(l.m_pNodeHead->data)
    {
        // The list must not be empty, because the head is dereferenced without a check. The same
        // holds for the tail in RemoveTail.
        typename L::CNode* pOldNode = l.m_pNodeHead;
        // The value is copied out now because FreeNode destroys the node's data and may release
        // the whole block.
        auto returnValue = pOldNode->data;
        l.m_pNodeHead = pOldNode->pNext;
        if (l.m_pNodeHead != NULL)
            l.m_pNodeHead->pPrev = NULL;
        else
            l.m_pNodeTail = NULL;
        // Head and tail are already updated at this point, as FreeNode requires. After the last
        // element both are NULL, and its RemoveAll finds nothing to destroy.
        l.FreeNode(pOldNode);
        return returnValue;
    }

    template<class L>
    static auto RemoveTail(L& l) -> decltype(l.m_pNodeTail->data)
    {
        typename L::CNode* pOldNode = l.m_pNodeTail;
        auto returnValue = pOldNode->data;
        l.m_pNodeTail = pOldNode->pPrev;
        if (l.m_pNodeTail != NULL)
            l.m_pNodeTail->pNext = NULL;
        else
            l.m_pNodeHead = NULL;
        l.FreeNode(pOldNode);
        return returnValue;
    }

    template<class L, class A>
    static POSITION InsertBefore(L& l, POSITION position, A newElement)
    {
        typedef typename L::CNode CNode;
        // A NULL position means the front of the list here, and the end of the list in
        // InsertAfter.
        if (position == NULL)
            return l.AddHead(newElement);
        CNode* pOldNode = (CNode*)position;
        // NewNode receives both neighbours, so the new node is complete before the old links are
        // redirected. Inserting X before B in A-B links X to A and B first, then A and B to X.
        CNode* pNewNode = l.NewNode(pOldNode->pPrev, pOldNode);
        pNewNode->data = newElement;
        if (pOldNode->pPrev != NULL)
            pOldNode->pPrev->pNext = pNewNode;
        else
            l.m_pNodeHead = pNewNode;
        pOldNode->pPrev = pNewNode;
        return (POSITION)pNewNode;
    }

    template<class L, class A>
    static POSITION InsertAfter(L& l, POSITION position, A newElement)
    {
        typedef typename L::CNode CNode;
        if (position == NULL)
            return l.AddTail(newElement);
        CNode* pOldNode = (CNode*)position;
        CNode* pNewNode = l.NewNode(pOldNode, pOldNode->pNext);
        pNewNode->data = newElement;
        if (pOldNode->pNext != NULL)
            pOldNode->pNext->pPrev = pNewNode;
        else
            l.m_pNodeTail = pNewNode;
        pOldNode->pNext = pNewNode;
        return (POSITION)pNewNode;
    }

    template<class L>
    static void RemoveAt(L& l, POSITION position)
    {
        typedef typename L::CNode CNode;
        CNode* pOldNode = (CNode*)position;
        // The two tests are independent, so a sole node passes both and leaves head and tail NULL.
        // The position must belong to this list; it is not checked.
        if (pOldNode == l.m_pNodeHead)
            l.m_pNodeHead = pOldNode->pNext;
        else
            pOldNode->pPrev->pNext = pOldNode->pNext;
        if (pOldNode == l.m_pNodeTail)
            l.m_pNodeTail = pOldNode->pPrev;
        else
            pOldNode->pNext->pPrev = pOldNode->pPrev;
        l.FreeNode(pOldNode);
    }

    template<class L>
    static POSITION FindIndex(const L& l, int nIndex)
    {
        // Valid indexes run from 0 to the count minus one, so an empty list returns NULL for any
        // index.
        if (nIndex >= l.m_nCount || nIndex < 0)
            return NULL;
        typename L::CNode* pNode = l.m_pNodeHead;
        while (nIndex--)
            pNode = pNode->pNext;
        return (POSITION)pNode;
    }

    template<class L, class A>
    static POSITION Find(const L& l, A searchValue, POSITION startAfter)
    {
        typedef typename L::CNode CNode;
        CNode* pNode = (CNode*)startAfter;
        // The search begins after the given node, so passing back the last match finds the next
        // one. NULL starts at the head.
        pNode = (pNode == NULL) ? l.m_pNodeHead : pNode->pNext;
        // Comparison uses the element's own operator==: text for CStringList, address for the
        // pointer lists.
        for (; pNode != NULL; pNode = pNode->pNext)
            if (pNode->data == searchValue)
                return (POSITION)pNode;
        return NULL;
    }

    // ---- maps

    template<class M>
    static void InitHashTable(M& m, UINT nHashSize, BOOL bAllocNow)
    {
        typedef typename M::CAssoc CAssoc;
        if (nHashSize == 0)
            nHashSize = 17;
        // Releases the bucket array but not the associations hanging from it, so the table should
        // be resized while the map is empty. Clearing the pointer keeps a later exception from
        // leaving it dangling.
        if (m.m_pHashTable != NULL)
        {
            delete[] m.m_pHashTable;
            m.m_pHashTable = NULL;
        }
        if (bAllocNow)
        {
            if (nHashSize > 0x3FFFFFFF / sizeof(CAssoc*))
                AfxThrowMemoryException();
            m.m_pHashTable = new CAssoc*[nHashSize];
            // Each bucket must start as NULL, since lookups and enumeration take NULL as the end
            // of a chain.
            memset(m.m_pHashTable, 0, sizeof(CAssoc*) * nHashSize);
        }
        // Without bAllocNow the size is merely recorded, and Index allocates the table on the
        // first insertion.
        m.m_nHashTableSize = nHashSize;
    }

    // The unused int parameter tells this overload apart from the list version, whose template
    // signature would otherwise be identical.
    template<class M>
    static void RemoveAll(M& m, int)
    {
        typedef typename M::CAssoc CAssoc;
        if (m.m_pHashTable != NULL)
        {
            for (UINT nHash = 0; nHash < m.m_nHashTableSize; nHash++)
                for (CAssoc* pAssoc = m.m_pHashTable[nHash]; pAssoc != NULL; pAssoc = pAssoc->pNext)
                {
                    Destruct(&pAssoc->value);
                    Destruct(&pAssoc->key);
                }
            // The bucket count is kept, so a map that is filled again gets a table of the same
            // size.
            delete[] m.m_pHashTable;
            m.m_pHashTable = NULL;
        }
        m.m_nCount = 0;
        m.m_pFreeList = NULL;
        if (m.m_pBlocks != NULL)
            m.m_pBlocks->FreeDataChain();
        m.m_pBlocks = NULL;
    }

    template<class M>
    static typename M::CAssoc* NewAssoc(M& m)
    {
        typedef typename M::CAssoc CAssoc;
        if (m.m_pFreeList == NULL)
        {
            CPlex* newBlock = CPlex::Create(m.m_pBlocks, (UINT)m.m_nBlockSize, sizeof(CAssoc));
            CAssoc* pAssoc = (CAssoc*)newBlock->data() + (m.m_nBlockSize - 1);
            for (int i = m.m_nBlockSize - 1; i >= 0; i--, pAssoc--)
            {
                pAssoc->pNext = m.m_pFreeList;
                m.m_pFreeList = pAssoc;
            }
        }
        CAssoc* pAssoc = m.m_pFreeList;
        // Key and value are both constructed while the association is still on the free list; the
        // nHashValue and chain link are left for Index to set.
        Construct(&pAssoc->key);
        Construct(&pAssoc->value);
        m.m_pFreeList = pAssoc->pNext;
        m.m_nCount++;
        return pAssoc;
    }

    // The association must be out of its bucket chain before this call, because removing the last
    // one runs RemoveAll, which destroys whatever the chains still hold.
    template<class M>
    static void FreeAssoc(M& m, typename M::CAssoc* pAssoc)
    {
        Destruct(&pAssoc->value);
        Destruct(&pAssoc->key);
        pAssoc->pNext = m.m_pFreeList;
        m.m_pFreeList = pAssoc;
        m.m_nCount--;
        if (m.m_nCount == 0)
            m.RemoveAll();
    }

    template<class M, class K>
    static typename M::CAssoc* GetAssocAt(const M& m, K key, UINT& nHash)
    {
        // Stores the bucket number, not the full hash: a hash of 40 with 17 buckets gives 6. It is
        // set before the table test because Index needs it even when no table exists yet.
        nHash = m.HashKey(key) % m.m_nHashTableSize;
        if (m.m_pHashTable == NULL)
            return NULL;
        for (typename M::CAssoc* pAssoc = m.m_pHashTable[nHash]; pAssoc != NULL; pAssoc = pAssoc->pNext)
            if (pAssoc->key == key)
                return pAssoc;
        return NULL;
    }

    template<class M, class K, class V>
    static BOOL Lookup(const M& m, K key, V& rValue)
    {
        UINT nHash;
        typename M::CAssoc* pAssoc = m.GetAssocAt(key, nHash);
        if (pAssoc == NULL)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }

    template<class M>
    static BOOL LookupKey(const M& m, LPCTSTR key, LPCTSTR& rKey)
    {
        UINT nHash;
        typename M::CAssoc* pAssoc = m.GetAssocAt(key, nHash);
        if (pAssoc == NULL)
            return FALSE;
        // The caller gets a pointer to the key text held by the map, not a copy, so it must not be
        // used after that entry is removed.
        rKey = pAssoc->key;
        return TRUE;
    }

    // The double parentheses matter: they make decltype yield a reference to the value, so
    // operator[] can be assigned through. With single ones a copy would be returned.
    template<class M, class K>
    static auto Index(M& m, K key) -> decltype((m.m_pFreeList->value))
    {
        UINT nHash;
        typename M::CAssoc* pAssoc = m.GetAssocAt(key, nHash);
        if (pAssoc == NULL)
        {
            // The table is created with the size already used to compute nHash, so that bucket
            // number remains valid.
            if (m.m_pHashTable == NULL)
                m.InitHashTable(m.m_nHashTableSize);
            pAssoc = m.NewAssoc();
            // GetNextAssoc reads this bucket number to know where to continue once a chain ends.
            pAssoc->nHashValue = nHash;
            pAssoc->key = key;
            pAssoc->pNext = m.m_pHashTable[nHash];
            m.m_pHashTable[nHash] = pAssoc;
        }
        // A missing key has just been inserted with a zero or empty value, so reading through
        // operator[] can grow the map. Lookup tests for a key without adding it.
        return pAssoc->value;
    }

    template<class M, class K>
    static BOOL RemoveKey(M& m, K key)
    {
        typedef typename M::CAssoc CAssoc;
        if (m.m_pHashTable == NULL)
            return FALSE;
        // Points at the link leading to the current association, first the bucket slot and then
        // the previous pNext, so unlinking needs no special case for the chain head.
        CAssoc** ppAssocPrev = &m.m_pHashTable[m.HashKey(key) % m.m_nHashTableSize];
        for (CAssoc* pAssoc = *ppAssocPrev; pAssoc != NULL; pAssoc = pAssoc->pNext)
        {
            if (pAssoc->key == key)
            {
                *ppAssocPrev = pAssoc->pNext;
                // Nothing may touch the chain after this call, since removing the last association
                // frees both table and blocks. The immediate return ensures that.
                m.FreeAssoc(pAssoc);
                return TRUE;
            }
            ppAssocPrev = &pAssoc->pNext;
        }
        return FALSE;
    }

    template<class M, class K, class V>
    static void GetNextAssoc(const M& m, POSITION& rNextPosition, K& rKey, V& rValue)
    {
        typedef typename M::CAssoc CAssoc;
        CAssoc* pAssocRet = (CAssoc*)rNextPosition;
        // The start marker is distinct from NULL, which signals the end. The first call therefore
        // has to search for the first bucket in use.
        if (pAssocRet == (CAssoc*)BEFORE_START_POSITION)
        {
            pAssocRet = NULL;
            for (UINT nBucket = 0; m.m_pHashTable != NULL && nBucket < m.m_nHashTableSize; nBucket++)
                if ((pAssocRet = m.m_pHashTable[nBucket]) != NULL)
                    break;
            if (pAssocRet == NULL)
            {
                // In an empty map the enumeration ends at once, and rKey and rValue keep their
                // former contents.
                rNextPosition = NULL;
                return;
            }
        }
        // The following association is found before returning, so the caller may remove the entry
        // just delivered and still continue from rNextPosition.
        CAssoc* pAssocNext = pAssocRet->pNext;
        if (pAssocNext == NULL)
        {
            // At the end of a chain the scan resumes in the next bucket: an entry in bucket 6 of
            // 17 leads to buckets 7 to 16. If they are empty, the position becomes NULL.
            for (UINT nBucket = pAssocRet->nHashValue + 1; nBucket < m.m_nHashTableSize; nBucket++)
                if ((pAssocNext = m.m_pHashTable[nBucket]) != NULL)
                    break;
        }
        rNextPosition = (POSITION)pAssocNext;
        rKey = pAssocRet->key;
        rValue = pAssocRet->value;
    }
};

// ---------------------------------------------------------------------------
// Lists

#define IMPLEMENT_LIST(L, TYPE, ARG_TYPE) \
    L::L(int nBlockSize) \
        : m_pNodeHead(NULL), m_pNodeTail(NULL), m_nCount(0), m_pNodeFree(NULL), \
          m_pBlocks(NULL), m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {} \
    L::~L() { RemoveAll(); } \
    L::CNode* L::NewNode(CNode* pPrev, CNode* pNext) \
        { return _AfxCollImpl::NewNode(*this, pPrev, pNext); } \
    void L::FreeNode(CNode* pNode) { _AfxCollImpl::FreeNode(*this, pNode); } \
    void L::RemoveAll() { _AfxCollImpl::RemoveAll(*this); } \
    TYPE L::RemoveHead() { return _AfxCollImpl::RemoveHead(*this); } \
    TYPE L::RemoveTail() { return _AfxCollImpl::RemoveTail(*this); } \
    POSITION L::AddHead(ARG_TYPE newElement) { return _AfxCollImpl::AddHead(*this, newElement); } \
    POSITION L::AddTail(ARG_TYPE newElement) { return _AfxCollImpl::AddTail(*this, newElement); } \
    void L::AddHead(L* pNewList) { _AfxCollImpl::AddHeadList(*this, pNewList); } \
    void L::AddTail(L* pNewList) { _AfxCollImpl::AddTailList(*this, pNewList); } \
    void L::RemoveAt(POSITION position) { _AfxCollImpl::RemoveAt(*this, position); } \
    POSITION L::InsertBefore(POSITION position, ARG_TYPE newElement) \
        { return _AfxCollImpl::InsertBefore(*this, position, newElement); } \
    POSITION L::InsertAfter(POSITION position, ARG_TYPE newElement) \
        { return _AfxCollImpl::InsertAfter(*this, position, newElement); } \
    POSITION L::Find(ARG_TYPE searchValue, POSITION startAfter) const \
        { return _AfxCollImpl::Find(*this, searchValue, startAfter); } \
    POSITION L::FindIndex(int nIndex) const { return _AfxCollImpl::FindIndex(*this, nIndex); }

// Pointer lists get run-time class information only, while CObList and CStringList below use
// IMPLEMENT_SERIAL and can also be created from an archive.
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_LIST(CPtrList, void*, void*)

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_LIST(CObList, CObject*, CObject*)

IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_LIST(CStringList, CString, LPCTSTR)

POSITION CStringList::AddHead(const CString& newElement)
{
    // The template arguments are spelled out because deduction would drop the reference and pass
    // the string by value, making an extra copy.
    return _AfxCollImpl::AddHead<CStringList, const CString&>(*this, newElement);
}

POSITION CStringList::AddTail(const CString& newElement)
{
    return _AfxCollImpl::AddTail<CStringList, const CString&>(*this, newElement);
}

// ---------------------------------------------------------------------------
// Maps

#define IMPLEMENT_MAP(M, ARG_KEY, KEY, VALUE) \
    M::M(int nBlockSize) \
        : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_pFreeList(NULL), \
          m_pBlocks(NULL), m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {} \
    M::~M() { RemoveAll(); } \
    void M::InitHashTable(UINT nHashSize, BOOL bAllocNow) \
        { _AfxCollImpl::InitHashTable(*this, nHashSize, bAllocNow); } \
    void M::RemoveAll() { _AfxCollImpl::RemoveAll(*this, 0); } \
    M::CAssoc* M::NewAssoc() { return _AfxCollImpl::NewAssoc(*this); } \
    void M::FreeAssoc(CAssoc* pAssoc) { _AfxCollImpl::FreeAssoc(*this, pAssoc); } \
    M::CAssoc* M::GetAssocAt(ARG_KEY key, UINT& nHash) const \
        { return _AfxCollImpl::GetAssocAt(*this, key, nHash); } \
    BOOL M::Lookup(ARG_KEY key, VALUE& rValue) const \
        { return _AfxCollImpl::Lookup(*this, key, rValue); } \
    VALUE& M::operator[](ARG_KEY key) { return _AfxCollImpl::Index(*this, key); } \
    BOOL M::RemoveKey(ARG_KEY key) { return _AfxCollImpl::RemoveKey(*this, key); } \
    void M::GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const \
        { _AfxCollImpl::GetNextAssoc(*this, rNextPosition, rKey, rValue); }

// The framework's string hash: h = h * 33 + c over the (signed) characters.
#define IMPLEMENT_STRING_HASH(M) \
    UINT M::HashKey(LPCTSTR key) const \
    { \
        UINT nHash = 0; \
        while (*key) \
            nHash = (nHash << 5) + nHash + *key++; \
        return nHash; \
    } \
    BOOL M::LookupKey(LPCTSTR key, LPCTSTR& rKey) const \
        { return _AfxCollImpl::LookupKey(*this, key, rKey); }

// String maps take LPCTSTR keys but store them as CString, so the caller's buffer need not outlive
// the call. For "AB" the hash is 65 * 33 + 66 = 2211, which falls in bucket 1 of the default 17.
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_MAP(CMapStringToString, LPCTSTR, CString, CString)
IMPLEMENT_STRING_HASH(CMapStringToString)

IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_MAP(CMapStringToPtr, LPCTSTR, CString, void*)
IMPLEMENT_STRING_HASH(CMapStringToPtr)

IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_MAP(CMapStringToOb, LPCTSTR, CString, CObject*)
IMPLEMENT_STRING_HASH(CMapStringToOb)

IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_MAP(CMapPtrToPtr, void*, void*, void*)

IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_MAP(CMapWordToPtr, WORD, WORD, void*)

// ---------------------------------------------------------------------------
// Typed arrays

namespace {

// Loads into a fresh array and hands it over only when the whole count
// arrived, so damaged data throws and leaves the target untouched.  The
// count is trusted for nothing: elements are added as they are read.
template <class A, class T>
void LoadArray(CArchive& ar, A& target)
{
    DWORD nCount = ar.ReadCount();
    // Limits the count to what fits in 0x7FFFFFFF bytes, which also keeps it within the int range
    // used for array sizes. For a 4-byte DWORD that is 536870911 elements.
    if (nCount > 0x7FFFFFFF / sizeof(T))
        AfxThrowArchiveException(CArchiveException::badIndex);
    A loaded;
    for (DWORD i = 0; i < nCount; i++)
    {
        T value;
        ar >> value;
        loaded.Add(value);
    }
    // Loading replaces the previous contents rather than adding to them.
    target.RemoveAll();
    target.Append(loaded);
}

// T cannot be deduced from the arguments, so callers name the element type, and it selects the
// archive operators used in both directions.
template <class A, class T>
void SerializeArray(CArchive& ar, A& array)
{
    if (ar.IsLoading())
    {
        LoadArray<A, T>(ar, array);
        return;
    }
    // The count goes first because LoadArray reads it before the elements; the two functions must
    // keep the same order.
    ar.WriteCount((DWORD)array.GetSize());
    for (int i = 0; i < array.GetSize(); i++)
        ar << array.GetData()[i];
}

} // namespace

IMPLEMENT_SERIAL(CStringArray, CObject, 0)
CStringArray::~CStringArray() {}
void CStringArray::Serialize(CArchive& ar) { SerializeArray<CStringArray, CString>(ar, *this); }

IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
CDWordArray::~CDWordArray() {}
void CDWordArray::Serialize(CArchive& ar) { SerializeArray<CDWordArray, DWORD>(ar, *this); }

// Unlike the two arrays above, this class is declared dynamic only and gets no Serialize override
// here.
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
CUIntArray::~CUIntArray() {}
