// Speed and memory of the bitmap operations on a scanned page: 2480 x 3508
// pixels, 24 bits, 300 dpi (A4). Each operation runs in a process of its own
// so that the process's peak memory belongs to that operation alone.
//
//   dibbench                 all operations, one table
//   dibbench OPERATION       one operation (as the table's rows run it)
//   dibbench --write FILE    the page as a BMP file (for the comparison script)
#include "DIB.h"
#include "benchutil.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kWidth = 2480, kHeight = 3508, kDpi = 300, kRuns = 6;

// Something like a scanned page: light paper with a little noise, dark
// strokes and a coloured patch.
void PaintPage(CDIB& d)
{
    unsigned seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        BYTE* p = static_cast<BYTE*>(d.GetLine(y));
        bool textRow = (y / 24) % 3 == 1;
        for (int x = 0; x < kWidth; ++x, p += 3) {
            seed = seed * 1103515245u + 12345u;
            int noise = (seed >> 16) & 7;
            int v = 236 + noise;
            if (textRow && ((x / 7) % 5 < 2) && x > 200 && x < 2280)
                v = 30 + noise;
            p[0] = p[1] = p[2] = (BYTE)v;
            if (y > 2600 && y < 3200 && x > 300 && x < 1200) {
                p[0] = (BYTE)(v / 3);
                p[2] = (BYTE)(v - 20);
            }
        }
    }
    d.SetXRes(kDpi);
    d.SetYRes(kDpi);
}

BYTE g_identity[256];

bool RunOperation(const std::string& op, CDIB& page)
{
    if (op == "plain-loop") {
        // Reads and writes every byte of the page once.
        BYTE* p = page.m_lpBits;
        BYTE* end = p + page.m_lpBMIH->biSizeImage;
        for (; p < end; ++p)
            *p = (BYTE)(255 - *p);
        return true;
    }
    if (op == "scale-thumbnail")
        return page.ScaleImage(12, 12) && page.GetWidth() <= 100;
    if (op == "scale-half")
        return page.ScaleImage(150, 150);
    if (op == "enhance-display")
        return page.EnhanceDispImage(1, g_identity);
    if (op == "enhance-print")
        return page.EnhancePrintImage(1, g_identity);
    if (op == "rotate-90")
        return page.Rotate90Image(0, 0);
    if (op == "rotate-180")
        return page.Rotate180Image();
    if (op == "flip-horizontal")
        return page.HorizFlipImage();
    if (op == "flip-vertical")
        return page.VertFlipImage();
    if (op == "crop") {
        RECT r = {100, 100, kWidth - 100, kHeight - 100};
        return page.CropImage(r, 0);
    }
    return false;
}

const char* const kOperations[] = {
    "plain-loop", "scale-half", "scale-thumbnail", "enhance-display", "enhance-print",
    "rotate-90", "rotate-180", "flip-horizontal", "flip-vertical", "crop",
};

// One operation: prints "name milliseconds copies-of-the-page-at-peak".
int RunOne(const std::string& op)
{
    for (int i = 0; i < 256; ++i)
        g_identity[i] = (BYTE)i;
    SIZE_T base = PrivateBytes();
    double pageBytes = (double)kWidth * 3 * kHeight;
    std::vector<double> times;
    double copies = 0;
    for (int run = 0; run < kRuns; ++run) {
        CDIB page(kWidth, kHeight, 24);
        if (!page.m_lpBits) {
            std::printf("%s: no memory for the page\n", op.c_str());
            return 1;
        }
        PaintPage(page);
        // The first run measures memory (sampled), the others time.
        PeakSampler sampler;
        if (run == 0)
            sampler.Start();
        double t0 = Now();
        bool ok = RunOperation(op, page);
        double t1 = Now();
        SIZE_T peak = run == 0 ? sampler.Stop() : 0;
        if (!ok) {
            std::printf("%s: failed\n", op.c_str());
            return 1;
        }
        if (run == 0)
            copies = (double)(peak - base) / pageBytes;
        else
            times.push_back((t1 - t0) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-16s %9.1f ms %6.2f\n", op.c_str(), times[times.size() / 2], copies);
    return 0;
}

int WritePage(const char* path)
{
    CDIB page(kWidth, kHeight, 24);
    if (!page.m_lpBits)
        return 1;
    PaintPage(page);
    try {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        return page.SaveImage(f) ? 0 : 1;
    } catch (CException* e) {
        e->Delete();
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "--write"))
        return WritePage(argv[2]);
    if (argc == 2)
        return RunOne(argv[1]);
    std::printf("page %d x %d x 24 bits at %d dpi; median of %d timed runs; peak memory in copies of the page\n",
                kWidth, kHeight, kDpi, kRuns - 1);
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, MAX_PATH);
    int status = 0;
    for (const char* op : kOperations) {
        std::string cmd = std::string("\"") + self + "\" " + op;
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        std::vector<char> line(cmd.begin(), cmd.end());
        line.push_back(0);
        std::fflush(stdout);
        if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
            std::printf("%s: cannot start\n", op);
            status = 1;
            continue;
        }
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        if (code)
            status = 1;
    }
    return status;
}
