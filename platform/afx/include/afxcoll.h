// Non-template collections: pointer/object/string lists and the classic
// hash maps.  Lists never own their elements; maps own their CString keys
// and values but never the objects their pointers name.
#ifndef QUIRE_AFXCOLL_H
#define QUIRE_AFXCOLL_H

#include "afx.h"

// A chain of memory blocks; collections carve their nodes out of them and
// free the whole chain at once.
struct AFX_CORE_API CPlex
{
    CPlex* pNext;
    DWORD dwReserved;   // keeps the data behind the header 8-byte aligned

    void* data() { return this + 1; }
    // Allocates nMax elements of cbElement bytes and links the block at the
    // head of the chain; throws CMemoryException* when there is no memory.
    static CPlex* PASCAL Create(CPlex*& pHead, UINT nMax, UINT cbElement);
    void FreeDataChain();   // frees this block and all after it
};

struct _AfxCollImpl;   // shared algorithms (framework internal)

// ---------------------------------------------------------------------------
// Lists

class AFX_CORE_API CPtrList : public CObject
{
    DECLARE_DYNAMIC(CPtrList)
    friend struct _AfxCollImpl;
protected:
    struct CNode { CNode* pNext; CNode* pPrev; void* data; };
public:
    typedef void* BASE_TYPE;
    typedef void* BASE_ARG_TYPE;
    explicit CPtrList(int nBlockSize = 10);
    virtual ~CPtrList();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    void*& GetHead() { return m_pNodeHead->data; }
    void* GetHead() const { return m_pNodeHead->data; }
    void*& GetTail() { return m_pNodeTail->data; }
    void* GetTail() const { return m_pNodeTail->data; }

    void* RemoveHead();
    void* RemoveTail();
    POSITION AddHead(void* newElement);
    POSITION AddTail(void* newElement);
    void AddHead(CPtrList* pNewList);
    void AddTail(CPtrList* pNewList);
    void RemoveAll();

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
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
    POSITION Find(void* searchValue, POSITION startAfter = NULL) const;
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
    struct CNode { CNode* pNext; CNode* pPrev; CString data; };
public:
    typedef CString BASE_TYPE;
    typedef LPCTSTR BASE_ARG_TYPE;
    explicit CStringList(int nBlockSize = 10);
    virtual ~CStringList();

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    CString& GetHead() { return m_pNodeHead->data; }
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

    BOOL Lookup(LPCTSTR key, CString& rValue) const;
    BOOL LookupKey(LPCTSTR key, LPCTSTR& rKey) const;
    CString& operator[](LPCTSTR key);
    void SetAt(LPCTSTR key, LPCTSTR newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll();

    POSITION GetStartPosition() const
        { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, CString& rKey, CString& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
    UINT HashKey(LPCTSTR key) const;   // h = h*33 + c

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
    UINT HashKey(WORD key) const { return (UINT)key >> 4; }

protected:
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc*);
    CAssoc* GetAssocAt(WORD, UINT&) const;
};

#endif // QUIRE_AFXCOLL_H
