// makesample: a developer tool that makes a realistic Quire document.
//
// It lays out synthetic letter-size pages (a heading, paragraphs of body
// text, a picture with a caption), paints them with GDI at 300 dpi, makes
// them look scanned (paper tone, a slight skew, noise and specks), and
// builds the document through the library's flat building interface, with
// the recognised text (paragraphs, lines, words and their boxes, in the
// skewed page's coordinates) matching what was painted.
//
// usage: makesample [-bitmaps] OUTPUT.quire [PAGES [SEED [letter|a4]]]
// Beside the document it writes OUTPUT.quire.txt: one line per page with
// the page's words as built, and OUTPUT.quire.boxes: one line per word,
// "page<TAB>left top right bottom<TAB>face<TAB>points weight italic
// underline<TAB>word" (the box in 1/1440 inch), for checks of the words,
// boxes and fonts read back. With -bitmaps it keeps each page's scanned
// image as it went into the document, OUTPUT.quire.page<N>.bmp, for checks
// of the pages read back.
#include <QuireFlat.h>

#include <windows.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kDpi = 300;
// Letter (8.5 x 11 inch) unless A4 (210 x 297 mm) is asked for.
int kPageWidth = 2550;
int kPageHeight = 3300;
const int kMargin = 300;        // 1 inch
const double kPi = 3.14159265358979323846;

// A small deterministic generator, so every run with one seed makes the
// same document.
class Random
{
public:
    explicit Random(unsigned seed) : m_state(seed * 2654435761u + 12345u) {}
    unsigned Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int Range(int lo, int hi) { return lo + (int)(Next() % (unsigned)(hi - lo + 1)); }

private:
    unsigned m_state;
};

const char* const kVocabulary[] = {
    "archive", "ledger", "quarterly", "report", "survey", "delivery", "invoice", "the",
    "and", "of", "for", "with", "records", "summary", "review", "committee", "notes",
    "members", "approved", "budget", "schedule", "inspection", "district", "office",
    "transfer", "balance", "estimate", "contract", "account", "section", "pages",
    "received", "signed", "copies", "filing", "meeting", "minutes", "motion", "carried",
    "proposal", "submitted", "regional", "library", "catalogue", "shipment", "northern",
    "southern", "harbour", "station", "figures", "annual", "statement", "letters",
};
const int kVocabularySize = sizeof(kVocabulary) / sizeof(kVocabulary[0]);

struct Style
{
    const char* face;
    int points;
    int weight;
    bool italic;
    bool underline;
};

const Style kHeading = { "Arial", 18, 701, false, false };
const Style kBody = { "Times New Roman", 11, 400, false, false };
const Style kEmphasis = { "Times New Roman", 11, 700, false, false };
const Style kCaption = { "Courier New", 9, 400, true, true };

// What was painted, in page pixels before the skew.
struct Word
{
    std::string text;
    RECT box;
};

struct Line
{
    const Style* style;
    RECT box;
    std::vector<Word> words;
};

struct Paragraph
{
    RECT box;
    std::vector<Line> lines;
};

struct PageLayout
{
    std::vector<Paragraph> paragraphs;
    std::vector<RECT> pictures;
};

HFONT MakeFont(const Style& s)
{
    return CreateFontA(-MulDiv(s.points, kDpi, 72), 0, 0, 0, s.weight, s.italic, s.underline,
                       FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, VARIABLE_PITCH, s.face);
}

// The font record handed to the building interface: the point size as the
// height, as the page XML keeps font sizes.
LOGFONTA FontRecord(const Style& s)
{
    LOGFONTA f;
    std::memset(&f, 0, sizeof(f));
    f.lfHeight = s.points;
    f.lfWeight = s.weight;
    f.lfItalic = s.italic ? 1 : 0;
    f.lfUnderline = s.underline ? 1 : 0;
    f.lfCharSet = ANSI_CHARSET;
    bool fixed = std::strcmp(s.face, "Courier New") == 0;
    bool swiss = std::strcmp(s.face, "Arial") == 0;
    f.lfPitchAndFamily = (BYTE)((fixed ? FIXED_PITCH : VARIABLE_PITCH)
                                | (fixed ? FF_MODERN : swiss ? FF_SWISS : FF_ROMAN));
    lstrcpynA(f.lfFaceName, s.face, LF_FACESIZE);
    return f;
}

void Union(RECT& into, const RECT& r)
{
    if (IsRectEmpty(&into))
        into = r;
    else
        UnionRect(&into, &into, &r);
}

// Paints words of one style from x while they fit before right; returns
// the line (its words may be none).
Line PaintRun(HDC dc, const Style& style, std::vector<std::string>& words, int x, int right,
              int top, int& endX)
{
    Line line;
    line.style = &style;
    SetRectEmpty(&line.box);
    HFONT font = MakeFont(style);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SIZE space;
    GetTextExtentPoint32A(dc, " ", 1, &space);
    while (!words.empty())
    {
        const std::string& w = words.front();
        SIZE ext;
        GetTextExtentPoint32A(dc, w.c_str(), (int)w.size(), &ext);
        if (x + ext.cx > right && !line.words.empty())
            break;
        TextOutA(dc, x, top, w.c_str(), (int)w.size());
        Word word;
        word.text = w;
        SetRect(&word.box, x, top, x + ext.cx, top + tm.tmHeight);
        Union(line.box, word.box);
        line.words.push_back(word);
        x += ext.cx + space.cx;
        words.erase(words.begin());
    }
    endX = x;
    SelectObject(dc, old);
    DeleteObject(font);
    return line;
}

int LineHeight(HDC dc, const Style& style)
{
    HFONT font = MakeFont(style);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    return tm.tmHeight + tm.tmExternalLeading;
}

// Width of n words from first in a style, each followed by a space.
int Measure(HDC dc, const Style& style, const std::vector<std::string>& words, size_t first,
            size_t n)
{
    HFONT font = MakeFont(style);
    HGDIOBJ old = SelectObject(dc, font);
    int width = 0;
    for (size_t i = first; i < first + n && i < words.size(); i++)
    {
        std::string w = words[i] + " ";
        SIZE ext;
        GetTextExtentPoint32A(dc, w.c_str(), (int)w.size(), &ext);
        width += ext.cx;
    }
    SelectObject(dc, old);
    DeleteObject(font);
    return width;
}

std::vector<std::string> SomeWords(Random& rnd, int n, bool sentence)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
    {
        std::string w = kVocabulary[rnd.Next() % kVocabularySize];
        if (sentence && i == 0)
            w[0] = (char)toupper(w[0]);
        out.push_back(w);
    }
    if (sentence && !out.empty())
        out.back() += ".";
    return out;
}

// A paragraph of body text from top, between left and right; some lines
// end in emphasised words (a font change in the middle of a printed line,
// which the interface takes as two lines on one baseline).
Paragraph PaintParagraph(HDC dc, Random& rnd, int left, int right, int& top, int sentences)
{
    Paragraph p;
    SetRectEmpty(&p.box);
    std::vector<std::string> words;
    for (int s = 0; s < sentences; s++)
    {
        std::vector<std::string> more = SomeWords(rnd, rnd.Range(6, 14), true);
        words.insert(words.end(), more.begin(), more.end());
    }
    int height = LineHeight(dc, kBody);
    int lineNo = 0;
    while (!words.empty())
    {
        int endX = left;
        if (lineNo % 3 == 1 && words.size() > 4)
        {
            // Regular words, then the next two emphasised, filling the line.
            size_t k = 1;
            while (k + 2 < words.size()
                   && Measure(dc, kBody, words, 0, k + 1) + Measure(dc, kEmphasis, words, k + 1, 2)
                          <= right - left)
                k++;
            std::vector<std::string> head(words.begin(), words.begin() + k);
            std::vector<std::string> tail(words.begin() + k, words.begin() + k + 2);
            words.erase(words.begin(), words.begin() + k + 2);
            Line first = PaintRun(dc, kBody, head, left, INT_MAX, top, endX);
            Line second = PaintRun(dc, kEmphasis, tail, endX, right, top, endX);
            // What did not fit after all starts the next line.
            words.insert(words.begin(), tail.begin(), tail.end());
            Union(p.box, first.box);
            p.lines.push_back(first);
            if (!second.words.empty())
            {
                Union(p.box, second.box);
                p.lines.push_back(second);
            }
        }
        else
        {
            Line line = PaintRun(dc, kBody, words, left, right, top, endX);
            Union(p.box, line.box);
            p.lines.push_back(line);
        }
        top += height;
        lineNo++;
    }
    top += height / 2;
    return p;
}

Paragraph PaintSingleLine(HDC dc, const Style& style, std::vector<std::string> words, int left,
                          int right, int& top)
{
    Paragraph p;
    int endX = 0;
    Line line = PaintRun(dc, style, words, left, right, top, endX);
    p.box = line.box;
    p.lines.push_back(line);
    top += LineHeight(dc, style) * 3 / 2;
    return p;
}

// A picture: a tonal gradient with a few shapes, as a photograph would
// stand on the page.
void PaintPicture(HDC dc, const RECT& r, Random& rnd)
{
    int w = r.right - r.left;
    for (int x = 0; x < w; x += 4)
    {
        int t = x * 255 / (w > 0 ? w : 1);
        HBRUSH b = CreateSolidBrush(RGB(60 + t / 2, 90 + t / 3, 160 - t / 3));
        RECT strip = { r.left + x, r.top, r.left + x + 4, r.bottom };
        FillRect(dc, &strip, b);
        DeleteObject(b);
    }
    for (int i = 0; i < 5; i++)
    {
        int cx = rnd.Range(r.left + 60, r.right - 60);
        int cy = rnd.Range(r.top + 60, r.bottom - 60);
        int rad = rnd.Range(30, 90);
        HBRUSH b = CreateSolidBrush(RGB(rnd.Range(120, 250), rnd.Range(80, 220), rnd.Range(40, 200)));
        HGDIOBJ old = SelectObject(dc, b);
        Ellipse(dc, cx - rad, cy - rad, cx + rad, cy + rad);
        SelectObject(dc, old);
        DeleteObject(b);
    }
    FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

PageLayout PaintPage(HDC dc, int pageNo, Random& rnd)
{
    PageLayout layout;
    int left = kMargin, right = kPageWidth - kMargin;
    int top = kMargin;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(16, 16, 24));

    std::vector<std::string> heading = SomeWords(rnd, 3, false);
    heading.insert(heading.begin(), "Page");
    heading.insert(heading.begin() + 1, std::to_string(pageNo));
    layout.paragraphs.push_back(PaintSingleLine(dc, kHeading, heading, left, right, top));

    for (int i = 0; i < 2; i++)
        layout.paragraphs.push_back(PaintParagraph(dc, rnd, left, right, top, rnd.Range(2, 4)));

    if (pageNo % 3 != 0)
    {
        RECT picture = { left + 200, top, right - 200, top + 700 };
        PaintPicture(dc, picture, rnd);
        layout.pictures.push_back(picture);
        top = picture.bottom + 40;
        std::vector<std::string> caption = SomeWords(rnd, 5, true);
        caption.insert(caption.begin(), "Figure");
        caption.insert(caption.begin() + 1, std::to_string(pageNo) + ":");
        layout.paragraphs.push_back(PaintSingleLine(dc, kCaption, caption, left + 200, right, top));
    }
    while (top < kPageHeight - kMargin - 600)
        layout.paragraphs.push_back(PaintParagraph(dc, rnd, left, right, top, rnd.Range(2, 5)));
    return layout;
}

// The skew of a scan: a rotation by angle about the page centre.
struct Skew
{
    double c, s;
    void Apply(double x, double y, double& ox, double& oy) const
    {
        double dx = x - kPageWidth / 2.0, dy = y - kPageHeight / 2.0;
        ox = kPageWidth / 2.0 + c * dx - s * dy;
        oy = kPageHeight / 2.0 + s * dx + c * dy;
    }
    RECT Box(const RECT& r) const
    {
        double xs[4] = { (double)r.left, (double)r.right, (double)r.left, (double)r.right };
        double ys[4] = { (double)r.top, (double)r.top, (double)r.bottom, (double)r.bottom };
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (int i = 0; i < 4; i++)
        {
            double x, y;
            Apply(xs[i], ys[i], x, y);
            minX = x < minX ? x : minX;
            maxX = x > maxX ? x : maxX;
            minY = y < minY ? y : minY;
            maxY = y > maxY ? y : maxY;
        }
        RECT out = { (LONG)std::floor(minX), (LONG)std::floor(minY), (LONG)std::ceil(maxX),
                     (LONG)std::ceil(maxY) };
        return out;
    }
};

// Clean page (top-down BGR rows) to scanned page: skewed with bilinear
// sampling, on paper tone, with grain and specks.
std::vector<BYTE> Scan(const BYTE* clean, int stride, const Skew& skew, Random& rnd)
{
    std::vector<BYTE> out((size_t)stride * kPageHeight);
    const BYTE paper[3] = { 226, 238, 244 };   // B, G, R: a warm off-white
    for (int y = 0; y < kPageHeight; y++)
    {
        BYTE* row = &out[(size_t)y * stride];
        for (int x = 0; x < kPageWidth; x++)
        {
            // Inverse rotation: where this scanned pixel came from.
            double dx = x - kPageWidth / 2.0, dy = y - kPageHeight / 2.0;
            double sx = kPageWidth / 2.0 + skew.c * dx + skew.s * dy;
            double sy = kPageHeight / 2.0 - skew.s * dx + skew.c * dy;
            int ix = (int)std::floor(sx), iy = (int)std::floor(sy);
            double fx = sx - ix, fy = sy - iy;
            int grain = (int)(rnd.Next() % 13) - 6;
            for (int ch = 0; ch < 3; ch++)
            {
                double v = 0;
                for (int k = 0; k < 4; k++)
                {
                    int px = ix + (k & 1), py = iy + (k >> 1);
                    double wgt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
                    double sample = 255;
                    if (px >= 0 && py >= 0 && px < kPageWidth && py < kPageHeight)
                        sample = clean[(size_t)py * stride + 3 * px + ch];
                    v += wgt * sample;
                }
                // White paper takes the paper tone; ink stays dark.
                v = v * paper[ch] / 255.0 + grain;
                row[3 * x + ch] = (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    for (int i = 0; i < 400; i++)
    {
        int x = rnd.Range(0, kPageWidth - 3), y = rnd.Range(0, kPageHeight - 3);
        int size = rnd.Range(1, 3);
        for (int yy = 0; yy < size; yy++)
            for (int xx = 0; xx < size; xx++)
                std::memset(&out[(size_t)(y + yy) * stride + 3 * (x + xx)], 40, 3);
    }
    return out;
}

bool WriteBmp(const char* path, const std::vector<BYTE>& topDown, int stride)
{
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    std::memset(&fh, 0, sizeof(fh));
    std::memset(&ih, 0, sizeof(ih));
    ih.biSize = sizeof(ih);
    ih.biWidth = kPageWidth;
    ih.biHeight = kPageHeight;   // bottom-up, as most scanners write
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = (DWORD)(stride * kPageHeight);
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = (LONG)(kDpi * 39.3696 + 0.5);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    FILE* f = std::fopen(path, "wb");
    if (f == NULL)
        return false;
    bool ok = std::fwrite(&fh, sizeof(fh), 1, f) == 1 && std::fwrite(&ih, sizeof(ih), 1, f) == 1;
    for (int y = kPageHeight - 1; y >= 0 && ok; y--)
        ok = std::fwrite(&topDown[(size_t)y * stride], (size_t)stride, 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

// Page pixels at 300 dpi to document units (1/1440 inch).
RECT ToDocument(const RECT& r)
{
    RECT d = { MulDiv(r.left, 1440, kDpi), MulDiv(r.top, 1440, kDpi),
               MulDiv(r.right, 1440, kDpi), MulDiv(r.bottom, 1440, kDpi) };
    return d;
}

int Fail(const char* what, UINT code)
{
    std::fprintf(stderr, "makesample: %s failed (code %u)\n", what, code);
    Close();
    return 1;
}

#define CHECK(call)                                                          \
    do                                                                       \
    {                                                                        \
        UINT code_ = (call);                                                 \
        if (code_ != 0)                                                      \
            return Fail(#call, code_);                                       \
    } while (0)

// Builds one page of the document from its layout and scanned image.
int BuildPage(int pageNo, const PageLayout& layout, const Skew& skew, const char* bmpPath,
              std::string& words, std::string& boxes)
{
    RECT page = { 0, 0, MulDiv(kPageWidth, 1440, kDpi), MulDiv(kPageHeight, 1440, kDpi) };
    CHECK(BeginQuirePage(pageNo, &page));
    CHECK(PageDIB(bmpPath));
    for (size_t i = 0; i < layout.pictures.size(); i++)
    {
        RECT r = ToDocument(skew.Box(layout.pictures[i]));
        CHECK(RegionImage(&r, 0));
    }
    for (size_t p = 0; p < layout.paragraphs.size(); p++)
    {
        const Paragraph& para = layout.paragraphs[p];
        RECT pr = ToDocument(skew.Box(para.box));
        CHECK(RegionParagraph(&pr));
        for (size_t l = 0; l < para.lines.size(); l++)
        {
            const Line& line = para.lines[l];
            RECT lr = ToDocument(skew.Box(line.box));
            LOGFONTA font = FontRecord(*line.style);
            CHECK(RegionTextLine(&lr, &font));
            for (size_t w = 0; w < line.words.size(); w++)
            {
                RECT wr = ToDocument(skew.Box(line.words[w].box));
                CHECK(RegionText(&wr, line.words[w].text.c_str()));
                words += line.words[w].text + " ";
                const Style& st = *line.style;
                char box[160];
                std::snprintf(box, sizeof(box), "%d\t%ld %ld %ld %ld\t%s\t%d %d %d %d\t", pageNo,
                              wr.left, wr.top, wr.right, wr.bottom, st.face, st.points, st.weight,
                              st.italic ? 1 : 0, st.underline ? 1 : 0);
                boxes += box + line.words[w].text + "\n";
            }
        }
    }
    CHECK(EndQuirePage());
    return 0;
}
}

int main(int argc, char** argv)
{
    bool keepBitmaps = argc > 1 && std::strcmp(argv[1], "-bitmaps") == 0;
    if (keepBitmaps)
    {
        argc--;
        argv++;
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: makesample [-bitmaps] OUTPUT.quire [PAGES [SEED [letter|a4]]]\n");
        return 2;
    }
    const char* output = argv[1];
    int pages = argc > 2 ? std::atoi(argv[2]) : 3;
    unsigned seed = argc > 3 ? (unsigned)std::atoi(argv[3]) : 1;
    if (argc > 4 && std::strcmp(argv[4], "a4") == 0)
    {
        kPageWidth = 2480;
        kPageHeight = 3508;
    }
    else if (argc > 4 && std::strcmp(argv[4], "letter") != 0)
    {
        std::fprintf(stderr, "makesample: the page size is letter or a4\n");
        return 2;
    }
    if (pages < 1 || pages > 50)
    {
        std::fprintf(stderr, "makesample: 1 to 50 pages\n");
        return 2;
    }
    Random rnd(seed);
    std::string scratchBmp = std::string(output) + ".page.bmp";

    CHECK(Create(output));
    if (!SetTitle("Sample scanned document") || !SetSubject("Synthetic scans for tests")
        || !SetAuthor("makesample") || !SetKeywords("sample scan test")
        || !SetComments("Pages painted with GDI at 300 dpi, skewed and noisy.")
        || !SetAppname("makesample"))
        return Fail("summary", 0);
    CHECK(BeginQuireDoc());

    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof(bi));
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kPageWidth;
    bi.bmiHeader.biHeight = -kPageHeight;   // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    const int stride = (kPageWidth * 3 + 3) & ~3;
    std::string allWords, allBoxes;
    for (int pageNo = 1; pageNo <= pages; pageNo++)
    {
        HDC dc = CreateCompatibleDC(NULL);
        void* bits = NULL;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
        if (dc == NULL || bmp == NULL || bits == NULL)
            return Fail("CreateDIBSection", 0);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT all = { 0, 0, kPageWidth, kPageHeight };
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        PageLayout layout = PaintPage(dc, pageNo, rnd);
        GdiFlush();

        double angle = ((pageNo % 2) ? 0.35 : -0.25) * kPi / 180.0;
        Skew skew = { std::cos(angle), std::sin(angle) };
        std::vector<BYTE> scanned = Scan((const BYTE*)bits, stride, skew, rnd);
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        std::string bmpPath = keepBitmaps
                                  ? std::string(output) + ".page" + std::to_string(pageNo) + ".bmp"
                                  : scratchBmp;
        if (!WriteBmp(bmpPath.c_str(), scanned, stride))
            return Fail("writing the page bitmap", 0);

        std::string words;
        if (BuildPage(pageNo, layout, skew, bmpPath.c_str(), words, allBoxes) != 0)
            return 1;
        allWords += words + "\n";
    }
    if (!keepBitmaps)
        DeleteFileA(scratchBmp.c_str());
    CHECK(EndQuireDoc());
    if (!RecordSaveDate())
        return Fail("summary", 0);
    Close();

    std::string listPath = std::string(output) + ".txt";
    FILE* f = std::fopen(listPath.c_str(), "wb");
    if (f == NULL || std::fwrite(allWords.data(), 1, allWords.size(), f) != allWords.size())
        return Fail("writing the word list", 0);
    std::fclose(f);
    std::string boxPath = std::string(output) + ".boxes";
    f = std::fopen(boxPath.c_str(), "wb");
    if (f == NULL || std::fwrite(allBoxes.data(), 1, allBoxes.size(), f) != allBoxes.size())
        return Fail("writing the word boxes", 0);
    std::fclose(f);
    std::printf("makesample: %s, %d pages\n", output, pages);
    return 0;
}
