// Command-identifier broker: gives every (local identifier, resource module)
// pair one process-wide global identifier, so that modules built apart can
// use the same numbers for different commands.
#ifndef QUIRE_MESSAGEBROKER_H
#define QUIRE_MESSAGEBROKER_H

#include <afxtempl.h>
#include "BrokerExport.h"

// One registered pair.  The broker owns these; callers only borrow them.
struct CLASSBROKER_API CLocalID
{
    UINT m_nLocalID;
    HINSTANCE m_hResource;   // module whose resources define the command
    int m_nRefCount;         // registrations not yet released

    CLocalID(UINT nLocalID, HINSTANCE hResource);
    CLocalID& operator=(const CLocalID& src);
};

class CLASSBROKER_API CMessageBroker : public CObject
{
    DECLARE_DYNCREATE(CMessageBroker)
public:
    // Global identifiers handed out when the local one is taken.
    enum { FirstUniqueID = 0x8000, LastUniqueID = 0xDFFF };

    // The pair's global identifier (registering it, or counting one more
    // registration); 0 when none is left.
    static UINT PASCAL RegisterCmdMsg(UINT nLocalID, HINSTANCE hResource);
    // Releases one registration; FALSE when the identifier or pair is unknown.
    static BOOL PASCAL DeregisterCmdMsg(UINT nGlobalID);
    static BOOL PASCAL DeregisterCmdMsg(UINT nLocalID, HINSTANCE hResource);

    // Lowest number of the reserved range that no pair uses; 0 when all are.
    static UINT PASCAL GetUniqueID();
    // The record of a global identifier (owned by the broker), NULL if unknown.
    static CLocalID* PASCAL GetLocalID(UINT nGlobalID);
    // The pair's global identifier, 0 when the pair is not registered.
    static UINT PASCAL GetGlobalID(UINT nLocalID, HINSTANCE hResource);

    // Forgets every pair (at program exit).
    static void PASCAL FreeMemory();

protected:
    // Global identifier -> record; owns the records.
    static CMap<UINT, UINT&, CLocalID*, CLocalID*&> m_IDMap;

    // Walks the whole map for the record holding the pair.
    static BOOL PASCAL FindPair(UINT nLocalID, HINSTANCE hResource,
                                UINT& nGlobalID, CLocalID*& pRecord);
    static void PASCAL Release(UINT nGlobalID, CLocalID* pRecord);
};

#endif // QUIRE_MESSAGEBROKER_H
