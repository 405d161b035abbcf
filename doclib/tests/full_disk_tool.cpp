// Windows side of the full-disk check (full_disk_check.py): makes documents
// and runs one write path of the library on them, printing its answer.
//
//   full_disk_tool make DOC PAGES           a document of PAGES pages
//   full_disk_tool PATH ARGS...             one write path (see below)
//   full_disk_tool check DOC                "PAGES n" when DOC opens
//
// Each run prints "RESULT code" (0 success) and exits 0, whatever the code:
// a process that dies instead is what the check looks for.
#include <DIB.h>
#include <Quire.h>
#include <QuireFlat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

UINT MakeDoc(const char* path, int pages, int seed)
{
    DeleteFileA(path);
    UINT code = Create(path);
    if (code == 0)
        code = BeginQuireDoc();
    // The page bitmaps come from the working folder, not from the disk
    // under test.
    const std::string bmp = "full_disk_page.bmp";
    for (int i = 1; i <= pages && code == 0; i++)
    {
        RECT page = {0, 0, 1440 * 2, 1440 * 2};
        code = BeginQuirePage(i, &page);
        if (code != 0)
            break;
        CDIB dib(200, 160, 24);
        dib.SetXRes(100);
        dib.SetYRes(100);
        for (int y = 0; y < 160; y++)
        {
            BYTE* line = (BYTE*)dib.GetLine(y);
            for (int x = 0; x < 600; x++)
                line[x] = (BYTE)((x * 7 + y * 13 + i * 31 + seed * 17) ^ (x * y));
        }
        {
            CFile f(bmp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
            dib.SaveImage(f);
        }
        code = PageDIB(bmp.c_str());
        RECT r = {100, 100, 1000, 300};
        LOGFONTA font;
        memset(&font, 0, sizeof(font));
        font.lfHeight = 200;
        font.lfWeight = 400;
        strcpy(font.lfFaceName, "Arial");
        if (code == 0)
            code = RegionParagraph(&r);
        if (code == 0)
            code = RegionTextLine(&r, &font);
        std::string word = "w" + std::to_string(i);
        if (code == 0)
            code = RegionText(&r, word.c_str());
        UINT end = EndQuirePage();
        if (code == 0)
            code = end;
    }
    if (code == 0)
        code = EndQuireDoc();
    SetTitle("full disk");
    Close();
    DeleteFileA(bmp.c_str());
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    CoInitialize(NULL);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc < 3)
        return 2;
    std::string what = argv[1];
    UINT code = 99;
    if (what == "make" && argc == 4)
        code = MakeDoc(argv[2], atoi(argv[3]), 1);
    else if (what == "build" && argc == 3)   // a new document, built page by page
        code = MakeDoc(argv[2], 3, 2);
    else if (what == "summary" && argc == 3)   // the summary saved in place
    {
        code = Load(argv[2]);
        if (code == 0)
        {
            SetTitle("a new title that is rather longer than the one before it");
            SetAuthor("someone");
            code = SaveSummary() == 1 ? 0 : 4;
            Close();   // the answer of the write: reload and compare below
            if (code == 0)
            {
                CQuire q;
                code = q.Load(argv[2]);
                if (code == 0)
                    code = q.GetSummary()->GetTitle() ==
                                   "a new title that is rather longer than the one before it"
                               ? 0
                               : 4;
                q.Close();
            }
        }
    }
    else if (what == "close" && argc == 3)   // the document written by Close
    {
        CQuire q;
        code = q.Load(argv[2]);
        if (code == 0)
        {
            q.GetSummary()->SetTitle("closed with a title");
            code = q.Close();
        }
    }
    else if (what == "append" && argc == 4)
        code = Append(argv[2], argv[3]);
    else if (what == "poptop" && argc == 4)
        code = PopTopPage(argv[2], argv[3]);
    else if (what == "unstack" && argc == 3)
        code = UnStack(argv[2]);
    else if (what == "move" && argc == 3)
        code = MoveToPage(argv[2], 1, 3);
    else if (what == "remove" && argc == 3)
        code = RemovePage(argv[2], 2);
    else if (what == "copy" && argc == 4)   // the working copy saved to a path
    {
        CQuire source;
        code = source.Load(argv[2]);
        if (code == 0)
        {
            CQuire copy(&source, argv[3]);
            code = copy.GetCopyResult();
            if (code == 0)
                code = copy.Close();
        }
    }
    else if (what == "check" && argc == 3)
    {
        CQuire q;
        code = q.Load(argv[2]);
        if (code == 0)
        {
            printf("PAGES %u\n", q.GetNumPages());
            CDIB* dib = NULL;
            for (UINT p = 1; p <= q.GetNumPages() && code == 0; p++)
            {
                code = q.GetDIB((int)p, &dib, 0);
                if (code == 0 && (dib == NULL || dib->m_lpBits == NULL))
                    code = 5;
                delete dib;
                dib = NULL;
                CQuireXMLRoot* tree = NULL;
                if (code == 0)
                    code = q.GetPage((int)p, &tree);
                delete tree;
            }
            q.Close();
        }
    }
    printf("RESULT %u\n", code);
    return 0;
}
