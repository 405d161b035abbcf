// The application object: its message loop with pre-translation and idle
// processing, the registry and ini profile, the framework's message box,
// cursors, the wait cursor and help.
#include "afxtest.h"

#include <afxpriv.h>
#include <gtest/gtest.h>

namespace {

using afxtest::g_log;
using afxtest::Log;

const UINT WM_WORK = WM_USER + 1;

// A window that records what reaches it: key messages at pre-translation and at dispatch, work
// messages, and the number of idle updates. m_nClaim names the message it swallows during
// pre-translation.
class CIdleProbe : public CWnd
{
public:
    std::string m_name;
    int m_nIdleUpdates = 0;
    UINT m_nClaim = 0;

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            Log("pre:" + m_name);
        // TRUE ends the message's journey before dispatch. The default claim of 0 matches only
        // WM_NULL.
        return pMsg->message == m_nClaim;
    }
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM)
    {
        m_nIdleUpdates++;
        return 0;
    }
    afx_msg LRESULT OnWork(WPARAM wParam, LPARAM)
    {
        Log("work:" + std::to_string(wParam));
        return 0;
    }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { Log("key:" + m_name); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CIdleProbe, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_WORK, OnWork)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

class CTestApp : public CWinApp
{
public:
    // Framework initialisation is part of construction, so a test needs no more than a local
    // CTestApp.
    explicit CTestApp(LPCTSTR lpszName = "AfxAppTest") : CWinApp(lpszName)
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_SHOW);
    }
    std::vector<LONG> m_idle;
    // Starts at a value the test does not expect, so a run that misses idle step 1 cannot pass as
    // zero temporaries.
    UINT m_nTempAtIdle1 = 99;
    BOOL OnIdle(LONG lCount) override
    {
        m_idle.push_back(lCount);
        // The base class does its idle work first; the count of temporaries taken below therefore
        // shows what it left behind.
        BOOL bMore = CWinApp::OnIdle(lCount);
        if (lCount == 1)
        {
            m_nTempAtIdle1 = AfxGetTempObjectCount();
            // Ends Run() with exit code 5 once both idle steps have been seen.
            AfxPostQuitMessage(5);
        }
        return bMore;
    }
};

TEST(Application, MessageLoopPreTranslatesDispatchesAndIdles)
{
    CTestApp app;
    EXPECT_EQ(&app, AfxGetApp());
    EXPECT_EQ(&app, AfxGetThread());

    CIdleProbe main, child;
    main.m_name = "main";
    child.m_name = "child";
    ASSERT_TRUE(main.CreateEx(0, NULL, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150,
                              NULL, NULL));
    ASSERT_TRUE(child.Create(NULL, "child", WS_VISIBLE, CRect(0, 0, 50, 50), &main, 1));
    app.m_pMainWnd = &main;
    EXPECT_EQ(&main, AfxGetMainWnd());

    // A temporary object that idle time must free.
    HWND hRaw = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 5, 5, NULL, NULL, NULL, NULL);
    // No permanent CWnd is attached to this handle, so FromHandle makes a temporary wrapper, which
    // the next line sees in the count.
    ASSERT_NE(nullptr, CWnd::FromHandle(hRaw));
    ASSERT_GE(AfxGetTempObjectCount(), 1u);

    // The key is claimed by the main window on the way up from the child.
    main.m_nClaim = WM_KEYDOWN;
    g_log.clear();
    ::PostMessageA(child.m_hWnd, WM_KEYDOWN, VK_F3, 0);
    ::PostMessageA(main.m_hWnd, WM_WORK, 7, 0);
    // Both messages are already queued, so they are handled before the first idle step; the quit
    // posted at step 1 then supplies the return value.
    EXPECT_EQ(5, app.Run());

    // The child declines the key and its parent claims it, so neither "key:child" nor "key:main"
    // appears. WM_WORK logs nothing at pre-translation and is dispatched as usual.
    EXPECT_EQ("pre:child pre:main work:7", g_log);
    ASSERT_GE(app.m_idle.size(), 2u);
    EXPECT_EQ(0, app.m_idle[0]);
    EXPECT_EQ(1, app.m_idle[1]);
    EXPECT_GE(main.m_nIdleUpdates, 1);
    EXPECT_GE(child.m_nIdleUpdates, 1);
    EXPECT_EQ(0u, app.m_nTempAtIdle1);
    ::DestroyWindow(hRaw);

    // Destroying the main window ends the application's loop.
    main.DestroyWindow();
    EXPECT_EQ(nullptr, app.m_pMainWnd);
    MSG msg;
    // PM_REMOVE also takes the quit message off the thread's queue, where it would otherwise stop
    // the loop of a later test.
    EXPECT_TRUE(::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// ---------------------------------------------------------------------------
// Profile

const char kRegistryKey[] = "Quire Tests";

void DeleteTestKey()
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quire Tests\\AfxAppTest");
}

// A value stored by the registry profile, read with the registry's own calls.
bool RawValue(const char* section, const char* entry, DWORD* pType, std::string* pData)
{
    // The key is Software, then the registry key name, the profile name and the section, all under
    // HKEY_CURRENT_USER.
    std::string path = std::string("Software\\") + kRegistryKey + "\\AfxAppTest\\" + section;
    HKEY hKey;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    char buf[256];
    // Passed in as the buffer size and returned as the value's length. A value over 256 bytes
    // makes the query fail, and the function returns false.
    DWORD cb = sizeof(buf);
    LONG l = ::RegQueryValueExA(hKey, entry, NULL, pType, (BYTE*)buf, &cb);
    ::RegCloseKey(hKey);
    if (l != ERROR_SUCCESS)
        return false;
    // Copying by length keeps zero bytes, so callers can check whether a terminator was stored.
    pData->assign(buf, cb);
    return true;
}

TEST(Application, RegistryProfileRoundTrips)
{
    // Values left by an interrupted run would defeat the checks for defaults below.
    DeleteTestKey();
    CTestApp app;
    app.SetRegistryKey(kRegistryKey);
    EXPECT_STREQ("AfxAppTest", app.m_pszProfileName);

    // Absent values give the defaults.
    EXPECT_EQ(17u, app.GetProfileInt("Annotation-Line", "Width", 17));
    EXPECT_STREQ("def", app.GetProfileString("Annotation-Line", "Font", "def"));
    EXPECT_STREQ("", app.GetProfileString("Annotation-Line", "Font"));

    EXPECT_TRUE(app.WriteProfileInt("Annotation-Line", "Width", -3));
    EXPECT_TRUE(app.WriteProfileString("Annotation-Line", "Font", "Arial"));
    // Zero bytes in the middle and at the end show that the length is stored, not found by a
    // terminator.
    BYTE layout[5] = {1, 0, 0xFF, 7, 0};
    EXPECT_TRUE(app.WriteProfileBinary("ToolBar", "Layout", layout, sizeof(layout)));

    // The reader returns UINT, so -3 comes back as 4294967293, the same 32 bits.
    EXPECT_EQ((UINT)-3, app.GetProfileInt("Annotation-Line", "Width", 0));
    EXPECT_STREQ("Arial", app.GetProfileString("Annotation-Line", "Font"));
    BYTE* pData = NULL;
    UINT nBytes = 0;
    ASSERT_TRUE(app.GetProfileBinary("ToolBar", "Layout", &pData, &nBytes));
    ASSERT_EQ(5u, nBytes);
    EXPECT_EQ(0, memcmp(layout, pData, 5));
    // GetProfileBinary hands its buffer to the caller, who releases it with delete[].
    delete[] pData;

    // Where and how they are stored.
    DWORD dwType = 0;
    std::string data;
    ASSERT_TRUE(RawValue("Annotation-Line", "Width", &dwType, &data));
    EXPECT_EQ((DWORD)REG_DWORD, dwType);
    ASSERT_TRUE(RawValue("Annotation-Line", "Font", &dwType, &data));
    EXPECT_EQ((DWORD)REG_SZ, dwType);
    // Six characters: the stored string includes its terminating zero.
    EXPECT_EQ(std::string("Arial", 6), data);

    // A value of another type reads as absent; a string without its
    // terminator reads whole.
    EXPECT_EQ(9u, app.GetProfileInt("Annotation-Line", "Font", 9));
    EXPECT_STREQ("x", app.GetProfileString("Annotation-Line", "Width", "x"));
    // The section does not exist yet, so this call also creates it. The caller closes the returned
    // key.
    HKEY hSec = app.GetSectionKey("Raw");
    ASSERT_NE(nullptr, hSec);
    ::RegSetValueExA(hSec, "NoNul", 0, REG_SZ, (const BYTE*)"abc", 3);
    ::RegSetValueExA(hSec, "Short", 0, REG_DWORD, (const BYTE*)"ab", 2);
    ::RegCloseKey(hSec);
    EXPECT_STREQ("abc", app.GetProfileString("Raw", "NoNul"));
    // Two bytes are too few for a DWORD, so the default of 4 comes back despite the matching type.
    EXPECT_EQ(4u, app.GetProfileInt("Raw", "Short", 4));

    // Deleting an entry, then the whole section.
    EXPECT_TRUE(app.WriteProfileString("Annotation-Line", "Font", NULL));
    EXPECT_STREQ("gone", app.GetProfileString("Annotation-Line", "Font", "gone"));
    // A null value removed one entry above; a null entry name removes the section with everything
    // in it.
    EXPECT_TRUE(app.WriteProfileString("Annotation-Line", NULL, NULL));
    EXPECT_EQ(1u, app.GetProfileInt("Annotation-Line", "Width", 1));
    // Here the key itself is gone, so RawValue already fails at opening it.
    EXPECT_FALSE(RawValue("Annotation-Line", "Width", &dwType, &data));
    DeleteTestKey();
}

TEST(Application, IniProfileWithoutRegistryKey)
{
    char szDir[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, szDir);
    // A full path is needed because the profile calls look for a bare file name in the Windows
    // directory.
    std::string path = std::string(szDir) + "\\afx_app_test.ini";
    ::DeleteFileA(path.c_str());

    CTestApp app;
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);
    // The name is a heap string released with free, so its replacement comes from _strdup.
    free((void*)app.m_pszProfileName);
    app.m_pszProfileName = _strdup(path.c_str());

    EXPECT_TRUE(app.WriteProfileInt("Counts", "Starts", 12));
    EXPECT_TRUE(app.WriteProfileString("Names", "Last", "Dana"));
    BYTE bytes[3] = {0x00, 0xAB, 0x7F};
    EXPECT_TRUE(app.WriteProfileBinary("Blob", "Data", bytes, 3));
    EXPECT_EQ(12u, app.GetProfileInt("Counts", "Starts", 0));
    EXPECT_STREQ("Dana", app.GetProfileString("Names", "Last"));
    BYTE* pData = NULL;
    UINT nBytes = 0;
    ASSERT_TRUE(app.GetProfileBinary("Blob", "Data", &pData, &nBytes));
    ASSERT_EQ(3u, nBytes);
    EXPECT_EQ(0, memcmp(bytes, pData, 3));
    delete[] pData;

    // A long value comes back whole; a damaged binary value reads as none.
    std::string longText(3000, 'z');
    EXPECT_TRUE(app.WriteProfileString("Names", "Long", longText.c_str()));
    EXPECT_EQ(3000, app.GetProfileString("Names", "Long").GetLength());
    EXPECT_TRUE(app.WriteProfileString("Blob", "Bad", "AZ"));
    EXPECT_FALSE(app.GetProfileBinary("Blob", "Bad", &pData, &nBytes));
    // pData still held the address of the block deleted above, so this proves that a failed read
    // resets it.
    EXPECT_EQ(nullptr, pData);

    // Reading with the system's own call confirms that the values went to the file named by path.
    char sz[64];
    ::GetPrivateProfileStringA("Names", "Last", "", sz, sizeof(sz), path.c_str());
    EXPECT_STREQ("Dana", sz);
    ::DeleteFileA(path.c_str());
}

// ---------------------------------------------------------------------------
// Message boxes, cursors, help

TEST(Application, MessageBoxIsCaptionedAndAnswersTheButton)
{
    {
        // The inner block ends the application's life, so the second half runs with none.
        CTestApp app;
        afxtest::AutoPress press(IDNO);
        EXPECT_EQ(IDNO, AfxMessageBox("Keep the changes?", MB_YESNO));
        // An assertion, since indexing the captions below needs at least one entry.
        ASSERT_EQ(1, press.Count());
        EXPECT_EQ("AfxAppTest", press.Captions()[0]);
        EXPECT_NE(std::string::npos, press.LastTexts().find("Keep the changes?"));

        // From the framework's own string table.
        afxtest::AutoPress ok(IDOK);
        EXPECT_EQ(IDOK, AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC));
        CString expected;
        // The expected text is loaded from the same resource, so the test does not depend on its
        // wording.
        ASSERT_TRUE(expected.LoadString(AFX_IDP_FAILED_TO_OPEN_DOC));
        EXPECT_NE(std::string::npos, ok.LastTexts().find((LPCTSTR)expected));
    }

    // Without an application the program's name is the caption.
    EXPECT_EQ(nullptr, AfxGetApp());
    afxtest::AutoPress press(IDOK);
    EXPECT_EQ(IDOK, AfxMessageBox("plain"));
    ASSERT_EQ(1, press.Count());
    // This ties the test to its executable: renaming the program changes the caption.
    EXPECT_EQ("afx_app_test", press.Captions()[0]);
}

TEST(Application, WaitCursorNestsAndRestores)
{
    CTestApp app;
    HCURSOR hArrow = ::LoadCursorA(NULL, IDC_ARROW);
    HCURSOR hWait = ::LoadCursorA(NULL, IDC_WAIT);
    ::SetCursor(hArrow);
    {
        CWaitCursor outer;
        EXPECT_EQ(hWait, ::GetCursor());
        {
            CWaitCursor inner;
            // Both objects share the application's counter; when inner ends it drops to 1, and the
            // wait cursor stays.
            EXPECT_EQ(2, app.m_nWaitCursorCount);
        }
        EXPECT_EQ(hWait, ::GetCursor());   // still waiting
        ::SetCursor(hArrow);
        // Shows the wait cursor again after something else replaced it. The count is not raised,
        // since a single destructor brings it to 0 below.
        outer.Restore();
        EXPECT_EQ(hWait, ::GetCursor());
    }
    EXPECT_EQ(0, app.m_nWaitCursorCount);
    EXPECT_EQ(hArrow, ::GetCursor());

    app.BeginWaitCursor();
    EXPECT_EQ(hWait, ::GetCursor());
    app.EndWaitCursor();
    EXPECT_EQ(hArrow, ::GetCursor());
}

TEST(Application, CursorsIconsAndHelpWithoutAHelpFile)
{
    CTestApp app;
    EXPECT_EQ(::LoadCursorA(NULL, IDC_CROSS), app.LoadStandardCursor(IDC_CROSS));
    EXPECT_EQ(::LoadIconA(NULL, IDI_QUESTION), app.LoadStandardIcon(IDI_QUESTION));
    EXPECT_EQ(nullptr, app.LoadCursor(4242));   // no such resource anywhere
    EXPECT_EQ(nullptr, app.LoadIcon(4242));

    // No help file beside the program: nothing opens, nothing complains.
    ASSERT_NE(nullptr, app.m_pszHelpFilePath);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(app.m_pszHelpFilePath));
    // Were a complaint to appear, it would be dismissed and counted instead of blocking the test.
    afxtest::AutoPress press(IDOK);
    app.WinHelp(23, HELP_CONTEXT);
    // The helper counts a box only when its posted message is dispatched, so the queue is drained
    // before the count is checked.
    afxtest::PumpPending();
    EXPECT_EQ(0, press.Count());
}

} // namespace
