// The framework's collections: the CArray template and the string and
// number arrays built on it, pointer/object/string lists and the classic
// hash maps.  Lists never own their elements; maps own their CString keys
// and values but never the objects their pointers name.
#ifndef QUIRE_AFXCOLL_H
#define QUIRE_AFXCOLL_H

#include "afx.h"
#include <new>
#include <utility>

// A chain of memory blocks; collections carve their nodes out of them and
// free the whole chain at once.
struct AFX_CORE_API CPlex
{
    // Newer blocks come first, since Create links at the head; a collection keeps just the head
    // pointer and reaches the older blocks from here.
    CPlex* pNext;
    DWORD dwReserved;   // keeps the data behind the header 8-byte aligned

    // First byte past the header. With 4-byte pointers the header takes 4 + 4 = 8 bytes; with
    // 8-byte pointers it takes 8 + 4, rounded up to 16. The data offset is a multiple of 8 either
    // way.
    void* data() { return this + 1; }
    // Allocates nMax elements of cbElement bytes and links the block at the
    // head of the chain; throws CMemoryException* when there is no memory.
    static CPlex* PASCAL Create(CPlex*& pHead, UINT nMax, UINT cbElement);
    // A block knows nothing of its element type, as Create is given just a size in bytes. A
    // collection whose nodes hold a CString must therefore destroy them before it frees the chain.
    void FreeDataChain();   // frees this block and all after it
};

// A friend of the lists and maps below, so that one set of algorithms can reach their protected
// nodes, counts and block chains.
struct _AfxCollImpl;   // shared algorithms (framework internal)

// ---------------------------------------------------------------------------
// Element helpers

template<class TYPE>
inline void AFXAPI ConstructElements(TYPE* pElements, int nCount)
{
    // Zeroed first, so that plain types start out as 0 like the classic code.
    memset((void*)pElements, 0, (size_t)nCount * sizeof(TYPE));
    // The caller passes raw bytes, so a class type needs its constructor run in place before
    // anything may assign to the element.
    for (; nCount--; pElements++)
        ::new ((void*)pElements) TYPE;
}

// Ends the elements' lifetime but keeps their memory, which CArray frees or reuses separately.
template<class TYPE>
inline void AFXAPI DestructElements(TYPE* pElements, int nCount)
{
    for (; nCount--; pElements++)
        pElements->~TYPE();
}

// Assigns rather than constructs, so the destination must already hold live elements; Append and
// Copy call SetSize first for that reason.
template<class TYPE>
inline void AFXAPI CopyElements(TYPE* pDest, const TYPE* pSrc, int nCount)
{
    while (nCount--)
        *pDest++ = *pSrc++;
}

// ---------------------------------------------------------------------------
// CArray

template<class TYPE, class ARG_TYPE>
class CArray : public CObject
{
public:
    // Allocates nothing; m_pData stays NULL until a SetSize above 0.
    CArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
    virtual ~CArray() { SetSize(0); }

    int GetSize() const { return m_nSize; }
    // -1 for an empty array, so a loop that runs up to and including it does nothing.
    int GetUpperBound() const { return m_nSize - 1; }
    void SetSize(int nNewSize, int nGrowBy = -1);

    void FreeExtra();
    void RemoveAll() { SetSize(0); }

    // Nothing checks nIndex here, in SetAt, ElementAt or operator[]: it must lie between 0 and
    // GetUpperBound().
    TYPE GetAt(int nIndex) const { return m_pData[nIndex]; }
    void SetAt(int nIndex, ARG_TYPE newElement) { m_pData[nIndex] = newElement; }
    // The reference, like a pointer from GetData, dies when the block is replaced, so it must not
    // be held across a call that may grow the array or across FreeExtra.
    TYPE& ElementAt(int nIndex) { return m_pData[nIndex]; }
    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    void SetAtGrow(int nIndex, ARG_TYPE newElement);
    int Add(ARG_TYPE newElement)
        { int nIndex = m_nSize; SetAtGrow(nIndex, newElement); return nIndex; }
    int Append(const CArray& src);
    void Copy(const CArray& src);

    TYPE operator[](int nIndex) const { return m_pData[nIndex]; }
    TYPE& operator[](int nIndex) { return m_pData[nIndex]; }

    void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1);
    void RemoveAt(int nIndex, int nCount = 1);
    void InsertAt(int nStartIndex, CArray* pNewArray);

protected:
    // Raw BYTE memory for m_nMaxSize elements, of which just the first m_nSize are constructed.
    // Every method has to keep that split, because destructors run over exactly m_nSize elements.
    TYPE* m_pData;
    int m_nSize;
    int m_nMaxSize;
    // Elements to add when the block must grow; 0 lets SetSize choose a step from the current
    // size.
    int m_nGrowBy;
};

// Handles four cases: release, first allocation, a change within the block, and a move to a larger
// block. Growing adds default elements. Shrinking destroys the tail and keeps the capacity, except
// that size 0 frees the block. A negative size counts as 0.
template<class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(int nNewSize, int nGrowBy)
{
    // -1 keeps the present step, so a plain SetSize(n) does not undo one chosen earlier.
    if (nGrowBy != -1)
        m_nGrowBy = nGrowBy;
    if (nNewSize < 0)
        nNewSize = 0;

    if (nNewSize == 0)
    {
        // The block can exist while m_nSize is 0, after RemoveAt took out the last element, so the
        // test is on the pointer and not on the size.
        if (m_pData != NULL)
        {
            // Destructors must be called by hand, because deleting the block as BYTE runs none.
            DestructElements<TYPE>(m_pData, m_nSize);
            delete[] (BYTE*)m_pData;
            m_pData = NULL;
        }
        m_nSize = m_nMaxSize = 0;
    }
    else if (m_pData == NULL)
    {
        // Dividing the limit avoids an overflow in the multiplication below: for 8-byte elements
        // the largest count is 0x7FFFFFFF / 8 = 268435455.
        if ((size_t)nNewSize > (size_t)0x7FFFFFFF / sizeof(TYPE))
            AfxThrowMemoryException();
        m_pData = (TYPE*) new BYTE[(size_t)nNewSize * sizeof(TYPE)];
        ConstructElements<TYPE>(m_pData, nNewSize);
        m_nSize = m_nMaxSize = nNewSize;
    }
    else if (nNewSize <= m_nMaxSize)
    {
        // Spare slots hold no objects, so growing constructs them and shrinking destroys them. No
        // element moves, and pointers to the remaining ones stay valid.
        if (nNewSize > m_nSize)
            ConstructElements<TYPE>(&m_pData[m_nSize], nNewSize - m_nSize);
        else if (m_nSize > nNewSize)
            DestructElements<TYPE>(&m_pData[nNewSize], m_nSize - nNewSize);
        m_nSize = nNewSize;
    }
    else
    {
        int nGrow = m_nGrowBy;
        if (nGrow == 0)
        {
            // grow by an eighth, at least 4 and at most 1024 elements
            nGrow = m_nSize / 8;
            nGrow = (nGrow < 4) ? 4 : ((nGrow > 1024) ? 1024 : nGrow);
        }
        // The step counts from the old capacity, and a larger request wins. With 20 elements in a
        // block for 20 and no step set, 20 / 8 = 2 is raised to 4: asking for 21 allocates 24,
        // asking for 30 allocates 30.
        int nNewMax = (nNewSize < m_nMaxSize + nGrow) ? m_nMaxSize + nGrow : nNewSize;
        if (nNewMax < nNewSize || (size_t)nNewMax > (size_t)0x7FFFFFFF / sizeof(TYPE))
            AfxThrowMemoryException();
        // Allocated before any element moves, so an exception here leaves contents and size as
        // they were.
        TYPE* pNewData = (TYPE*) new BYTE[(size_t)nNewMax * sizeof(TYPE)];
        for (int i = 0; i < m_nSize; i++)
        {
            ::new ((void*)&pNewData[i]) TYPE(std::move(m_pData[i]));
            // The moved-from object still needs its destructor, which the delete of the old block
            // will not run.
            m_pData[i].~TYPE();
        }
        // Constructs just the elements the caller asked for; the capacity beyond nNewSize stays
        // raw.
        ConstructElements<TYPE>(&pNewData[m_nSize], nNewSize - m_nSize);
        delete[] (BYTE*)m_pData;
        m_pData = pNewData;
        m_nSize = nNewSize;
        m_nMaxSize = nNewMax;
    }
}

template<class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra()
{
    // Also covers an array that never allocated, where both are 0.
    if (m_nSize == m_nMaxSize)
        return;
    // Stays NULL when no element is left, so that SetSize takes its first-allocation path next
    // time.
    TYPE* pNewData = NULL;
    if (m_nSize != 0)
    {
        pNewData = (TYPE*) new BYTE[(size_t)m_nSize * sizeof(TYPE)];
        for (int i = 0; i < m_nSize; i++)
        {
            ::new ((void*)&pNewData[i]) TYPE(std::move(m_pData[i]));
            m_pData[i].~TYPE();
        }
    }
    delete[] (BYTE*)m_pData;
    m_pData = pNewData;
    m_nMaxSize = m_nSize;
}

// A negative index is ignored. An index past the end grows the array to nIndex + 1: setting index
// 5 in an array of 3 also creates default elements 3 and 4. Add is this call with the index equal
// to the size.
template<class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(int nIndex, ARG_TYPE newElement)
{
    if (nIndex < 0)
        return;
    if (nIndex >= m_nSize)
    {
        TYPE copy(newElement);   // newElement may live in this array
        SetSize(nIndex + 1);
        m_pData[nIndex] = std::move(copy);
        return;
    }
    m_pData[nIndex] = newElement;
}

// Returns the index where the appended elements begin, which is the old size. Appending an array
// to itself changes nothing.
template<class TYPE, class ARG_TYPE>
int CArray<TYPE, ARG_TYPE>::Append(const CArray& src)
{
    int nOldSize = m_nSize;
    if (this == &src)
        return nOldSize;
    SetSize(m_nSize + src.m_nSize);
    CopyElements<TYPE>(m_pData + nOldSize, src.m_pData, src.m_nSize);
    return nOldSize;
}

// Resizes first and then assigns over the elements, so the block is reused when it is large
// enough. An empty source frees it.
template<class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src)
{
    if (this == &src)
        return;
    SetSize(src.m_nSize);
    CopyElements<TYPE>(m_pData, src.m_pData, src.m_nSize);
}

// The value is copied before SetSize, since newElement may refer to an element that is about to
// move. An index past the end leaves a gap of default elements: size 3, index 5 and count 2 give
// size 7, with 3 and 4 as the gap.
template<class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int nIndex, ARG_TYPE newElement, int nCount)
{
    if (nIndex < 0 || nCount <= 0)
        return;
    TYPE copy(newElement);
    int nOldSize = m_nSize;
    if (nIndex >= nOldSize)
        SetSize(nIndex + nCount);
    else
    {
        SetSize(nOldSize + nCount);
        // Runs from the back so that no element is overwritten before it has moved. For 2 new
        // elements at index 1 of 5, 4 goes to 6, 3 to 5, 2 to 4 and 1 to 3, which leaves slots 1
        // and 2 for the copies.
        for (int i = nOldSize - 1; i >= nIndex; i--)
            m_pData[i + nCount] = std::move(m_pData[i]);
    }
    while (nCount--)
        m_pData[nIndex++] = copy;
}

// Ignores a position outside the array and cuts the count to what is there: 10 from index 3 of 5
// removes 2. The capacity stays until FreeExtra or SetSize(0) gives it back.
template<class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(int nIndex, int nCount)
{
    if (nIndex < 0 || nCount <= 0 || nIndex >= m_nSize)
        return;
    if (nCount > m_nSize - nIndex)
        nCount = m_nSize - nIndex;
    // Closes the gap from the front. Removing 2 at index 1 of 5 moves 3 to 1 and 4 to 2; the
    // emptied slots 3 and 4 are then destroyed, not the slots that were removed.
    for (int i = nIndex + nCount; i < m_nSize; i++)
        m_pData[i - nCount] = std::move(m_pData[i]);
    DestructElements<TYPE>(&m_pData[m_nSize - nCount], nCount);
    m_nSize -= nCount;
}

template<class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int nStartIndex, CArray* pNewArray)
{
    if (pNewArray == NULL || pNewArray->GetSize() == 0 || nStartIndex < 0)
        return;
    CArray copy;
    copy.Copy(*pNewArray);   // pNewArray may be this array
    // Opens the whole gap in one step by repeating the first element, so the tail moves once; the
    // loop then writes the real values over the repeats.
    InsertAt(nStartIndex, copy.GetAt(0), copy.GetSize());
    for (int i = 0; i < copy.GetSize(); i++)
        SetAt(nStartIndex + i, copy.GetAt(i));
}

// The framework's typed arrays.  Stored as a count (CArchive::WriteCount)
// and then the elements; a load that fails leaves the array as it was.
class AFX_CORE_API CStringArray : public CArray<CString, const CString&>
{
    DECLARE_SERIAL(CStringArray)
public:
    typedef CString BASE_TYPE;
    typedef LPCTSTR BASE_ARG_TYPE;
    CStringArray() {}
    virtual ~CStringArray();
    using CArray<CString, const CString&>::Add;
    using CArray<CString, const CString&>::SetAt;
    using CArray<CString, const CString&>::SetAtGrow;
    using CArray<CString, const CString&>::InsertAt;
    // The explicit CString selects the base class overload; passing the LPCTSTR on would call this
    // method again without end.
    int Add(LPCTSTR newElement) { return Add(CString(newElement)); }
    // Assigns to an existing element, so the index must already be in the array; SetAtGrow is the
    // form that extends it.
    void SetAt(int nIndex, LPCTSTR newElement) { m_pData[nIndex] = newElement; }
    void SetAtGrow(int nIndex, LPCTSTR newElement) { SetAtGrow(nIndex, CString(newElement)); }
    void InsertAt(int nIndex, LPCTSTR newElement, int nCount = 1)
        { InsertAt(nIndex, CString(newElement), nCount); }
    virtual void Serialize(CArchive& ar);
};

class AFX_CORE_API CDWordArray : public CArray<DWORD, DWORD>
{
    DECLARE_SERIAL(CDWordArray)
public:
    typedef DWORD BASE_TYPE;
    typedef DWORD BASE_ARG_TYPE;
    CDWordArray() {}
    virtual ~CDWordArray();
    virtual void Serialize(CArchive& ar);
};

// Not serializable, as in the framework.
class AFX_CORE_API CUIntArray : public CArray<UINT, UINT>
{
    DECLARE_DYNAMIC(CUIntArray)
public:
    typedef UINT BASE_TYPE;
    typedef UINT BASE_ARG_TYPE;
    CUIntArray() {}
    virtual ~CUIntArray();
};

// ---------------------------------------------------------------------------
// Lists

class AFX_CORE_API CPtrList : public CObject
{
    DECLARE_DYNAMIC(CPtrList)
    friend struct _AfxCollImpl;
protected:
    // A POSITION is a pointer to such a node. It stays valid while other elements come and go, and
    // is dead once its own element is removed.
    struct CNode { CNode* pNext; CNode* pPrev; void* data; };
public:
    typedef void* BASE_TYPE;
    typedef void* BASE_ARG_TYPE;
    // nBlockSize is the number of nodes per CPlex block: with 10, a list that grows to 11 elements
    // needs a second block.
    explicit CPtrList(int nBlockSize = 10);
    virtual ~CPtrList();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty, because the head pointer is followed unchecked; the same holds
    // for GetTail. The non-const forms return a reference, so the stored pointer can be replaced
    // in place.
    void*& GetHead() { return m_pNodeHead->data; }
    void* GetHead() const { return m_pNodeHead->data; }
    void*& GetTail() { return m_pNodeTail->data; }
    void* GetTail() const { return m_pNodeTail->data; }

    // Only the node goes; whatever the returned pointer names is still the caller's to free.
    void* RemoveHead();
    void* RemoveTail();
    POSITION AddHead(void* newElement);
    POSITION AddTail(void* newElement);
    void AddHead(CPtrList* pNewList);
    void AddTail(CPtrList* pNewList);
    void RemoveAll();

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
    // Steps rPosition on before returning, so it is NULL after the last element and must not be
    // NULL on entry. To remove the element just returned, save the position before the call, as
    // rPosition already names the next one.
    void*& GetNext(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    void* GetNext(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    void*& GetPrev(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    void* GetPrev(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    void*& GetAt(POSITION position) { return ((CNode*)position)->data; }
    void* GetAt(POSITION position) const { return ((CNode*)position)->data; }
    void SetAt(POSITION pos, void* newElement) { ((CNode*)pos)->data = newElement; }
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, void* newElement);
    POSITION InsertAfter(POSITION position, void* newElement);
    // The search begins after startAfter, so passing the last result back finds further equal
    // elements; NULL begins at the head.
    POSITION Find(void* searchValue, POSITION startAfter = NULL) const;
    // Nodes carry no index, so this has to walk the links; use GetNext to visit a whole list.
    POSITION FindIndex(int nIndex) const;

protected:
    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    int m_nCount;
    // A single node cannot go back to the heap, being part of a CPlex block, so unused ones are
    // kept here for NewNode.
    CNode* m_pNodeFree;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CNode* NewNode(CNode* pPrev, CNode* pNext);
    void FreeNode(CNode* pNode);
};

// Laid out like CPtrList, but with CObject pointers, which is what makes the elements
// serializable. RemoveAll drops the nodes and leaves the objects alive, so an owner must walk the
// list and delete them first.
class AFX_CORE_API CObList : public CObject
{
    DECLARE_SERIAL(CObList)
    friend struct _AfxCollImpl;
protected:
    struct CNode { CNode* pNext; CNode* pPrev; CObject* data; };
public:
    typedef CObject* BASE_TYPE;
    typedef CObject* BASE_ARG_TYPE;
    explicit CObList(int nBlockSize = 10);
    virtual ~CObList();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    CObject*& GetHead() { return m_pNodeHead->data; }
    CObject* GetHead() const { return m_pNodeHead->data; }
    CObject*& GetTail() { return m_pNodeTail->data; }
    CObject* GetTail() const { return m_pNodeTail->data; }

    CObject* RemoveHead();
    CObject* RemoveTail();
    POSITION AddHead(CObject* newElement);
    POSITION AddTail(CObject* newElement);
    void AddHead(CObList* pNewList);
    void AddTail(CObList* pNewList);
    void RemoveAll();
    virtual void Serialize(CArchive& ar);   // count, then the objects

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
    CObject*& GetNext(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    CObject* GetNext(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    CObject*& GetPrev(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    CObject* GetPrev(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    CObject*& GetAt(POSITION position) { return ((CNode*)position)->data; }
    CObject* GetAt(POSITION position) const { return ((CNode*)position)->data; }
    void SetAt(POSITION pos, CObject* newElement) { ((CNode*)pos)->data = newElement; }
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, CObject* newElement);
    POSITION InsertAfter(POSITION position, CObject* newElement);
    POSITION Find(CObject* searchValue, POSITION startAfter = NULL) const;
    POSITION FindIndex(int nIndex) const;

protected:
    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    int m_nCount;
    CNode* m_pNodeFree;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CNode* NewNode(CNode* pPrev, CNode* pNext);
    void FreeNode(CNode* pNode);
};

class AFX_CORE_API CStringList : public CObject
{
    DECLARE_SERIAL(CStringList)
    friend struct _AfxCollImpl;
protected:
    // Holds a real CString, so unlike the nodes of the pointer lists this one must be constructed
    // and destroyed, not just linked and unlinked.
    struct CNode { CNode* pNext; CNode* pPrev; CString data; };
public:
    typedef CString BASE_TYPE;
    typedef LPCTSTR BASE_ARG_TYPE;
    explicit CStringList(int nBlockSize = 10);
    virtual ~CStringList();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    CString& GetHead() { return m_pNodeHead->data; }
    // The const accessors return a copy, so changing the result does not touch the list.
    CString GetHead() const { return m_pNodeHead->data; }
    CString& GetTail() { return m_pNodeTail->data; }
    CString GetTail() const { return m_pNodeTail->data; }

    CString RemoveHead();
    CString RemoveTail();
    POSITION AddHead(LPCTSTR newElement);
    POSITION AddTail(LPCTSTR newElement);
    POSITION AddHead(const CString& newElement);
    POSITION AddTail(const CString& newElement);
    void AddHead(CStringList* pNewList);
    void AddTail(CStringList* pNewList);
    void RemoveAll();

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
    CString& GetNext(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    CString GetNext(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pNext; return p->data; }
    CString& GetPrev(POSITION& rPosition)
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    CString GetPrev(POSITION& rPosition) const
        { CNode* p = (CNode*)rPosition; rPosition = (POSITION)p->pPrev; return p->data; }
    CString& GetAt(POSITION position) { return ((CNode*)position)->data; }
    CString GetAt(POSITION position) const { return ((CNode*)position)->data; }
    void SetAt(POSITION pos, LPCTSTR newElement) { ((CNode*)pos)->data = newElement; }
    void SetAt(POSITION pos, const CString& newElement) { ((CNode*)pos)->data = newElement; }
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, LPCTSTR newElement);
    POSITION InsertAfter(POSITION position, LPCTSTR newElement);
    POSITION Find(LPCTSTR searchValue, POSITION startAfter = NULL) const;
    POSITION FindIndex(int nIndex) const;

protected:
    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    int m_nCount;
    CNode* m_pNodeFree;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CNode* NewNode(CNode* pPrev, CNode* pNext);
    void FreeNode(CNode* pNode);
};

// ---------------------------------------------------------------------------
// Hash maps.  17 buckets unless InitHashTable says otherwise; the table is
// allocated on the first insertion and freed when the map becomes empty;
// associations come in blocks of nBlockSize; a new association goes to the
// head of its bucket's chain; iteration runs by ascending bucket, then along
// the chain.

class AFX_CORE_API CMapStringToString : public CObject
{
    DECLARE_SERIAL(CMapStringToString)
    friend struct _AfxCollImpl;
protected:
    // nHashValue is kept so that an iteration can tell which bucket it is in without hashing the
    // key again.
    struct CAssoc { CAssoc* pNext; UINT nHashValue; CString key; CString value; };
public:
    typedef CString BASE_KEY;
    typedef LPCTSTR BASE_ARG_KEY;
    typedef CString BASE_VALUE;
    typedef LPCTSTR BASE_ARG_VALUE;
    explicit CMapStringToString(int nBlockSize = 10);
    virtual ~CMapStringToString();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // A const search that reports a missing key through its result; unlike operator[], it adds
    // nothing.
    BOOL Lookup(LPCTSTR key, CString& rValue) const;
    // rKey is set to the key text held inside the map, so it is valid only while that association
    // exists.
    BOOL LookupKey(LPCTSTR key, LPCTSTR& rKey) const;
    // Adds the key when it is missing and returns a reference to its value, which is what lets
    // SetAt both insert and replace. Use Lookup just to test for a key.
    CString& operator[](LPCTSTR key);
    void SetAt(LPCTSTR key, LPCTSTR newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll();

    // Returns a marker and not the address of an association, so the search for the first used
    // bucket is left to GetNextAssoc. NULL for an empty map keeps the usual loop from starting.
    POSITION GetStartPosition() const
        { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
    // Delivers one association and moves the position on; it becomes NULL with the last one. The
    // order follows the hash values, not the order of insertion.
    void GetNextAssoc(POSITION& rNextPosition, CString& rKey, CString& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Call it while the map is empty, since existing associations are chained by the old table
    // size. FALSE for bAllocNow records the size and leaves the allocation to the first insertion.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
    UINT HashKey(LPCTSTR key) const;   // h = h*33 + c

protected:
    // Array of m_nHashTableSize chain heads. It can be NULL while the map is empty, so a search
    // must allow for that.
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc*);
    // Passes the hash back through the UINT reference, so an insertion after a failed search need
    // not compute it again.
    CAssoc* GetAssocAt(LPCTSTR, UINT&) const;
};

// Same scheme as CMapStringToString, but the values are bare pointers: removing a key or emptying
// the map forgets them without freeing what they name.
class AFX_CORE_API CMapStringToPtr : public CObject
{
    DECLARE_DYNAMIC(CMapStringToPtr)
    friend struct _AfxCollImpl;
protected:
    struct CAssoc { CAssoc* pNext; UINT nHashValue; CString key; void* value; };
public:
    typedef CString BASE_KEY;
    typedef LPCTSTR BASE_ARG_KEY;
    typedef void* BASE_VALUE;
    typedef void* BASE_ARG_VALUE;
    explicit CMapStringToPtr(int nBlockSize = 10);
    virtual ~CMapStringToPtr();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(LPCTSTR key, void*& rValue) const;
    BOOL LookupKey(LPCTSTR key, LPCTSTR& rKey) const;
    // The reference points into the association, so it must not be used after the key is removed.
    void*& operator[](LPCTSTR key);
    void SetAt(LPCTSTR key, void* newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll();

    POSITION GetStartPosition() const
        { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, CString& rKey, void*& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
    UINT HashKey(LPCTSTR key) const;

protected:
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc*);
    CAssoc* GetAssocAt(LPCTSTR, UINT&) const;
};

// The map does not delete its objects. Before RemoveAll, or before SetAt replaces a value, the
// owner has to deal with the old object.
class AFX_CORE_API CMapStringToOb : public CObject
{
    DECLARE_SERIAL(CMapStringToOb)
    friend struct _AfxCollImpl;
protected:
    struct CAssoc { CAssoc* pNext; UINT nHashValue; CString key; CObject* value; };
public:
    typedef CString BASE_KEY;
    typedef LPCTSTR BASE_ARG_KEY;
    typedef CObject* BASE_VALUE;
    typedef CObject* BASE_ARG_VALUE;
    explicit CMapStringToOb(int nBlockSize = 10);
    virtual ~CMapStringToOb();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(LPCTSTR key, CObject*& rValue) const;
    BOOL LookupKey(LPCTSTR key, LPCTSTR& rKey) const;
    CObject*& operator[](LPCTSTR key);
    void SetAt(LPCTSTR key, CObject* newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll();

    POSITION GetStartPosition() const
        { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, CString& rKey, CObject*& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
    UINT HashKey(LPCTSTR key) const;

protected:
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc*);
    CAssoc* GetAssocAt(LPCTSTR, UINT&) const;
};

// Keys are compared as addresses, not by what they point to, so a key need not be dereferenceable,
// and two equal objects at different addresses are different keys.
class AFX_CORE_API CMapPtrToPtr : public CObject
{
    DECLARE_DYNAMIC(CMapPtrToPtr)
    friend struct _AfxCollImpl;
protected:
    struct CAssoc { CAssoc* pNext; UINT nHashValue; void* key; void* value; };
public:
    typedef void* BASE_KEY;
    typedef void* BASE_ARG_KEY;
    typedef void* BASE_VALUE;
    typedef void* BASE_ARG_VALUE;
    explicit CMapPtrToPtr(int nBlockSize = 10);
    virtual ~CMapPtrToPtr();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(void* key, void*& rValue) const;
    void*& operator[](void* key);
    void SetAt(void* key, void* newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(void* key);
    void RemoveAll();

    POSITION GetStartPosition() const
        { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
    // The cast comes before the shift, so with 64-bit pointers just the low 32 bits count.
    // Dropping 4 bits removes those that alignment tends to make equal: 0x1230 gives 0x123. 0x1000
    // and 0x1008 share the hash 0x100 and are told apart by the stored key.
    UINT HashKey(void* key) const { return (UINT)(DWORD_PTR)key >> 4; }

protected:
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc*);
    CAssoc* GetAssocAt(void*, UINT&) const;
};

class AFX_CORE_API CMapWordToPtr : public CObject
{
    DECLARE_DYNAMIC(CMapWordToPtr)
    friend struct _AfxCollImpl;
protected:
    struct CAssoc { CAssoc* pNext; UINT nHashValue; WORD key; void* value; };
public:
    typedef WORD BASE_KEY;
    typedef WORD BASE_ARG_KEY;
    typedef void* BASE_VALUE;
    typedef void* BASE_ARG_VALUE;
    explicit CMapWordToPtr(int nBlockSize = 10);
    virtual ~CMapWordToPtr();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(WORD key, void*& rValue) const;
    void*& operator[](WORD key);
    void SetAt(WORD key, void* newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(WORD key);
    void RemoveAll();

    POSITION GetStartPosition() const
        { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, WORD& rKey, void*& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
    // Sixteen neighbouring keys share a hash: 32 to 47 all give 2 and land in one chain, where the
    // stored key decides. Dense key ranges thus make longer chains.
    UINT HashKey(WORD key) const { return (UINT)key >> 4; }

protected:
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
    // Associations given up by FreeAssoc wait here for reuse, as they are parts of the blocks in
    // m_pBlocks and cannot be freed singly.
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc*);
    CAssoc* GetAssocAt(WORD, UINT&) const;
};

#endif // QUIRE_AFXCOLL_H
