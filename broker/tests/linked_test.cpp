// A plug-in that the program links as well stays loaded across its scan,
// and its catalogue entry names the very class record the program uses.
#include <gtest/gtest.h>
#include <ClassBroker.h>
#include "linked.h"

namespace {

std::string LinkedPath()
{
    char sz[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(NULL, sz, MAX_PATH);
    std::string s(sz, n);
    return s.substr(0, s.find_last_of('\\') + 1) + "broker_linked.qxm";
}

TEST(LinkedPlugin, StaysLoadedAndKeepsItsClassRecord)
{
    HMODULE hLinked = ::GetModuleHandleA(LinkedPath().c_str());
    ASSERT_NE(hLinked, nullptr);

    CClassBroker::LoadDLLModules("qxm");
    CClassInfo* pInfo = CClassBroker::GetClassInfo("CLinkedTool");
    ASSERT_NE(pInfo, nullptr);
    EXPECT_TRUE(pInfo->AutoLoad());
    EXPECT_FALSE(pInfo->IsLibraryLoaded());   // not loaded through the entry
    EXPECT_EQ(::GetModuleHandleA(LinkedPath().c_str()), hLinked);
    EXPECT_EQ(pInfo->GetObjectClass(), RUNTIME_CLASS(CLinkedTool));

    POSITION pos = GetAutoLoadStartPosition();
    CObject* pObject = GetAutoLoadNext(pos);
    ASSERT_NE(pObject, nullptr);
    EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CLinkedTool)));
    EXPECT_EQ(pInfo->GetObjectModule(), (HINSTANCE)hLinked);
    delete pObject;

    // Releasing the entry's load leaves the program's own link in place.
    CClassBroker::FreeMemory();
    EXPECT_EQ(::GetModuleHandleA(LinkedPath().c_str()), hLinked);
    CLinkedTool tool;
    EXPECT_EQ(tool.GetRuntimeClass(), RUNTIME_CLASS(CLinkedTool));
}

} // namespace
