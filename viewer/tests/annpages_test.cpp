// The annotation property sheet and its pages, shown for real under the
// null driver and driven through their controls: the sheet's buttons, tool
// pages writing the profile only after an edit, annotation pages leaving it
// alone, the font page's sizes, the stamp list, and the small dialogs.
#include "ClassLib.h"
#include "AnnPropSheet.h"
#include "AnnotationPagesRes.h"
#include "afxtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using afxtest::AutoPress;
using afxtest::ChooseInList;
using afxtest::Click;
using afxtest::CurrentPage;

namespace {

// A crash ends the program at once with its address and module, instead of
// waiting in the system's debugger.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pInfo)
{
    // The faulting address is looked up in the loaded modules, so the report can give an offset
    // that still means something when the module loads at another base. UNCHANGED_REFCOUNT takes
    // no reference, so nothing has to be freed. If the lookup fails, hModule stays NULL, the
    // module prints as "?" and the offset equals the raw address.
    void* pAddress = pInfo->ExceptionRecord->ExceptionAddress;
    HMODULE hModule = NULL;
    char szModule[MAX_PATH] = "?";
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             (LPCSTR)pAddress, &hModule))
        ::GetModuleFileNameA(hModule, szModule, sizeof(szModule));
    fprintf(stderr, "crash: exception 0x%08lX at %p (%s + 0x%lx)\n",
            (unsigned long)pInfo->ExceptionRecord->ExceptionCode, pAddress, szModule,
            (unsigned long)((char*)pAddress - (char*)hModule));
    // TerminateProcess runs no exit handlers and flushes no C streams, so the report has to be out
    // before the call. Exit code 3 makes the test run count as failed.
    fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The comma expression installs the filter while statics are initialised, before main runs any
// test; the bool exists just to give that call a place to happen.
const bool s_bCrashReported = (::SetUnhandledExceptionFilter(ReportCrash), true);

// Key and application name together form the path spelled out in Clear() and Section(). Change one
// of them and those two literals must follow, or the tests would read and delete a different key
// from the one the pages write.
const char kRegistryKey[] = "Quire Tests";
const char kAppName[] = "AnnotationPages";
const char kFace[] = "Liberation Sans";

// The application whose profile the pages read and write (a registry
// profile of its own, removed again).
class CPagesApp : public CWinApp
{
public:
    CPagesApp() : CWinApp(kAppName)
    {
        // MFC is initialised here because the program starts in the test runner and not in MFC's
        // own WinMain. SetRegistryKey then sends the profile calls to the registry instead of an
        // INI file, and Clear() drops whatever an interrupted run left behind.
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_HIDE);
        SetRegistryKey(kRegistryKey);
        Clear();
    }
    ~CPagesApp() override { Clear(); }
    static void Clear()
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quire Tests\\AnnotationPages");
    }
};

// Every value of a profile section, as "name=value" in the registry's order.
std::vector<std::string> Section(const char* section)
{
    std::vector<std::string> values;
    std::string path = std::string("Software\\Quire Tests\\AnnotationPages\\") + section;
    HKEY hKey = NULL;
    // A section whose key does not exist gives an empty vector, just like a key without values.
    // The tests use this to prove that a page wrote nothing.
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; i++)
    {
        char name[256], data[512];
        // Both sizes are in-out parameters: each call overwrites them with the lengths it found,
        // so they are set again for every value. Left alone, a short value would shrink the room
        // offered to the next one.
        DWORD cchName = sizeof(name), cbData = sizeof(data), type = 0;
        if (::RegEnumValueA(hKey, i, name, &cchName, NULL, &type, (BYTE*)data, &cbData) !=
            ERROR_SUCCESS)
            break;
        // A DWORD is shown in decimal. Text is stored with its terminating zero, which is cut off:
        // "Draft" takes 6 bytes and yields 5 characters. The test on cbData keeps an empty value
        // from wrapping around to a huge length.
        std::string value = type == REG_DWORD ? std::to_string(*(DWORD*)data)
                                              : std::string(data, cbData > 0 ? cbData - 1 : 0);
        values.push_back(std::string(name) + "=" + value);
    }
    ::RegCloseKey(hKey);
    return values;
}

std::vector<std::string> Names(const std::vector<std::string>& values)
{
    std::vector<std::string> names;
    // Takes what stands before the first '=', so a value that itself contains one does no harm.
    for (const std::string& v : values)
        names.push_back(v.substr(0, v.find('=')));
    // Sorting makes the result independent of the order in which the page wrote its values; the
    // lists the tests compare with must therefore be in alphabetical order.
    std::sort(names.begin(), names.end());
    return names;
}

// Shows a sheet of the given pages and runs the action on its current page
// (then presses the button, IDOK by default).
int ShowSheet(std::vector<CPropertyPage*> pages, std::function<void(HWND hSheet, HWND hPage)> act,
              UINT nButton = IDOK, CPropertySheet* pSheet = NULL)
{
    CAnnPropSheet sheet(IDS_ANNOTATION_SHEET);
    // The annotation sheet is the default; a caller passes its own to get a plain one for
    // comparison. Either way the sheet keeps pointers to the pages, which stay the caller's and
    // can be asked for their values after the sheet has closed.
    CPropertySheet* pUsed = pSheet != NULL ? pSheet : &sheet;
    for (CPropertyPage* pPage : pages)
        pUsed->AddPage(pPage);
    HWND hSheetSeen = NULL;
    // DoModal blocks until the sheet closes, so the action has to be in place beforehand. It is
    // called for each dialog that appears, and the first one is taken to be the sheet.
    AutoPress press([&](HWND hDlg) {
        if (hSheetSeen != NULL)
            return;   // a box of the page's own: the action deals with it
        // Remembered before the action runs, because the action may itself open a box and bring
        // this callback in again while it is still busy.
        hSheetSeen = hDlg;
        act(hDlg, CurrentPage(hDlg));
        AutoPress::Press(hDlg, nButton);
    });
    return pUsed->DoModal();
}

// A user's selection in a combo box, with the notification it sends.
void ChooseInCombo(HWND hPage, UINT nID, int nIndex)
{
    // CB_SETCURSEL changes the selection without telling the parent. The CBN_SELCHANGE is sent by
    // hand, since otherwise the page would not learn of the choice.
    HWND hCombo = ::GetDlgItem(hPage, (int)nID);
    ::SendMessageA(hCombo, CB_SETCURSEL, (WPARAM)nIndex, 0);
    ::SendMessageA(hPage, WM_COMMAND, MAKEWPARAM(nID, CBN_SELCHANGE), (LPARAM)hCombo);
}

CRect ChildRect(HWND hParent, UINT nID)
{
    // The rectangle is converted from screen to the parent's client coordinates, so positions from
    // two sheets can be compared even if the sheets stand at different places on the screen.
    CRect rect;
    ::GetWindowRect(::GetDlgItem(hParent, (int)nID), &rect);
    ::MapWindowPoints(NULL, hParent, (POINT*)&rect, 2);
    return rect;
}

LOGFONT Font(int nPoints, BOOL bUnderline = FALSE)
{
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    // A missing test face is reported here as a failure of the calling test, which still gets a
    // structure back. The underline is set afterwards so that filling the structure cannot
    // overwrite it.
    EXPECT_TRUE(FillLogfont(kFace, "Regular", nPoints, &lf));
    lf.lfUnderline = (BYTE)bUnderline;
    return lf;
}

class Pages : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so each one starts with its own
    // application object and an emptied profile, and the profile is removed again even if the test
    // fails.
    CPagesApp m_app;
};

} // namespace

TEST_F(Pages, TheSheetHidesApplyAndMovesOkAndCancelIntoItsPlace)
{
    CRect ok, cancel, apply;
    // An ordinary MFC sheet supplies the reference layout. The expected result is a shift by one
    // place: OK stands where Cancel was, and Cancel where Apply was.
    CPropertySheet plain("Plain");
    CHighlightPropPage first;
    ShowSheet({&first}, [&](HWND hSheet, HWND) {
        ok = ChildRect(hSheet, IDOK);
        cancel = ChildRect(hSheet, IDCANCEL);
        apply = ChildRect(hSheet, ID_APPLY_NOW);
    }, IDCANCEL, &plain);
    // With an empty Apply rectangle the comparison of positions further down would prove nothing,
    // so the test stops here.
    ASSERT_FALSE(apply.IsRectEmpty());

    CHighlightPropPage second;
    CString caption;
    CRect movedOK, movedCancel;
    // Preset to the opposite of what is expected, so the test also fails if the action did not
    // run.
    BOOL bApplyVisible = TRUE, bApplyEnabled = TRUE;
    ShowSheet({&second}, [&](HWND hSheet, HWND) {
        HWND hApply = ::GetDlgItem(hSheet, ID_APPLY_NOW);
        bApplyVisible = ::IsWindowVisible(hApply);
        bApplyEnabled = ::IsWindowEnabled(hApply);
        movedOK = ChildRect(hSheet, IDOK);
        movedCancel = ChildRect(hSheet, IDCANCEL);
        caption = afxtest::TextOf(hSheet).c_str();
    }, IDCANCEL);
    EXPECT_FALSE(bApplyVisible);
    EXPECT_FALSE(bApplyEnabled);
    EXPECT_EQ(cancel, movedOK);
    EXPECT_EQ(apply, movedCancel);
    EXPECT_STREQ("Annotation Properties", caption);
}

TEST_F(Pages, ToolPagesWriteTheirDefaultsOnlyAfterAnEdit)
{
    // OK without an edit writes nothing, over several pages at once.
    {
        CHighlightPropPage highlight;
        CHyperlinkPropPage hyperlink;
        CAddTextPropPage text;
        CRubberStampPropPage stamp;
        CArrowPropPage arrow;
        CFreehandPropPage freehand;
        // Cleared after the pages are constructed, so that whatever is found below was written
        // while the sheet was running.
        CPagesApp::Clear();
        EXPECT_EQ(IDOK, ShowSheet({&highlight, &hyperlink, &text, &stamp, &arrow, &freehand},
                                  [](HWND hSheet, HWND) {
            // A property sheet creates a page's window when the page is first selected. Page 0 is
            // there from the start; visiting 1 to 5 makes the other five, so that OK reaches them
            // too.
            for (int i = 1; i < 6; i++)   // every page made, none edited
                ::SendMessageA(hSheet, PSM_SETCURSEL, i, 0);
        }));
        for (const char* section : {ANNOTATION_HIGHLIGHT_SECTION, ANNOTATION_HYPERLINK_SECTION,
                                    ANNOTATION_ADDTEXT_SECTION, ANNOTATION_RUBBERSTAMP_SECTION,
                                    ANNOTATION_LINE_SECTION, ANNOTATION_FREEHAND_SECTION})
            EXPECT_TRUE(Section(section).empty()) << section;
    }

    // An edit writes the page's keys: the palette's ninth colour.
    CHighlightPropPage highlight;
    // A COLORREF is laid out as 0x00BBGGRR, so this default is full red plus full green: yellow.
    EXPECT_EQ(0xFFFFu, highlight.GetColor());
    // The colour table counts from 0 and the palette's buttons from 1, so entry 8 belongs to
    // button 9.
    COLORREF chosen = CColorPalette::GetPaletteColors()[8];
    ShowSheet({&highlight}, [&](HWND, HWND hPage) {
        // FromHandlePermanent returns just an object already attached to the window, not a
        // temporary wrapper. The cast therefore depends on the page having attached its own
        // CColorPalette to this control.
        CColorPalette* pPalette =
            (CColorPalette*)CWnd::FromHandlePermanent(::GetDlgItem(hPage, IDC_HIGHLIGHT_PALETTE));
        // A failed ASSERT leaves the lambda and not the test; ShowSheet still presses OK, so the
        // sheet does not hang.
        ASSERT_NE(nullptr, pPalette);
        pPalette->GetButton(9)->SendMessage(BM_CLICK);
    });
    EXPECT_EQ(chosen, highlight.GetColor());
    // Once OK has written the edit, the page counts as unmodified again.
    EXPECT_FALSE(highlight.IsModified());
    CString stored;
    // The colour is kept as hexadecimal text without a prefix. Comparing the whole section also
    // shows that Color is the one value the page writes.
    stored.Format("Color=%lx", (unsigned long)chosen);
    EXPECT_EQ(std::vector<std::string>{(const char*)stored}, Section(ANNOTATION_HIGHLIGHT_SECTION));

    // The page is shown again by the next sheet, its palette made anew.
    int nButtons = 0, nPressed = 0;
    // The first sheet destroyed the page's windows but not the page object. A palette that added
    // its buttons to the old ones would count more than 40 here, and button 9 can be pressed only
    // if it was found again from the colour.
    ShowSheet({&highlight}, [&](HWND, HWND hPage) {
        CColorPalette* pPalette =
            (CColorPalette*)CWnd::FromHandlePermanent(::GetDlgItem(hPage, IDC_HIGHLIGHT_PALETTE));
        nButtons = pPalette->GetButtonCount();
        nPressed = pPalette->GetPressedButton();
    }, IDCANCEL);
    EXPECT_EQ(40, nButtons);
    EXPECT_EQ(9, nPressed);
}

TEST_F(Pages, LinePagesShowAndTakeWidthHeadsAndColour)
{
    // The tool pages: the profile's defaults shown, the choice written.
    CArrowPropPage arrow;
    CFreehandPropPage freehand;
    // These are the defaults for an empty profile: 3 pixels wide, style 1, and 255, which as a
    // COLORREF is pure red.
    EXPECT_EQ(3u, arrow.GetWidth());
    EXPECT_EQ(1u, arrow.GetStyle());
    EXPECT_EQ(255u, arrow.GetColor());
    int nWidthShown = -1, nStyleShown = -1, nFreehandShown = -1;
    COLORREF sampleColour = 0;
    ShowSheet({&arrow, &freehand}, [&](HWND hSheet, HWND hPage) {
        // List positions count from 0 while widths count from 1, so the default width of 3 is row
        // 2. For the style, row and value are the same number.
        nWidthShown = (int)::SendDlgItemMessageA(hPage, IDC_ARROW_WIDTH, LB_GETCURSEL, 0, 0);
        nStyleShown = (int)::SendDlgItemMessageA(hPage, IDC_ARROW_STYLE, LB_GETCURSEL, 0, 0);
        ChooseInList(hPage, IDC_ARROW_WIDTH, 1);   // 2 pixels
        ChooseInList(hPage, IDC_ARROW_STYLE, 3);   // both heads
        // The preview follows the choice (its line runs across the middle).
        CArrowSample* pSample = arrow.ctlSample();
        // The choice only marks the preview as needing a repaint. No message loop runs before the
        // capture, so the paint is forced here.
        pSample->UpdateWindow();
        CRect client;
        pSample->GetClientRect(&client);
        sampleColour = afxtest::Canvas::Capture(pSample)->At(client.Width() / 2,
                                                             client.Height() / 2);
        ::SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
        // The page handle passed in belongs to the arrow page; after the switch the current page
        // has to be asked for again.
        HWND hFreehand = CurrentPage(hSheet);
        nFreehandShown = (int)::SendDlgItemMessageA(hFreehand, IDC_FREEHAND_WIDTH, LB_GETCURSEL,
                                                    0, 0);
        ChooseInList(hFreehand, IDC_FREEHAND_WIDTH, 3);
    });
    EXPECT_EQ(2, nWidthShown);
    EXPECT_EQ(1, nStyleShown);
    EXPECT_EQ(2, nFreehandShown);
    EXPECT_EQ(RGB(255, 0, 0), sampleColour);
    EXPECT_EQ(2, m_app.GetProfileInt(ANNOTATION_LINE_SECTION, "Width", 0));
    EXPECT_EQ(3, m_app.GetProfileInt(ANNOTATION_LINE_SECTION, "Style", 0));
    EXPECT_EQ(255, GETPROFILELONG(ANNOTATION_LINE_SECTION, "Color", 0));
    // Freehand lines have no heads, so no Style is stored. The width of 4 checked below comes from
    // row 3.
    EXPECT_EQ((std::vector<std::string>{"Color", "Width"}),
              Names(Section(ANNOTATION_FREEHAND_SECTION)));
    EXPECT_EQ(4, m_app.GetProfileInt(ANNOTATION_FREEHAND_SECTION, "Width", 0));

    // The page of one arrow: its values in, the choice out, the profile
    // alone; a stored width the list does not hold stays unless chosen.
    CPagesApp::Clear();
    // Built with values instead of from the profile, the page stands for one existing arrow. Width
    // 9 is not in the list, which therefore shows no selection (LB_ERR).
    CArrowPropPage one(RGB(0, 128, 0), 9, 2);
    COLORREF chosen = CColorPalette::GetPaletteColors()[0];
    ShowSheet({&one}, [&](HWND, HWND hPage) {
        nWidthShown = (int)::SendDlgItemMessageA(hPage, IDC_ARROW_WIDTH, LB_GETCURSEL, 0, 0);
        // Choosing a colour makes this a real edit, so OK has something to take over. Width and
        // style must come through it unchanged.
        one.ctlPalette()->GetButton(1)->SendMessage(BM_CLICK);
    });
    EXPECT_EQ(LB_ERR, nWidthShown);
    EXPECT_EQ(9u, one.GetWidth());
    EXPECT_EQ(2u, one.GetStyle());
    EXPECT_EQ(chosen, one.GetColor());
    EXPECT_TRUE(Section(ANNOTATION_LINE_SECTION).empty());
}

TEST_F(Pages, TheHyperlinkToolPageHasNoAddressAndTheLinkPageHasOne)
{
    CHyperlinkPropPage tool;
    BOOL bURLShown = TRUE;
    ShowSheet({&tool}, [&](HWND, HWND hPage) {
        bURLShown = ::IsWindowVisible(::GetDlgItem(hPage, IDC_HYPERLINK_URL));
        // The click toggles the check box. The page returns its state through GetUnderline() and
        // stores it under the key Underline.
        Click(hPage, IDC_HYPERLINK_FRAMED);   // framed by default: now not
    });
    EXPECT_FALSE(bURLShown);
    EXPECT_FALSE(tool.GetUnderline());
    EXPECT_EQ((std::vector<std::string>{"Color", "Underline"}),
              Names(Section(ANNOTATION_HYPERLINK_SECTION)));
    // The default of 7 tells a stored 0 from a missing value, which would come back as 7.
    EXPECT_EQ(0, m_app.GetProfileInt(ANNOTATION_HYPERLINK_SECTION, "Underline", 7));

    CPagesApp::Clear();
    CHyperlinkPropPage link("http://example.org/a", TRUE, RGB(0, 0, 255));
    std::string shown;
    BOOL bShownNow = FALSE, bLabel = FALSE;
    ShowSheet({&link}, [&](HWND, HWND hPage) {
        HWND hURL = ::GetDlgItem(hPage, IDC_HYPERLINK_URL);
        bShownNow = ::IsWindowVisible(hURL);
        bLabel = ::IsWindowVisible(::GetDlgItem(hPage, IDC_HYPERLINK_URL_LABEL));
        // The address is read before it is overwritten, to show that the page filled the field
        // from its constructor argument.
        shown = afxtest::TextOf(hURL);
        ::SetWindowTextA(hURL, "  https://example.org/b \t");
        Click(hPage, IDC_HYPERLINK_FRAMED);
    });
    EXPECT_TRUE(bShownNow);
    EXPECT_TRUE(bLabel);
    EXPECT_EQ("http://example.org/a", shown);
    // Spaces and tabs around the typed address are gone: two spaces in front, a space and a tab
    // behind.
    EXPECT_STREQ("https://example.org/b", link.GetURL());
    EXPECT_FALSE(link.GetUnderline());
    EXPECT_EQ(RGB(0, 0, 255), link.GetColor());   // a colour of its own, kept
    EXPECT_TRUE(Section(ANNOTATION_HYPERLINK_SECTION).empty());
}

TEST(FontPage, SizesOffTheListShowTheNextListedOne)
{
    // A size shows as the smallest listed size that is not below it: 13 gives 14, and 29 gives 36.
    // Above the list the largest is taken, so 80 gives 72; below it, negative numbers included,
    // the smallest, 5.
    const struct { int stored, shown; } cases[] = {
        {13, 14}, {80, 72}, {12, 12}, {3, 5}, {4, 5}, {5, 5}, {72, 72}, {29, 36}, {-7, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, CChooseFontPage::ListedSize(c.stored)) << c.stored;
}

TEST_F(Pages, TheFontPageTakesTypedSizesWithinItsLimits)
{
    // A typed size is held between 5 and 72 and otherwise taken as it is: 15 and 26 stay, 100
    // becomes 72, and an empty field counts as the minimum.
    const struct { const char* typed; int taken; } cases[] = {
        {"100", 72}, {"3", 5}, {"", 5}, {"26", 26}, {"15", 15},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        LOGFONT lf = Font(12);
        CAddTextPropPage page(&lf, RGB(0, 0, 0));
        ASSERT_EQ(12, page.GetSize());
        ShowSheet({&page}, [&](HWND, HWND hPage) {
            // The selection is removed first, so that the field's text decides and not an entry
            // still selected in the list.
            HWND hSize = ::GetDlgItem(hPage, IDC_FONT_SIZE);
            ::SendMessageA(hSize, CB_SETCURSEL, (WPARAM)-1, 0);
            ::SetWindowTextA(hSize, c.typed);   // past the two characters one can type
        });
        EXPECT_EQ(c.taken, page.GetSize());
        LOGFONT taken;
        page.GetCurrentFont(&taken);
        // The font handed out must be built from the size after limiting: for "100" the height is
        // that of 72 points.
        EXPECT_EQ(GetFontHeight((CDC*)NULL, c.taken), taken.lfHeight);
    }
}

TEST_F(Pages, TheFontPageShowsAnAnnotationsFontAndReturnsTheChoice)
{
    LOGFONT lf = Font(13, TRUE);
    // The note page takes the background colour before the text colour; the two getters checked at
    // the end depend on this order.
    CStickyNotePropPage page(&lf, RGB(0xFF, 0xFF, 0xA0), RGB(0, 0, 0x80));
    EXPECT_FALSE(page.IsToolPage());
    std::string face, size;
    BOOL bUnderline = FALSE, bStrikeout = TRUE, bBackground = FALSE;
    int nStyles = 0;
    ShowSheet({&page}, [&](HWND, HWND hPage) {
        // The window's permanent object is the page constructed above, which gives access to its
        // controls through the ctl functions.
        CChooseFontPage* p = (CChooseFontPage*)CWnd::FromHandlePermanent(hPage);
        face = afxtest::TextOf(p->ctlFont()->m_hWnd);
        size = afxtest::TextOf(p->ctlSize()->m_hWnd);
        nStyles = p->ctlStyle()->GetCount();
        bUnderline = p->ctlUnderline()->GetCheck();
        bStrikeout = p->ctlStrikeout()->GetCheck();
        bBackground = ::IsWindowVisible(::GetDlgItem(hPage, IDC_FONT_BKCOLOR_LABEL)) &&
                      p->ctlBkColor()->m_hWnd != NULL;
        // The user takes strike-out and the second text colour.
        Click(hPage, IDC_FONT_STRIKEOUT);
        ChooseInCombo(hPage, IDC_FONT_COLOR, 1);
    });
    EXPECT_EQ(kFace, face);
    EXPECT_EQ("14", size);                 // 13 is not listed
    EXPECT_GE(nStyles, 4);                 // regular, bold, italic, bold italic
    EXPECT_TRUE(bUnderline);
    EXPECT_FALSE(bStrikeout);
    EXPECT_TRUE(bBackground);
    // The user did not touch the size, yet the 13 passed in comes back as the 14 that was shown.
    // This differs from the arrow page, where an unlisted width of 9 survives.
    EXPECT_EQ(14, page.GetSize());
    LOGFONT taken;
    page.GetCurrentFont(&taken);
    EXPECT_STREQ(kFace, taken.lfFaceName);
    EXPECT_TRUE(taken.lfStrikeOut);
    // Underline was passed in and left alone, so it has to remain next to the strike-out just
    // chosen.
    EXPECT_TRUE(taken.lfUnderline);
    EXPECT_EQ(RGB(0x80, 0, 0), page.GetColor());        // colour set 1, second entry
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xA0), page.GetBkColor());
    EXPECT_TRUE(Section(ANNOTATION_STICKYNOTE_SECTION).empty());
}

TEST_F(Pages, TheTextToolPageWritesItsKeysAndTheNoteItsBackground)
{
    // Written before the pages are constructed, so that the text page finds a font face of the
    // test's choosing in the profile.
    m_app.WriteProfileString(ANNOTATION_ADDTEXT_SECTION, "Font", kFace);
    CAddTextPropPage text;
    CStickyNotePropPage note;
    EXPECT_TRUE(text.IsToolPage());
    // Read as 0x00BBGGRR this is RGB(0xFF, 0xFF, 0xA0), the light yellow passed in explicitly by
    // the test before.
    EXPECT_EQ(0xA0FFFFu, note.GetBkColor());
    BOOL bTextBackground = TRUE;
    ShowSheet({&text, &note}, [&](HWND hSheet, HWND hPage) {
        bTextBackground = ::IsWindowVisible(::GetDlgItem(hPage, IDC_FONT_BKCOLOR_LABEL));
        Click(hPage, IDC_FONT_UNDERLINE);
        ChooseInCombo(hPage, IDC_FONT_SIZE, 9);   // 16
        ::SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
        // The second page is current now, so its handle is fetched anew. Entry 0 of the background
        // colours is white, stored as 0xFFFFFF.
        ChooseInCombo(CurrentPage(hSheet), IDC_FONT_BKCOLOR, 0);
    });
    EXPECT_FALSE(bTextBackground);
    EXPECT_EQ((std::vector<std::string>{"Color", "Font", "FontPointSize", "FontStrikeout",
                                        "FontStyleName", "FontUnderline"}),
              Names(Section(ANNOTATION_ADDTEXT_SECTION)));
    EXPECT_EQ(16, m_app.GetProfileInt(ANNOTATION_ADDTEXT_SECTION, "FontPointSize", 0));
    EXPECT_EQ(1, m_app.GetProfileInt(ANNOTATION_ADDTEXT_SECTION, "FontUnderline", 0));
    EXPECT_STREQ(kFace, m_app.GetProfileString(ANNOTATION_ADDTEXT_SECTION, "Font"));
    // The same keys as for the text page plus BackgroundColor, in line with the label that the
    // text page keeps hidden.
    EXPECT_EQ((std::vector<std::string>{"BackgroundColor", "Color", "Font", "FontPointSize",
                                        "FontStrikeout", "FontStyleName", "FontUnderline"}),
              Names(Section(ANNOTATION_STICKYNOTE_SECTION)));
    EXPECT_EQ(0xFFFFFF, GETPROFILELONG(ANNOTATION_STICKYNOTE_SECTION, "BackgroundColor", 0));

    // With no face to offer, OK writes nothing, edits or not.
    CPagesApp::Clear();
    CAddTextPropPage empty;
    ShowSheet({&empty}, [&](HWND, HWND hPage) {
        // The click is a genuine edit, so the missing face is what keeps the page from writing,
        // not the lack of a change.
        Click(hPage, IDC_FONT_UNDERLINE);
        ::SendMessageA(::GetDlgItem(hPage, IDC_FONT_FACE), CB_RESETCONTENT, 0, 0);
    });
    EXPECT_TRUE(Section(ANNOTATION_ADDTEXT_SECTION).empty());
}

TEST_F(Pages, TheStampListStartsWithTheBuiltInTextsAndIsReadWhole)
{
    CStringList list;
    // The profile is empty here, so loading falls back to the built-in texts.
    CRubberStampPropPage::LoadStampList(list);
    ASSERT_EQ(6, list.GetCount());
    EXPECT_STREQ("Confidential", list.GetHead());
    EXPECT_EQ(6u, Section(RUBBERSTAMP_ITEM_SECTION).size());   // written at once

    // 31 keys are read whole; a gap ends the list; saving deletes what
    // lies past the list's end.
    CString key, text;
    // Keys 1 to 6 overwrite the built-in texts and 7 to 33 are new, two more than loading will
    // read.
    for (int i = 1; i <= 33; i++)
    {
        key.Format("%d", i);
        text.Format("stamp %d", i);
        m_app.WriteProfileString(RUBBERSTAMP_ITEM_SECTION, key, text);
    }
    CRubberStampPropPage::LoadStampList(list);
    EXPECT_EQ(31, list.GetCount());
    EXPECT_STREQ("stamp 31", list.GetTail());
    // An empty string remains in the registry as a value, whereas NULL would delete it. Loading
    // stops at it, so keys 5 to 31 no longer count although they still exist.
    m_app.WriteProfileString(RUBBERSTAMP_ITEM_SECTION, "4", "");
    CRubberStampPropPage::LoadStampList(list);
    EXPECT_EQ(3, list.GetCount());
    CRubberStampPropPage::SaveStampList(list);
    // Saving three items deletes keys 4 to 31, which is 28 of the 33 values and leaves 5.
    EXPECT_EQ(5u, Section(RUBBERSTAMP_ITEM_SECTION).size());   // 1 to 3, and 32, 33 untouched
    EXPECT_STREQ("", m_app.GetProfileString(RUBBERSTAMP_ITEM_SECTION, "5", ""));
}

TEST_F(Pages, TheStampPageAddsRemovesAndRefusesTheThirtyFirst)
{
    CRubberStampPropPage page;
    EXPECT_STREQ("Confidential", page.GetText());
    LOGFONT lf;
    page.GetCurrentFont(&lf);
    // lfEscapement counts tenths of a degree, so the default of 450 is a slant of 45 degrees.
    EXPECT_EQ(450, lf.lfEscapement);

    std::vector<std::string> boxes;
    int nAfterAdd = 0, nAfterRemoves = 0;
    BOOL bRemoveEnabled = TRUE;
    std::string selectedAfterRemove;
    CAnnPropSheet sheet(IDS_ANNOTATION_SHEET);
    sheet.AddPage(&page);
    HWND hSheet = NULL;
    // ShowSheet() ignores further boxes, but here the page's own boxes need answers, so the test
    // handles each dialog itself and records its caption.
    AutoPress press([&](HWND hDlg) {
        std::string caption = afxtest::TextOf(hDlg);
        boxes.push_back(caption);
        if (hSheet != NULL)
        {
            // The stamp text asked for, or the message of a full list.
            if (caption == "New Stamp")
                ::SetDlgItemTextA(hDlg, IDC_STAMP_TEXT, "  Checked  ");
            AutoPress::Press(hDlg, IDOK);
            return;
        }
        hSheet = hDlg;
        HWND hPage = CurrentPage(hDlg);
        HWND hList = ::GetDlgItem(hPage, IDC_STAMP_LIST);
        ::SendMessageA(::GetDlgItem(hPage, IDC_STAMP_ADD), BM_CLICK, 0, 0);
        // The box for the new text is modal, so the click sent before returns after that box has
        // closed, and the count already includes the new item.
        nAfterAdd = (int)::SendMessageA(hList, LB_GETCOUNT, 0, 0);
        char sz[64] = "";
        ::SendMessageA(hList, LB_GETTEXT, ::SendMessageA(hList, LB_GETCURSEL, 0, 0), (LPARAM)sz);
        // The new stamp is selected at once, and the spaces typed around it have been removed.
        EXPECT_STREQ("Checked", sz);
        // Removing the last item selects the one before.
        ChooseInList(hPage, IDC_STAMP_LIST, nAfterAdd - 1);
        // Seven items make the last index 6, the new "Checked"; after its removal the selection
        // moves to index 5, the built-in "Copy".
        Click(hPage, IDC_STAMP_REMOVE);
        ::SendMessageA(hList, LB_GETTEXT, ::SendMessageA(hList, LB_GETCURSEL, 0, 0), (LPARAM)sz);
        selectedAfterRemove = sz;
        // Fill the list to 30: the next add is refused with a message.
        while (::SendMessageA(hList, LB_GETCOUNT, 0, 0) < 30)
            ::SendMessageA(hList, LB_ADDSTRING, 0, (LPARAM) "filler");
        // The fillers went straight into the list control, so the page has to judge by the
        // control's count. The message it shows is the third box recorded, and the count remains
        // 30.
        Click(hPage, IDC_STAMP_ADD);
        nAfterRemoves = (int)::SendMessageA(hList, LB_GETCOUNT, 0, 0);
        // Emptied, the list leaves Remove disabled.
        while (::SendMessageA(hList, LB_GETCOUNT, 0, 0) > 0)
        {
            // Remove acts on the selected item, so each round selects the first one again; this
            // goes on until the list is empty.
            ChooseInList(hPage, IDC_STAMP_LIST, 0);
            Click(hPage, IDC_STAMP_REMOVE);
        }
        bRemoveEnabled = ::IsWindowEnabled(::GetDlgItem(hPage, IDC_STAMP_REMOVE));
        AutoPress::Press(hDlg, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(7, nAfterAdd);
    EXPECT_EQ("Copy", selectedAfterRemove);
    EXPECT_EQ(30, nAfterRemoves);
    // The three are the sheet, the box for the new text and the message about the full list. Any
    // other number means that a box was missing or unexpected.
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ("New Stamp", boxes[1]);
    EXPECT_FALSE(bRemoveEnabled);
    EXPECT_EQ(6u, Section(RUBBERSTAMP_ITEM_SECTION).size());   // cancelled: as it was
}

TEST_F(Pages, TheStampToolPageWritesItsAngleAndTheChosenStamp)
{
    CRubberStampPropPage page;
    ShowSheet({&page}, [&](HWND, HWND hPage) {
        ChooseInList(hPage, IDC_STAMP_LIST, 2);   // "Draft"
        ::SetDlgItemTextA(hPage, IDC_STAMP_ANGLE, "30");
    });
    // The profile keeps whole degrees while the font keeps tenths: the 30 typed is stored as 30
    // and appears in the font as 300.
    EXPECT_EQ(30, m_app.GetProfileInt(ANNOTATION_RUBBERSTAMP_SECTION, "Degree", 0));
    EXPECT_STREQ("Draft", m_app.GetProfileString(ANNOTATION_RUBBERSTAMP_SECTION, "RubberStamp"));
    EXPECT_EQ(0xFF, GETPROFILELONG(ANNOTATION_RUBBERSTAMP_SECTION, "Color", 0));
    EXPECT_EQ(36, m_app.GetProfileInt(ANNOTATION_RUBBERSTAMP_SECTION, "FontPointSize", 0));
    // The character set of the installed font the default (any) one found.
    EXPECT_EQ(ANSI_CHARSET, m_app.GetProfileInt(ANNOTATION_RUBBERSTAMP_SECTION, "FontCharSet", 7));
    LOGFONT lf;
    page.GetCurrentFont(&lf);
    EXPECT_EQ(300, lf.lfEscapement);

    // The page of one stamp changes the stamp only.
    CPagesApp::Clear();
    LOGFONT stampFont = Font(36);
    // 900 tenths must show as 90 in the angle field, and the 15 typed over it must come back as
    // 150.
    stampFont.lfEscapement = 900;
    CRubberStampPropPage stamp(&stampFont, "Urgent", RGB(0, 128, 0));
    int nAngle = 0;
    ShowSheet({&stamp}, [&](HWND, HWND hPage) {
        nAngle = ::GetDlgItemInt(hPage, IDC_STAMP_ANGLE, NULL, FALSE);
        ::SetDlgItemTextA(hPage, IDC_STAMP_ANGLE, "15");
    });
    EXPECT_EQ(90, nAngle);
    stamp.GetCurrentFont(&lf);
    EXPECT_EQ(150, lf.lfEscapement);
    // The angle was the only thing changed, so the text given to the constructor has to survive
    // OK.
    EXPECT_STREQ("Urgent", stamp.GetText());
    EXPECT_TRUE(Section(ANNOTATION_RUBBERSTAMP_SECTION).empty());
}

TEST_F(Pages, TheZoomDialogKeepsToTenToFiveHundred)
{
    // The values next to each limit and the limits themselves: 10 and 500 belong to the range, 501
    // does not.
    const struct { const char* typed; bool accepted; } cases[] = {
        {"5", false}, {"501", false}, {"10", true}, {"500", true}, {"150", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CDlgZoom dlg;
        EXPECT_EQ(0, dlg.m_nZoom);
        int nBoxes = 0;
        // UDM_GETRANGE32 returns the limits through two pointers, which is why each is a variable
        // of its own whose address is sent.
        int nSpinLow = 0, nSpinHigh = 0;
        HWND hZoom = NULL;
        AutoPress press([&](HWND hDlg) {
            nBoxes++;
            // The first dialog is the zoom dialog. A second call can come only from the message
            // that refuses the number.
            if (hZoom == NULL)
            {
                hZoom = hDlg;
                ::SendDlgItemMessageA(hDlg, IDC_ZOOM_SPIN, UDM_GETRANGE32, (WPARAM)&nSpinLow,
                                      (LPARAM)&nSpinHigh);
                ::SetDlgItemTextA(hDlg, IDC_ZOOM_PERCENT, c.typed);
                AutoPress::Press(hDlg, IDOK);
            }
            else
            {
                // The message is closed first, as it is modal over the zoom dialog. That dialog
                // stays open after a refused OK, so it is then cancelled, or DoModal would not
                // return.
                AutoPress::Press(hDlg, IDOK);        // the range message
                AutoPress::Press(hZoom, IDCANCEL);
            }
        });
        int nResult = (int)dlg.DoModal();
        EXPECT_EQ(10, nSpinLow);
        EXPECT_EQ(500, nSpinHigh);
        EXPECT_EQ(c.accepted ? IDOK : IDCANCEL, nResult);
        // An accepted number shows just the zoom dialog; a refused one adds the message, making
        // two.
        EXPECT_EQ(c.accepted ? 1 : 2, nBoxes);
        if (c.accepted)
        {
            EXPECT_EQ(atoi(c.typed), dlg.m_nZoom);
        }
    }
}

TEST_F(Pages, TheTextDialogsStartEmptyWithTheFocusInTheirField)
{
    CDlgHyperlink url;
    CDlgRubberStamp stamp;
    struct Case { CDialog* pDlg; CString* pText; UINT nEdit; };
    // Each case pairs a dialog with the string member and the edit control that belong together,
    // so one loop can check that OK copies the field into the member.
    const Case cases[] = {
        {&url, &url.m_strURL, IDC_URL_TEXT},
        {&stamp, &stamp.m_strText, IDC_STAMP_TEXT},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.pText->IsEmpty());
        int nFocus = 0;
        AutoPress press([&](HWND hDlg) {
            // The focus is read before anything is typed, so it shows where the dialog itself put
            // it on opening.
            nFocus = ::GetDlgCtrlID(::GetFocus());
            ::SetDlgItemTextA(hDlg, (int)c.nEdit, "typed");
            AutoPress::Press(hDlg, IDOK);
        });
        EXPECT_EQ(IDOK, c.pDlg->DoModal());
        EXPECT_EQ((int)c.nEdit, nFocus);
        EXPECT_STREQ("typed", *c.pText);
    }
}
