// Class catalogue: the run-time classes that plug-in modules declare, found
// by name without linking the modules that define them.  Filled once at
// start-up by scanning the program's folder, emptied once at exit.
#ifndef QUIRE_CLASSBROKER_H
#define QUIRE_CLASSBROKER_H

#include <afxcoll.h>
#include "BrokerExport.h"

class CClassBroker;

// One catalogue entry.  Entries are created and deleted by the broker only.
class CLASSBROKER_API CClassInfo
{
    friend class CClassBroker;
public:
    CClassInfo(const CClassInfo& src);
    CClassInfo& operator=(const CClassInfo& src);

    const CString& GetClassName() const { return m_strClassName; }
    // Valid only while the module is loaded (refreshed on every load).
    CRuntimeClass* GetObjectClass() const { return m_pObjectClass; }
    HINSTANCE GetObjectModule() const { return m_hModule; }
    BOOL IsLibraryLoaded() const { return m_hModule != NULL; }
    BOOL AutoLoad() const { return m_bAutoLoad; }

    // Loads the module through this entry (or counts one more load) and
    // finds the class in it again; FALSE when the module cannot be loaded
    // or no longer declares the class.
    BOOL LoadLibrary();
    // Releases one load; the module is unloaded with the last one.
    void FreeLibrary();

private:
    CClassInfo(LPCSTR lpszClassName, CRuntimeClass* pClass,
               LPCSTR lpszModulePath, BOOL bAutoLoad);
    virtual ~CClassInfo();

    CString m_strClassName;
    CRuntimeClass* m_pObjectClass;
    CString m_strModulePath;
    HINSTANCE m_hModule;     // NULL while not loaded through this entry
    int m_nLoadCount;
    BOOL m_bAutoLoad;
};

class CLASSBROKER_API CClassBroker
{
public:
    // Catalogues the classes of every "*.<ext>" module in the program's folder.
    static void PASCAL LoadDLLModules(const char* ext);
    static void PASCAL AddClassInfo(LPCSTR lpszClassName, CRuntimeClass* pClass,
                                    LPCSTR lpszModulePath, BOOL bAutoLoad);
    // The first entry from the head whose name is exactly lpszName.
    static CClassInfo* PASCAL GetClassInfo(const char* lpszName);
    static POSITION PASCAL GetHeadPosition();
    static CClassInfo* PASCAL GetNext(POSITION& rPosition);
    // Unloads every module loaded through an entry and empties the catalogue.
    static void PASCAL FreeMemory();

private:
    static CPtrList m_listClasses;   // of CClassInfo*, owned, newest first
};

// The module's verdict for one of its classes: its "IsAutoLoad" export
// asked with the class's name (FALSE when the export is missing).
CLASSBROKER_API BOOL WINAPI IsAutoLoad(HINSTANCE hModule, CRuntimeClass* pClass);
// First entry whose auto-load flag is set, NULL when there is none.
CLASSBROKER_API POSITION WINAPI GetAutoLoadStartPosition();
// A new object of the entry at rPosition (NULL if it cannot be created);
// moves rPosition to the next auto-load entry.  The caller owns the object.
CLASSBROKER_API CObject* WINAPI GetAutoLoadNext(POSITION& rPosition);

#endif // QUIRE_CLASSBROKER_H
