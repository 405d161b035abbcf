// Media adaptors: behaviours between stored content and the tree.  The
// base writes the MEDIAADAPTOR element; CMediaAdaptorUnknown keeps an
// element nothing else understands and writes it back unchanged, with a
// CIDEGLeafUnknown at its place in the tree.
#pragma once

#include "Behavior.h"

class CIDEGLeafUnknown;

class CLASSLIB_API CMediaAdaptor : public CBehavior
{
    DECLARE_SERIAL(CMediaAdaptor)

public:
    CMediaAdaptor();
    virtual ~CMediaAdaptor();

    // MEDIAADAPTOR with the class name, the SaveStruct children, OPTIONS,
    // then Save().
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;

protected:
    DWORD m_dwWord;
};

class CLASSLIB_API CMediaAdaptorUnknown : public CMediaAdaptor
{
    DECLARE_SERIAL(CMediaAdaptorUnknown)

public:
    CMediaAdaptorUnknown();
    virtual ~CMediaAdaptorUnknown();

    CQuireXMLNode* GetElement() const { return m_pElement; }
    CIDEGLeafUnknown* GetLeaf() const { return m_pLeaf; }

    // Keeps a deep copy of the element and puts its leaf into pNode.
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pNode);
    using CBehavior::Restore;
    // A deep copy of the kept element goes back under pParent.
    virtual void Save(CQuireXMLNode* pParent);
    using CBehavior::Save;
    virtual void ForgetNode(CIDEG* pNode);

protected:
    CQuireXMLNode* m_pElement;   // owned
    CIDEGLeafUnknown* m_pLeaf;   // owned by the tree; linked
};
