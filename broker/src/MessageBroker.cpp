/*
 * Keeps one map from global identifier to pair. A pair gets its local number as the global one if
 * that is free, otherwise the lowest free number of the reserved range. Registrations are counted,
 * and the last release frees the number for any pair.
 */
#include "MessageBroker.h"

CLocalID::CLocalID(UINT nLocalID, HINSTANCE hResource)
    : m_nLocalID(nLocalID), m_hResource(hResource), m_nRefCount(1)
{
}

CLocalID& CLocalID::operator=(const CLocalID& src)
{
    m_nLocalID = src.m_nLocalID;
    m_hResource = src.m_hResource;
    m_nRefCount = src.m_nRefCount;
    return *this;
}

IMPLEMENT_DYNCREATE(CMessageBroker, CObject)

CMap<UINT, UINT&, CLocalID*, CLocalID*&> CMessageBroker::m_IDMap(10);

// The outputs are set only when TRUE is returned. The map is keyed by global identifier, so a pair
// stored under another number can be found only by this walk.
BOOL PASCAL CMessageBroker::FindPair(UINT nLocalID, HINSTANCE hResource,
                                     UINT& nGlobalID, CLocalID*& pRecord)
{
    POSITION pos = m_IDMap.GetStartPosition();
    while (pos != NULL)
    {
        UINT nKey = 0;
        CLocalID* pID = NULL;
        m_IDMap.GetNextAssoc(pos, nKey, pID);
        if (pID->m_nLocalID == nLocalID && pID->m_hResource == hResource)
        {
            nGlobalID = nKey;
            pRecord = pID;
            return TRUE;
        }
    }
    return FALSE;
}

UINT PASCAL CMessageBroker::GetGlobalID(UINT nLocalID, HINSTANCE hResource)
{
    // The common case: the pair holds its own number.
    CLocalID* pID;
    if (m_IDMap.Lookup(nLocalID, pID) && pID->m_nLocalID == nLocalID
        && pID->m_hResource == hResource)
        return nLocalID;

    UINT nGlobalID;
    if (FindPair(nLocalID, hResource, nGlobalID, pID))
        return nGlobalID;
    return 0;
}

// Starts from the bottom each time, so a released number is reused before higher ones. A full
// range costs 24576 lookups.
UINT PASCAL CMessageBroker::GetUniqueID()
{
    for (UINT nID = FirstUniqueID; nID <= LastUniqueID; nID++)
    {
        CLocalID* pID = NULL;
        if (!m_IDMap.Lookup(nID, pID))
            return nID;
    }
    return 0;
}

UINT PASCAL CMessageBroker::RegisterCmdMsg(UINT nLocalID, HINSTANCE hResource)
{
    // 0 is the answer for "not registered", so it can never be a command's
    // identifier: each call would otherwise add another record for the pair.
    if (nLocalID == 0)
        return 0;

    UINT nGlobalID = GetGlobalID(nLocalID, hResource);
    if (nGlobalID != 0)
    {
        // The key was just found, so operator[] cannot insert an empty record here.
        m_IDMap[nGlobalID]->m_nRefCount++;
        return nGlobalID;
    }

    // If one module holds 0x8011, a second registering 0x8011 gets 0x8000. Should the second then
    // register its own 0x8000, that number is taken and it gets 0x8001.
    CLocalID* pTaken;
    if (!m_IDMap.Lookup(nLocalID, pTaken))
        nGlobalID = nLocalID;
    else if ((nGlobalID = GetUniqueID()) == 0)
        return 0;

    CLocalID* pID = new CLocalID(nLocalID, hResource);
    m_IDMap[nGlobalID] = pID;
    return nGlobalID;
}

void PASCAL CMessageBroker::Release(UINT nGlobalID, CLocalID* pRecord)
{
    if (--pRecord->m_nRefCount <= 0)
    {
        delete pRecord;
        m_IDMap.RemoveKey(nGlobalID);
    }
}

BOOL PASCAL CMessageBroker::DeregisterCmdMsg(UINT nGlobalID)
{
    CLocalID* pID;
    if (!m_IDMap.Lookup(nGlobalID, pID))
        return FALSE;
    Release(nGlobalID, pID);
    return TRUE;
}

// Takes the local number, which may differ from the key: in a pair stored as 0x8000 for local
// 0x8011, it is 0x8011 that must be passed.
BOOL PASCAL CMessageBroker::DeregisterCmdMsg(UINT nLocalID, HINSTANCE hResource)
{
    UINT nGlobalID;
    CLocalID* pID;
    if (!FindPair(nLocalID, hResource, nGlobalID, pID))
        return FALSE;
    Release(nGlobalID, pID);
    return TRUE;
}

CLocalID* PASCAL CMessageBroker::GetLocalID(UINT nGlobalID)
{
    CLocalID* pID;
    if (!m_IDMap.Lookup(nGlobalID, pID))
        return NULL;
    return pID;
}

void PASCAL CMessageBroker::FreeMemory()
{
    POSITION pos = m_IDMap.GetStartPosition();
    while (pos != NULL)
    {
        UINT nKey = 0;
        CLocalID* pID = NULL;
        m_IDMap.GetNextAssoc(pos, nKey, pID);
        delete pID;
    }
    // The map holds plain pointers, so RemoveAll drops the keys but frees no record; the loop
    // above has done that, whatever the counts were.
    m_IDMap.RemoveAll();
}
