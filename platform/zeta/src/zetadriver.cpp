// The driver: plays the engine's side of the source protocol over a whole
// document and keeps what the source delivered, or writes it out.
#include "zetabase.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// Bounds on what a source may claim, so a faulty one cannot make the
// driver loop or allocate without end.
const long kMaxPages = 100000;
const int kMaxRegions = 100000;
const int kMaxParagraphs = 1000000;
const int kDefaultStripRows = 256;

// Only the first failure is kept, in the page and in the run separately, so a later error caused
// by an earlier one cannot hide where things began to go wrong. The page may be NULL for failures
// that happen before any page exists.
void Fail(ZETA_PAGE* page, ZETA_RUN& run, const char* step, ESTATUS status)
{
    if (page != NULL && page->status == ZETA_OK)
    {
        page->status = status;
        page->failedStep = step;
    }
    if (run.status == ZETA_OK)
    {
        run.status = status;
        run.failedStep = step;
    }
}

// Negotiates in three steps on one strip object: MatchHolder yields the page's geometry,
// ConfirmHolder settles the strip height, and each Pull refills the same strip. The strip belongs
// to this function from MatchHolder on, so every exit deletes it.
void PullImage(ESTORE* store, const ZETA_OPTIONS& options, ZETA_PAGE& page, ZETA_RUN& run)
{
    store->Rewind();
    // A strip as tall as can be asked for: the store answers with the
    // page's geometry, its height cut to the page's.
    EBITMAP_STRIP request;
    // The type asked for here must agree with the channel count below: type 0 goes with one byte
    // per pixel, type 1 with three.
    request.SetBitmapType(options.grey ? 0 : 1);
    request.SetXResolution(300);
    request.SetYResolution(300);
    request.SetWidth(1);
    request.SetHeight(1 << 20);
    EHOLDER* holder = NULL;
    ESTATUS status = store->MatchHolder(&request, &holder);
    // The class is checked before the static_cast, since the store chooses what it returns.
    // Deleting a NULL holder does nothing, so one branch serves all three cases.
    if (status != ZETA_OK || holder == NULL || !holder->IsA(ZETA_CLASS_BITMAP_STRIP))
    {
        delete holder;
        Fail(&page, run, "MatchHolder (bitmap)", status != ZETA_OK ? status : ZETA_E_NOTHING);
        return;
    }
    EBITMAP_STRIP* strip = static_cast<EBITMAP_STRIP*>(holder);
    const int width = strip->GetWidth(), height = strip->GetHeight();
    const int channels = options.grey ? 1 : 3;
    const int rows = options.stripRows > 0 ? options.stripRows : kDefaultStripRows;
    // The product is taken in 64 bits because it can exceed an int: 40000 x 40000 x 3 is 4.8
    // billion, which is refused here as above 1 GiB instead of wrapping to a small number.
    if (width <= 0 || height <= 0 || (long long)width * height * channels > (1LL << 30))
    {
        delete strip;
        Fail(&page, run, "bitmap geometry", ZETA_E_NOTHING);
        return;
    }
    // The strip is cut to the working height only after the full height has been read from it; the
    // full height travels on as the total height.
    strip->SetHeight(rows < height ? rows : height);
    strip->SetTotalHeight(height);
    status = store->ConfirmHolder(strip);
    if (status != ZETA_OK)
    {
        delete strip;
        Fail(&page, run, "ConfirmHolder", status);
        return;
    }
    page.width = width;
    page.height = height;
    page.xres = strip->GetXResolution();
    page.yres = strip->GetYResolution();
    page.channels = channels;
    const size_t rowBytes = (size_t)width * (size_t)channels;
    // Starts all zero, so rows that are never delivered stay zero when a pull fails midway.
    page.pixels.assign(rowBytes * (size_t)height, 0);
    // Room for every strip, a partial last one and one spare. A page of 1000 rows in strips of 256
    // needs 4 pulls and is allowed 1000 / 256 + 2 = 5.
    const int maxPulls = height / strip->GetHeight() + 2;
    for (int pull = 0; pull < maxPulls; pull++)
    {
        status = store->Pull(strip);
        // Both accepted codes mean that the strip holds rows; any other code ends the loop with
        // the rows copied so far kept.
        if (status != ZETA_S_MORE && status != ZETA_S_LASTSTRIP)
        {
            Fail(&page, run, "Pull (bitmap)", status);
            break;
        }
        page.strips++;
        const BYTE* data = strip->GetAddress();
        const int first = strip->GetFirstRow();
        const int line = strip->GetBytesPerLine();
        // Rows outside the page are dropped: a strip of 256 rows starting at row 768 of a 1000-row
        // page contributes 232. Source lines are stepped by their own padded length while the page
        // is stored without padding, so 101 pixels of 3 bytes advance 304 bytes in the strip but
        // 303 in the page.
        for (int r = 0; data != NULL && r < strip->GetHeight() && first + r < height; r++)
            if (first + r >= 0)
                std::memcpy(&page.pixels[(size_t)(first + r) * rowBytes], data + (size_t)r * line,
                            rowBytes);
        if (status == ZETA_S_LASTSTRIP)
            break;
    }
    // The status can still be ZETA_S_MORE here only when the pull limit ran out, as every other
    // code left the loop by a break.
    if (status == ZETA_S_MORE)
        Fail(&page, run, "Pull (bitmap): no last strip", ZETA_E_NOTHING);
    delete strip;
}

// Groups the characters of a line into words, copying everything, so the result outlives the text
// record it was read from.
ZETA_LINE ReadLine(const ETEXTLINE& line)
{
    ZETA_LINE out;
    const EANYCODE_CHAR* chars = line.GetChars();
    for (int k = 0; k < line.GetCount(); k++)
    {
        const EANYCODE_CHAR& c = chars[k];
        // The first character opens a word even without a wordStart mark; otherwise back() below
        // would be called on an empty list.
        if (c.wordStart || out.words.empty())
        {
            ZETA_WORD w;
            w.left = c.left;
            w.right = c.right;
            w.top = c.top;
            w.bottom = c.bottom;
            w.font = c.font;
            w.pointSize = c.pointSize;
            // Font, size and style come from the word's first character alone. The line-end bit
            // describes a position in the line, so it is kept out of the word's style.
            w.style = c.style & ~ZETA_STYLE_LINEEND;
            out.words.push_back(w);
        }
        ZETA_WORD& w = out.words.back();
        w.text += (wchar_t)c.code;
        // A right edge of -1 carries no position: the character adds its code to the text but
        // leaves the box as it was. Top and bottom stay those of the first character.
        if (c.right != -1)
            w.right = c.right;
    }
    return out;
}

// Uses the list form of MatchHolder and a single Pull, where the image needs many. The region
// index is stored with the text so that it can be matched to its region later.
void PullText(ESTORE* store, int region, ZETA_PAGE& page, ZETA_RUN& run)
{
    EOCRTEXT request;
    EHOLDER** list = NULL;
    ESTATUS status = store->MatchHolder(&request, &list);
    // The array and the holder in it are separate allocations. The holder is taken out first, then
    // the array is freed, and the holder is deleted on its own further down.
    EHOLDER* holder = list != NULL ? list[0] : NULL;
    delete[] list;
    if (status != ZETA_OK || holder == NULL || !holder->IsA(ZETA_CLASS_OCRTEXT))
    {
        delete holder;
        Fail(&page, run, "MatchHolder (text)", status != ZETA_OK ? status : ZETA_E_NOTHING);
        return;
    }
    EOCRTEXT* text = static_cast<EOCRTEXT*>(holder);
    status = store->Pull(text);
    // Text arrives whole, so success is ZETA_OK here and not one of the strip codes.
    if (status != ZETA_OK)
    {
        delete text;
        Fail(&page, run, "Pull (text)", status);
        return;
    }
    ZETA_TEXT out;
    out.region = region;
    out.language = text->GetLanguage();
    ETEXTPAR* first = text->GetParagraphs();
    ETEXTPAR* p = first;
    // Paragraphs form a ring, so the walk ends on coming back to the first one. A lone paragraph
    // is its own successor and gives exactly one pass; NULL and the count limit end a list that
    // never closes.
    for (int n = 0; p != NULL && n < kMaxParagraphs; n++)
    {
        ZETA_PARAGRAPH para;
        para.format = p->Format();
        for (const ETEXTLINE* line = p->GetFirstLine(); line != NULL; line = line->GetNext())
            para.lines.push_back(ReadLine(*line));
        out.paragraphs.push_back(para);
        p = p->GetNext();
        if (p == first)
            break;
    }
    page.text.push_back(out);
    delete text;
}

// Fonts are optional: a source that refuses the value or gives NULL leaves the page without fonts
// and is not a failure. The table is only read and copied from, never freed here.
void ReadFonts(ESOURCE* source, ZETA_PAGE& page)
{
    EVALUE value;
    if (source->Get(ZETA_VALUE_FONTTABLE, &value) != ZETA_OK)
        return;
    const EFONTTABLE* table = (const EFONTTABLE*)value.Pointer();
    if (table == NULL)
        return;
    page.tableLanguage = table->header.language;
    // Capacity reads a word stored in front of the table, so the pointer must come from
    // EFONTTABLE::Create.
    int capacity = EFONTTABLE::Capacity(table);
    for (int i = 0; i < capacity; i++)
    {
        const EFONTDEF& def = table->entries[i];
        // A slot counts as unused when all these fields are zero. The id is the slot index, so
        // gaps survive: with slots 0 and 3 in use, the ids are 0 and 3.
        if (def.name[0] == 0 && def.language == 0 && def.family == 0 && def.charset == 0
            && def.pitch == 0)
            continue;
        ZETA_FONT font;
        font.id = i;
        font.def = def;
        // The name is printed with %s later, so the copy is terminated even if the source filled
        // the whole field.
        font.def.name[sizeof(font.def.name) - 1] = 0;
        page.fonts.push_back(font);
    }
}

// After a successful PageSetup each path reaches PageDone, even when a region, the image or a text
// fails; only a failed PageSetup returns early.
void RunPage(ESOURCE* source, const ZETA_OPTIONS& options, ZETA_PAGE& page, ZETA_RUN& run)
{
    ESTATUS status = source->PageSetup(page.number);
    if (status != ZETA_OK)
    {
        Fail(&page, run, "PageSetup", status);
        return;
    }
    int regions = source->GetNumRegions();
    if (regions < 0 || regions > kMaxRegions)
    {
        Fail(&page, run, "GetNumRegions", ZETA_E_NOTHING);
        // With no regions the loops below do nothing, but the page is still closed properly.
        regions = 0;
    }
    for (int i = 0; i < regions; i++)
    {
        rnode record;
        // Fields that the source does not fill then read as zero and its unset store pointers as
        // NULL, which the checks below rely on.
        std::memset(&record, 0, sizeof(record));
        status = source->GetRegion(i, &record);
        if (status != ZETA_OK || record.count > 4)
        {
            Fail(&page, run, "GetRegion", status != ZETA_OK ? status : ZETA_E_NOTHING);
            break;
        }
        page.regions.push_back(record);
    }
    ReadFonts(source, page);
    EVALUE language;
    if (source->Get(ZETA_VALUE_LANGUAGE, &language) == ZETA_OK)
        page.language = (short)language.Long();

    // Every region names the page's bitmap store: the image is pulled once.
    for (size_t i = 0; i < page.regions.size(); i++)
        if (page.regions[i].count >= 1 && page.regions[i].stores[0] != NULL)
        {
            PullImage(page.regions[i].stores[0], options, page, run);
            break;
        }
    // A region needs at least two stores to have text, which is taken from the second. One
    // region's failure does not keep the others from being read.
    for (size_t i = 0; i < page.regions.size(); i++)
        if (page.regions[i].count >= 2 && page.regions[i].stores[1] != NULL)
            PullText(page.regions[i].stores[1], (int)i, page, run);

    status = source->PageDone();
    if (status != ZETA_OK)
        Fail(&page, run, "PageDone", status);
}

// Converts in two passes, the first only measuring. The length is passed explicitly, so no
// terminator is counted, and a failed conversion gives an empty string.
std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, NULL);
    std::string out((size_t)(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0], n, NULL, NULL);
    return out;
}

// Writes binary PGM for one channel and PPM for three. Both formats want rows without padding,
// which is how PullImage stores them.
BOOL WriteImage(const ZETA_PAGE& page, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == NULL)
        return FALSE;
    std::fprintf(f, "%s\n%d %d\n255\n", page.channels == 1 ? "P5" : "P6", page.width, page.height);
    bool ok = page.pixels.empty()
        || std::fwrite(page.pixels.data(), 1, page.pixels.size(), f) == page.pixels.size();
    // fclose comes first in the expression so that the file is closed even after a short write,
    // and because buffered data may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}
}

ESTATUS ZetaRun(ESOURCE* source, const char* document, const ZETA_OPTIONS& options, ZETA_RUN& run)
{
    run = ZETA_RUN();
    if (source == NULL)
    {
        Fail(NULL, run, "no source", ZETA_E_NOTHING);
        return run.status;
    }
    EFILENAME_PROVIDER provider(document);
    source->Setup();
    // The value holds a bare pointer to the provider on this stack frame, so the source may use it
    // only until the last Setup below.
    EVALUE file((EOBJECT*)&provider);
    ESTATUS status = source->Set(ZETA_VALUE_FILE, file);
    if (status != ZETA_OK)
    {
        Fail(NULL, run, "Set file", status);
        // The early exits reset the source too, as the provider goes out of scope on these paths
        // as well.
        source->Setup();
        return run.status;
    }
    EVALUE pages;
    status = source->Get(ZETA_VALUE_PAGES, &pages);
    if (status != ZETA_OK)
    {
        Fail(NULL, run, "Get pages", status);
        source->Setup();
        return run.status;
    }
    run.pageCount = pages.Long();
    // Pages are numbered from 1. A count of zero or less runs no page and leaves the status
    // ZETA_OK; pageCount keeps the claimed number even when the limit cuts the loop short.
    for (long p = 1; p <= run.pageCount && p <= kMaxPages; p++)
    {
        ZETA_PAGE page = ZETA_PAGE();
        page.number = (int)p;
        RunPage(source, options, page, run);
        // A failed page is stored before the loop stops, so whatever it delivered can still be
        // written out.
        run.pages.push_back(page);
        if (page.status != ZETA_OK)
            break;
    }
    source->Done();
    // The provider dies with this call: the source forgets it.
    source->Setup();
    return run.status;
}

ESTATUS ZetaRunPlugin(const char* module, const char* sourceName, const char* document,
                      const ZETA_OPTIONS& options, ZETA_RUN& run)
{
    run = ZETA_RUN();
    HMODULE h = LoadLibraryA(module);
    if (h == NULL)
    {
        Fail(NULL, run, "loading the plug-in", ZETA_E_OPEN);
        return run.status;
    }
    // The module exports its source's name under that name.
    const char* name = (const char*)(void*)GetProcAddress(h, sourceName);
    // The lookup works because loading the module registered its source. Without such an export,
    // the caller's string itself is tried as the name.
    ESOURCE* source = ZetaFindSource(name != NULL ? name : sourceName);
    if (source == NULL)
    {
        FreeLibrary(h);
        Fail(NULL, run, "finding the source", ZETA_E_NOTHING);
        return run.status;
    }
    ZetaRun(source, document, options, run);
    // The source lives in the module, so it is unloaded only after ZetaRun has let go of it. The
    // run holds its own copies and stays valid.
    FreeLibrary(h);
    return run.status;
}

BOOL ZetaWriteRun(const ZETA_RUN& run, const char* folder)
{
    // The result is not checked because the folder may already exist; if it cannot be used, the
    // fopen below fails and FALSE is returned.
    CreateDirectoryA(folder, NULL);
    std::string base = std::string(folder) + "\\";
    FILE* f = std::fopen((base + "text.txt").c_str(), "wb");
    if (f == NULL)
        return FALSE;
    BOOL ok = TRUE;
    std::fprintf(f, "document pages %ld status 0x%08lX\n", run.pageCount, run.status);
    if (run.status != ZETA_OK)
        std::fprintf(f, "failed %s 0x%08lX\n", run.failedStep.c_str(), run.status);
    for (size_t p = 0; p < run.pages.size(); p++)
    {
        const ZETA_PAGE& page = run.pages[p];
        std::fprintf(f, "page %d status 0x%08lX language %d regions %u\n", page.number,
                     page.status, page.language, (unsigned)page.regions.size());
        for (size_t i = 0; i < page.regions.size(); i++)
        {
            const rnode& r = page.regions[i];
            std::fprintf(f, "region %u type %d resolution %d box %d %d %d %d stores %u\n",
                         (unsigned)i, r.type, r.resolution, r.left, r.top, r.right, r.bottom,
                         r.count);
        }
        for (size_t i = 0; i < page.fonts.size(); i++)
        {
            const EFONTDEF& d = page.fonts[i].def;
            std::fprintf(f, "font %d language %d family %d charset %d pitch %d name %s\n",
                         page.fonts[i].id, d.language, d.family, d.charset, d.pitch, d.name);
        }
        if (!page.pixels.empty())
        {
            char name[32];
            // Page 7 in grey becomes page-007.pgm. Numbers above 999 simply get wider and still
            // fit the buffer.
            std::snprintf(name, sizeof(name), "page-%03d.%s", page.number,
                          page.channels == 1 ? "pgm" : "ppm");
            std::fprintf(f, "image %d %d dpi %d %d channels %d strips %d file %s\n", page.width,
                         page.height, page.xres, page.yres, page.channels, page.strips, name);
            // A failed image makes the result FALSE but does not stop the text report.
            if (!WriteImage(page, base + name))
                ok = FALSE;
        }
        for (size_t t = 0; t < page.text.size(); t++)
        {
            const ZETA_TEXT& text = page.text[t];
            std::fprintf(f, "text region %d language %d paragraphs %u\n", text.region,
                         text.language, (unsigned)text.paragraphs.size());
            for (size_t k = 0; k < text.paragraphs.size(); k++)
            {
                const ZETA_PARAGRAPH& para = text.paragraphs[k];
                std::fprintf(f, "paragraph align %d lines %u\n", (int)para.format.align,
                             (unsigned)para.lines.size());
                for (size_t l = 0; l < para.lines.size(); l++)
                {
                    const ZETA_LINE& line = para.lines[l];
                    std::fprintf(f, "line words %u\n", (unsigned)line.words.size());
                    for (size_t w = 0; w < line.words.size(); w++)
                    {
                        const ZETA_WORD& word = line.words[w];
                        // The text comes last on the line, so blanks in it cannot shift the
                        // numeric fields.
                        std::fprintf(f, "word %d %d %d %d font %d size %d style 0x%02X %s\n",
                                     word.left, word.top, word.right, word.bottom, word.font,
                                     word.pointSize, word.style, Utf8(word.text).c_str());
                    }
                }
            }
        }
        if (page.status != ZETA_OK)
            std::fprintf(f, "failed %s 0x%08lX\n", page.failedStep.c_str(), page.status);
    }
    if (std::fclose(f) != 0)
        ok = FALSE;
    return ok;
}
