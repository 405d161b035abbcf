// The viewer as a user waits on it: the program starts in this process as
// Quireview.exe does, then each step is timed from its command until the
// view has painted: opening a document with its first page, turning to the
// next page, zooming out and in.  The reference is the document library's
// decode of the same page at the screen's resolution, the least any page
// turn must do.  Runs are interleaved and each figure is the median; the
// process's peak private bytes are sampled over each step.
//
//   viewer_bench [--runs N] DOCUMENT        (a document from makesample)
#include "QuireviewApp.h"

#include <CodexView.h>
#include <DIB.h>
#include <Engine.h>
#include <Frames.h>
#include <Quire.h>
#include <ViewerRes.h>
#include "benchutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

class CBenchApp : public CQuireviewApp
{
public:
    BOOL Start()
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_SHOW);
        m_lpCmdLine = (LPTSTR) "";
        return InitInstance();
    }
};

CBenchApp theApp;

void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
    {
        if (!theApp.PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

CCodexView* ActiveView()
{
    CMDIFrameWnd* pMain = (CMDIFrameWnd*)theApp.m_pMainWnd;
    CMDIChildWnd* pChild = pMain != NULL ? pMain->MDIGetActive() : NULL;
    CView* pView = pChild != NULL ? pChild->GetActiveView() : NULL;
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CCodexView)) ? (CCodexView*)pView : NULL;
}

// The command's effects, then the view painted.
void Painted()
{
    Pump();
    CCodexView* pView = ActiveView();
    if (pView != NULL)
        pView->UpdateWindow();
    Pump();
}

void Command(UINT nID)
{
    theApp.m_pMainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    Painted();
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Step
{
    const char* what;
    std::vector<double> ms;
    SIZE_T peak = 0;
};

void Timed(Step& step, const std::function<void()>& f)
{
    PeakSampler sampler;
    sampler.Start();
    double t0 = Now();
    f();
    step.ms.push_back((Now() - t0) * 1000);
    SIZE_T peak = sampler.Stop();
    step.peak = std::max(step.peak, peak);
}

} // namespace

int main(int argc, char** argv)
{
    int nRuns = 5;
    const char* path = NULL;
    for (int i = 1; i < argc; i++)
    {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            nRuns = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (path == NULL)
    {
        std::fprintf(stderr, "usage: viewer_bench [--runs N] DOCUMENT\n");
        return 2;
    }
    // An open document is held denying others: the benchmark works on a
    // copy of its own.
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    std::string copy = std::string(temp) + "viewer_bench.quire";
    if (!::CopyFileA(path, copy.c_str(), FALSE))
    {
        std::fprintf(stderr, "viewer_bench: %s cannot be read\n", path);
        return 1;
    }
    const char* original = path;
    path = copy.c_str();
    // The program's own command line is the framework's to parse: it must
    // see none (the document is opened, and timed, below).
    __argc = 1;
    if (!theApp.Start())
    {
        std::fprintf(stderr, "viewer_bench: the viewer did not start\n");
        return 1;
    }
    theApp.m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    Pump();
    int nDpi = 96;
    {
        HDC hScreen = ::GetDC(NULL);
        nDpi = ::GetDeviceCaps(hScreen, LOGPIXELSX);
        ::ReleaseDC(NULL, hScreen);
    }

    Step decode{"reference: the page decoded at the screen's resolution", {}, 0};
    Step open{"open the document, page 1 painted", {}, 0};
    Step next{"next page painted", {}, 0};
    Step zoomOut{"zoom to 50 %, painted", {}, 0};
    Step zoomIn{"zoom to 200 %, painted", {}, 0};
    SIZE_T base = PrivateBytes();
    CSize page(0, 0);
    for (int run = 0; run < nRuns; run++)
    {
        Timed(decode, [&] {
            CQuire file;
            CDIB* pDIB = NULL;
            if (file.Load(path) == 0 && file.GetDIB(2, &pDIB, nDpi) == 0 && pDIB != NULL)
                page = pDIB->GetSize();
            delete pDIB;
            file.Discard();
        });
        CDocument* pDoc = NULL;
        Timed(open, [&] {
            pDoc = theApp.OpenDocumentFile(path);
            Painted();
        });
        if (pDoc == NULL || ActiveView() == NULL)
        {
            std::fprintf(stderr, "viewer_bench: %s did not open\n", path);
            return 1;
        }
        ((CMDIFrameWnd*)theApp.m_pMainWnd)->MDIMaximize(((CMDIFrameWnd*)theApp.m_pMainWnd)->MDIGetActive());
        Painted();
        Timed(next, [] { Command(ID_PAGE_NEXT); });
        Timed(zoomOut, [] { Command(ID_ZOOM_50); });
        Timed(zoomIn, [] { Command(ID_ZOOM_200); });
        Command(ID_ZOOM_100);
        theApp.CloseAllDocuments(TRUE);
        Pump();
    }
    SIZE_T end = PrivateBytes();

    std::printf("%s: page 2 is %ld x %ld at %d dpi on the screen\n", original, page.cx, page.cy, nDpi);
    std::printf("medians of %d interleaved runs, ms; peak private MB over the step\n", nRuns);
    std::printf("%-55s %9s %9s %9s\n", "", "ms", "x decode", "peak MB");
    double ref = Median(decode.ms);
    for (Step* s : {&decode, &open, &next, &zoomOut, &zoomIn})
    {
        double m = Median(s->ms);
        std::printf("%-55s %9.1f %9.2f %9.1f\n", s->what, m, ref > 0 ? m / ref : 0.0,
                    s->peak / 1048576.0);
    }
    std::printf("private MB at start %.1f, after %d opens and closes %.1f\n", base / 1048576.0,
                nRuns, end / 1048576.0);
    if (theApp.m_pMainWnd != NULL)
        theApp.m_pMainWnd->DestroyWindow();
    Pump();
    theApp.ExitInstance();
    ::DeleteFileA(copy.c_str());
    return 0;
}
