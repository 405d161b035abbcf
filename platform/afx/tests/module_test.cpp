// Run-time classes, per-module class lists, module state switching, and
// exceptions crossing from a DLL into this program.
#include <afxtempl.h>
#include <gtest/gtest.h>
#include <thread>
#include <new>
#include "afxtestdll.h"

// Checks the framework's run-time class records, the class list each module state holds, the
// switching of the current state, and exceptions that arrive from a DLL or a failed allocation.
// The small classes at the top each use a different level of the declaration macros, and the tests
// read the resulting records next to those of the DLL and the framework. State switches are made
// inside blocks, so the program's own state is current again when a test ends.
class CShape : public CObject
{
    DECLARE_SERIAL(CShape)
public:
    CShape() : m_nCorners(4) {}
    int m_nCorners;
};
// The serial macro enters the class in this module's list and gives it schema 1; the class list
// test looks for exactly this entry.
IMPLEMENT_SERIAL(CShape, CObject, 1)

class CCircle : public CShape
{
    DECLARE_DYNCREATE(CCircle)
};
// Creatable by name of class but not serial: the schema is 0xFFFF, so IsSerializable is false
// although the base class is serial.
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CAbstractThing : public CObject
{
    DECLARE_DYNAMIC(CAbstractThing)
};
// Run-time type information without a creation function, so CreateObject on this record yields
// NULL.
IMPLEMENT_DYNAMIC(CAbstractThing, CObject)

class CThrowing : public CObject
{
    DECLARE_DYNCREATE(CThrowing)
public:
    // Throws during construction, to show that CreateObject turns the exception into a NULL
    // result.
    CThrowing() { AfxThrowMemoryException(); }
};
IMPLEMENT_DYNCREATE(CThrowing, CObject)

namespace {

// The pointer is volatile, not the characters it points to, so an assignment to it is a store that
// has to be carried out.
char* volatile g_pKeep = NULL;

// Walks the singly linked list from its head and compares record addresses, not names, so a class
// of the same name from another module does not count. An empty list gives false.
bool InList(AFX_MODULE_STATE* pState, CRuntimeClass* pClass)
{
    for (CRuntimeClass* p = pState->m_pClassList; p != NULL; p = p->m_pNextClass)
        if (p == pClass)
            return true;
    return false;
}

TEST(RuntimeClass, InformationAndKinds)
{
    CRuntimeClass* pShape = RUNTIME_CLASS(CShape);
    EXPECT_STREQ("CShape", pShape->m_lpszClassName);
    EXPECT_EQ((int)sizeof(CShape), pShape->m_nObjectSize);
    EXPECT_EQ(1u, pShape->m_wSchema);
    EXPECT_EQ(0xFFFFu, RUNTIME_CLASS(CCircle)->m_wSchema);
    EXPECT_EQ(RUNTIME_CLASS(CObject), pShape->GetBaseClass());
    EXPECT_EQ(pShape, RUNTIME_CLASS(CCircle)->GetBaseClass());
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CObject)->GetBaseClass());

    CCircle circle;
    EXPECT_EQ(RUNTIME_CLASS(CCircle), circle.GetRuntimeClass());
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CAbstractThing)));
    EXPECT_FALSE(circle.IsSerializable());
    CShape shape;
    EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(shape.IsSerializable());

    // framework classes keep their classic hierarchy
    CMapStringToString map;
    EXPECT_TRUE(map.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_TRUE(RUNTIME_CLASS(CFileException)->IsDerivedFrom(RUNTIME_CLASS(CException)));
    EXPECT_TRUE(RUNTIME_CLASS(CMemFile)->IsDerivedFrom(RUNTIME_CLASS(CFile)));
}

TEST(RuntimeClass, CreateObject)
{
    CObject* p = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(RUNTIME_CLASS(CCircle), p->GetRuntimeClass());
    // CCircle has no constructor of its own; the 4 is set by the CShape constructor.
    EXPECT_EQ(4, static_cast<CCircle*>(p)->m_nCorners);
    delete p;
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CAbstractThing)->CreateObject());
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CThrowing)->CreateObject());   // failure is NULL

    CObject* q = RUNTIME_CLASS(CTestDllShape)->CreateObject();       // a class of the DLL
    ASSERT_NE(nullptr, q);
    EXPECT_TRUE(q->IsKindOf(RUNTIME_CLASS(CTestDllShape)));
    EXPECT_EQ(3, static_cast<CTestDllShape*>(q)->m_nSides);
    delete q;
}

TEST(ModuleClassList, EachModuleListsItsOwnSerialClasses)
{
    AFX_MODULE_STATE* pExe = AfxGetStaticModuleState();
    AFX_MODULE_STATE* pDll = TestDllGetStaticState();
    ASSERT_NE(pExe, pDll);
    EXPECT_TRUE(InList(pExe, RUNTIME_CLASS(CShape)));
    EXPECT_FALSE(InList(pExe, RUNTIME_CLASS(CTestDllShape)));
    EXPECT_TRUE(InList(pDll, RUNTIME_CLASS(CTestDllShape)));
    EXPECT_FALSE(InList(pDll, RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(InList(AfxGetFrameworkModuleState(), RUNTIME_CLASS(CObList)));
    EXPECT_TRUE(TestDllClassListedAtAttach());   // registered before the entry point

    // lookup by exact name: the current module, then the framework's classes
    EXPECT_EQ(RUNTIME_CLASS(CShape), CRuntimeClass::FromName("CShape"));
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("cshape"));
    // The program's state is current here, so the DLL's class is not found by name; the call that
    // is handed pDll below does find it.
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("CTestDllShape"));
    EXPECT_EQ(RUNTIME_CLASS(CObList), CRuntimeClass::FromName("CObList"));
    EXPECT_EQ(RUNTIME_CLASS(CTestDllShape), AfxFindRuntimeClass("CTestDllShape", pDll));

    // every module state is on the process chain
    int nFound = 0;
    // The lock is held for the whole walk, so the chain cannot change under the loop.
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    // Each comparison adds 0 or 1. Three different states listed once each give 3; a missing one
    // gives 2 and a doubled one gives 4.
    for (AFX_MODULE_STATE* p = AfxGetFirstModuleState(); p != NULL; p = p->m_pNextModule)
        nFound += (p == pExe) + (p == pDll) + (p == AfxGetFrameworkModuleState());
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    EXPECT_EQ(3, nFound);
}

TEST(ModuleState, ProgramStateIsTheDefault)
{
    AFX_MODULE_STATE* pExe = AfxGetStaticModuleState();
    EXPECT_EQ(pExe, AfxGetModuleState());
    EXPECT_EQ(pExe, AfxGetAppModuleState());
    EXPECT_FALSE(pExe->m_bDLL);
    EXPECT_EQ(GetModuleHandleA(NULL), AfxGetInstanceHandle());
    EXPECT_EQ(GetModuleHandleA(NULL), AfxGetResourceHandle());
    EXPECT_TRUE(TestDllGetStaticState()->m_bDLL);
}

TEST(ModuleState, ExportsRunUnderTheirModulesState)
{
    HINSTANCE hDll = GetModuleHandleA("afxtestdll.dll");
    ASSERT_NE(nullptr, hDll);
    // Zeroed first, so a member the export left alone would show up as null in the comparisons
    // with hDll.
    TestDllStateInfo info = {};
    TestDllGetStateInfo(&info);
    EXPECT_EQ(info.pStatic, info.pState);
    EXPECT_NE(AfxGetStaticModuleState(), info.pState);
    EXPECT_EQ(hDll, info.hInstance);
    EXPECT_EQ(hDll, info.hResource);
    EXPECT_EQ(RUNTIME_CLASS(CTestDllShape), info.pFoundShape);
    // and the caller's state is back afterwards
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
    EXPECT_EQ(GetModuleHandleA(NULL), AfxGetResourceHandle());
}

TEST(ModuleState, ManageStateSwitchesAndRestoresNested)
{
    HINSTANCE hExe = GetModuleHandleA(NULL);
    HINSTANCE hDll = GetModuleHandleA("afxtestdll.dll");
    HINSTANCE hFramework = GetModuleHandleA("QuireAfx.dll");
    {
        // The macro declares a local object that restores the previous state in its destructor.
        // The braces therefore decide how long a switch lasts, and nested switches unwind in
        // reverse order.
        AFX_MANAGE_STATE(TestDllGetStaticState());
        EXPECT_EQ(hDll, AfxGetResourceHandle());
        EXPECT_EQ(hDll, AfxGetInstanceHandle());
        {
            AFX_MANAGE_STATE(AfxGetFrameworkModuleState());
            EXPECT_EQ(hFramework, AfxGetResourceHandle());
        }
        EXPECT_EQ(hDll, AfxGetResourceHandle());
        AfxSetResourceHandle(hExe);          // changes only the current state
        EXPECT_EQ(hExe, AfxGetResourceHandle());
        // The handle is stored in the DLL's module state and would outlast this block;
        // ExportsRunUnderTheirModulesState expects to find hDll there.
        AfxSetResourceHandle(hDll);
    }
    EXPECT_EQ(hExe, AfxGetResourceHandle());
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());

    {
        // the switch belongs to this thread only
        AFX_MANAGE_STATE(TestDllGetStaticState());
        AFX_MODULE_STATE* pOther = NULL;
        // Joining within the same statement ends the thread before pOther is read and while the
        // captured reference is still valid.
        std::thread([&pOther] { pOther = AfxGetModuleState(); }).join();
        EXPECT_EQ(AfxGetStaticModuleState(), pOther);
        EXPECT_EQ(TestDllGetStaticState(), AfxGetModuleState());
    }

    try
    {
        AFX_MANAGE_STATE(TestDllGetStaticState());
        AfxThrowNotSupportedException();
    }
    catch (CException* e)
    {
        // Framework exceptions are thrown by pointer, so the handler that ends one calls Delete,
        // which frees it only if it was allocated.
        e->Delete();
    }
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());   // unwinding restores
}

TEST(Exceptions, CrossFromTheDllAndAreDeletedByTheCatcher)
{
    // Without this flag the test would pass when nothing is thrown at all.
    bool bCaught = false;
    try
    {
        TestDllThrowFileException("thrown.dat");
    }
    catch (CFileException* e)
    {
        bCaught = true;
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        EXPECT_STREQ("thrown.dat", e->m_strFileName);
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
        e->Delete();
    }
    EXPECT_TRUE(bCaught);
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());

    bCaught = false;
    try
    {
        TestDllOpenMissingFile("absent.dat");
    }
    catch (CException* e)                   // caught through the base class
    {
        // The handler sees only the base type; the cast shows that the full type survived the way
        // out of the DLL.
        CFileException* pFile = dynamic_cast<CFileException*>(e);
        ASSERT_NE(nullptr, pFile);
        EXPECT_EQ(CFileException::fileNotFound, pFile->m_cause);
        char msg[200];
        EXPECT_TRUE(e->GetErrorMessage(msg, sizeof msg));
        bCaught = true;
        e->Delete();
    }
    EXPECT_TRUE(bCaught);
}

TEST(Exceptions, FailingAllocationThrowsTheMemoryException)
{
    CMemoryException* pFirst = NULL;
    try
    {
        // 0x7FFFFFF0 bytes is 16 short of 2 GB. If the request were met, pFirst would stay NULL
        // and the assertion after the handler would report it.
        g_pKeep = new char[0x7FFFFFF0];   // kept, so the allocation cannot be elided
        delete[] g_pKeep;
    }
    catch (CMemoryException* e)
    {
        // Kept only to compare addresses later, which works because the object is static and
        // outlives Delete.
        pFirst = e;
        char msg[64];
        EXPECT_TRUE(e->GetErrorMessage(msg, sizeof msg));
        e->Delete();                         // a static object: Delete leaves it
    }
    ASSERT_NE(nullptr, pFirst);
    CMemoryException* pSecond = NULL;
    try
    {
        CMapStringToString map;
        // With 4-byte pointers the table would need 0x3FFFFFF0 * 4 = 0xFFFFFFC0 bytes, 64 short of
        // 4 GB.
        map.InitHashTable(0x3FFFFFF0);       // a bucket table that cannot exist
    }
    catch (CMemoryException* e)
    {
        pSecond = e;
        e->Delete();
    }
    // The same address both times: the exception object is reused, so reporting exhausted memory
    // needs no new memory.
    EXPECT_EQ(pFirst, pSecond);
    g_pKeep = new (std::nothrow) char[0x7FFFFFF0];   // nothrow new still yields NULL
    EXPECT_EQ(nullptr, g_pKeep);
    // Only modules built on the framework throw it: no handler is installed
    // for the process, so code built without the framework keeps bad_alloc.
    EXPECT_EQ(nullptr, std::get_new_handler());
}

} // namespace
