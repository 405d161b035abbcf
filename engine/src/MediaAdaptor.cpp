// The media adaptor base and the keeper of unknown content.
#include "Engine.h"
#include "PhaseWalk.h"

#include <QuireXML.h>

// An adaptor saves itself as an XML element and then its content. The unknown kind keeps a copy of
// an element that could not be built, stands in the tree through a leaf linked to it both ways,
// and writes the copy back on saving.
IMPLEMENT_SERIAL(CMediaAdaptor, CBehavior, 1)
IMPLEMENT_SERIAL(CMediaAdaptorUnknown, CMediaAdaptor, 1)

CMediaAdaptor::CMediaAdaptor()
    : m_dwWord(0)
{
}

CMediaAdaptor::~CMediaAdaptor()
{
}

void CMediaAdaptor::Save(CQuireXMLNode* pParent)
{
    CQuireXMLNode* pElement =
        new CQuireXMLNode("MEDIAADAPTOR", GetRuntimeClass()->m_lpszClassName, pParent);
    SaveStruct(pElement);
    SaveOptions(pElement);
    Save();
}

CMediaAdaptorUnknown::CMediaAdaptorUnknown()
    : m_pElement(NULL), m_pLeaf(NULL)
{
}

CMediaAdaptorUnknown::~CMediaAdaptorUnknown()
{
    delete m_pElement;
    // A leaf that no owning node holds (one put under the root, which owns
    // no children) is this adaptor's.
    CIDEGLeafUnknown* pLeaf = m_pLeaf;
    if (pLeaf != NULL)
    {
        UnlinkNode(pLeaf);
        m_pLeaf = NULL;
        CIDEGINode* pParent = pLeaf->GetParent();
        if (pParent == NULL || KindOf<CIDEGINodeRoot>(pParent) != NULL)
            delete pLeaf;
    }
}

// A repeated call replaces the element and makes a new leaf; the former leaf is merely unlinked
// and stays with its parent.
UINT CMediaAdaptorUnknown::Restore(CQuireXMLNode* pElement, CIDEGINode* pNode)
{
    delete m_pElement;
    m_pElement = NULL;
    if (pElement != NULL)
    {
        m_pElement = new CQuireXMLNode();
        m_pElement->Copy(*pElement);
    }
    if (m_pLeaf != NULL)
        UnlinkNode(m_pLeaf);
    m_pLeaf = new CIDEGLeafUnknown();
    m_pLeaf->SetAdaptor(this);
    LinkNode(m_pLeaf);
    if (pNode != NULL)
        pNode->AddChild(m_pLeaf);
    return 0;
}

// Another copy is handed out, so m_pElement remains for the next save.
void CMediaAdaptorUnknown::Save(CQuireXMLNode* pParent)
{
    if (m_pElement == NULL || pParent == NULL)
        return;
    CQuireXMLNode* pCopy = new CQuireXMLNode();
    pCopy->Copy(*m_pElement);
    pParent->AddChild(pCopy);
}

void CMediaAdaptorUnknown::ForgetNode(CIDEG* pNode)
{
    if ((CIDEG*)m_pLeaf == pNode)
        m_pLeaf = NULL;
}
