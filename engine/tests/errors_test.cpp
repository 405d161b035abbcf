// Error texts of the document library's result codes, and the last system
// error shown in the framework's message box.
#include <gtest/gtest.h>
#include <ClassLibMessages.h>
#include <ClassLibRes.h>
#include <afxwin.h>
#include <afxres.h>
#include "MessageBoxProbe.h"

namespace {

// Reads the expected text straight from the resource module, independently of the function under
// test. A string that isn't found comes back empty, which the callers' IsEmpty check catches.
CString LibraryString(UINT nID)
{
    char sz[512] = "";
    ::LoadStringA(::GetModuleHandleA("QuireviewRes.dll"), nID, sz, sizeof(sz));
    return sz;
}

CString FrameworkString(UINT nID)
{
    char sz[512] = "";
    ::LoadStringA(::GetModuleHandleA("QuireAfx.dll"), nID, sz, sizeof(sz));
    return sz;
}

// The library flag picks the module the source string is read from, and named says that the text
// takes the path in place of %1. Codes without a text of their own, such as 0, 42 and -1, give the
// generic one.
TEST(QuireErrorTexts, EachCodeGivesItsStringWithTheFileName)
{
    const char kPath[] = "C:\\Documents\\report.quire";
    const struct { int code; UINT id; bool library; bool named; } cases[] = {
        {1, IDS_XML_EMPTY, true, false},
        {2, AFX_IDS_MEMORY_EXCEPTION, false, false},
        {3, AFX_IDP_FILE_NOT_FOUND, false, true},
        {4, AFX_IDP_FAILED_ACCESS_READ, false, true},
        {5, AFX_IDP_FAILED_INVALID_FORMAT, false, false},
        {6, IDS_XML_VERSION, true, false},
        {10, AFX_IDP_INVALID_FILENAME, false, false},
        {0, AFX_IDP_FILE_GENERIC, false, true},
        {7, AFX_IDP_FILE_GENERIC, false, true},
        {8, AFX_IDP_FILE_GENERIC, false, true},
        {9, AFX_IDP_FILE_GENERIC, false, true},
        {42, AFX_IDP_FILE_GENERIC, false, true},
        {-1, AFX_IDP_FILE_GENERIC, false, true},
    };
    for (const auto& c : cases)
    {
        CString strSource = c.library ? LibraryString(c.id) : FrameworkString(c.id);
        // An empty source would let an empty result pass the comparisons below.
        ASSERT_FALSE(strSource.IsEmpty()) << c.code;
        CString strText = GetQuireErrorMsg(c.code, kPath);
        EXPECT_EQ(strText.Find("%1"), -1) << c.code;
        if (c.named)
        {
            // Without a %1 in the source, Replace would change nothing and the comparison couldn't
            // show that the path is put in.
            ASSERT_NE(strSource.Find("%1"), -1) << c.code;
            CString strExpected = strSource;
            strExpected.Replace("%1", kPath);
            EXPECT_STREQ(strText, strExpected) << c.code;
        }
        else
            EXPECT_STREQ(strText, strSource) << c.code;
    }
}

// NULL and "" must act alike: the placeholder goes and nothing takes its place.
TEST(QuireErrorTexts, NoFileName)
{
    for (const char* name : {(const char*)NULL, ""})
    {
        CString strExpected = FrameworkString(AFX_IDP_FILE_NOT_FOUND);
        strExpected.Replace("%1", "");
        EXPECT_STREQ(GetQuireErrorMsg(3, name), strExpected);
        EXPECT_EQ(GetQuireErrorMsg(0, name).Find("%1"), -1);
    }
}

TEST(SystemErrorBox, ShowsTheLastErrorsText)
{
    const CString strExpected = GetSysErrorMsg(ERROR_PATH_NOT_FOUND);
    ASSERT_FALSE(strExpected.IsEmpty());
    // Built before the error is set, because system calls made in between could overwrite the
    // thread's last error.
    CMessageBoxProbe probe(IDOK);
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(HandleError(12345, MB_OK | MB_ICONSTOP, 0), 0u);
    ASSERT_EQ(probe.Seen().size(), 1u);
    const CMessageBoxSeen& seen = probe.Seen().front();
    CString strShown(seen.text.c_str()), strWanted(strExpected);
    // System messages usually end in a line break, so trailing white space is cut on both sides.
    strShown.TrimRight();
    strWanted.TrimRight();
    EXPECT_STREQ(strShown, strWanted);
    // MB_ICONSTOP has the same value as MB_ICONERROR, and system icons are shared, so the handles
    // can be compared.
    EXPECT_EQ(seen.hIcon, ::LoadIconA(NULL, IDI_ERROR));
    EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
}

} // namespace
