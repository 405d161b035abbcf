// zetarun: the recognition-engine stand-in as a program. It loads a source
// plug-in as the engine would, reads a whole document through it and writes
// what it received into a folder: each page image as PNM and the regions,
// fonts and words as text.
//
// usage: zetarun [-grey] [-rows N] [-plugin MODULE] [-source NAME] DOCUMENT OUTDIR
#include "zetabase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    ZETA_OPTIONS options = { FALSE, 0 };
    const char* plugin = "Quireview.src";
    const char* source = "ID_ESOURCE_QUIRE";
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++)
    {
        if (std::strcmp(argv[i], "-grey") == 0)
            options.grey = TRUE;
        else if (std::strcmp(argv[i], "-rows") == 0 && i + 1 < argc)
            options.stripRows = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-plugin") == 0 && i + 1 < argc)
            plugin = argv[++i];
        else if (std::strcmp(argv[i], "-source") == 0 && i + 1 < argc)
            source = argv[++i];
        else
            break;
    }
    if (argc - i != 2)
    {
        std::fprintf(stderr, "usage: zetarun [-grey] [-rows N] [-plugin MODULE] [-source NAME] "
                             "DOCUMENT OUTDIR\n");
        return 2;
    }
    ZETA_RUN run;
    ZetaRunPlugin(plugin, source, argv[i], options, run);
    if (!ZetaWriteRun(run, argv[i + 1]))
    {
        std::fprintf(stderr, "zetarun: cannot write into %s\n", argv[i + 1]);
        return 1;
    }
    size_t words = 0;
    for (size_t p = 0; p < run.pages.size(); p++)
        for (size_t t = 0; t < run.pages[p].text.size(); t++)
            for (size_t k = 0; k < run.pages[p].text[t].paragraphs.size(); k++)
                for (size_t l = 0; l < run.pages[p].text[t].paragraphs[k].lines.size(); l++)
                    words += run.pages[p].text[t].paragraphs[k].lines[l].words.size();
    if (run.status != ZETA_OK)
    {
        std::fprintf(stderr, "zetarun: %s: %s failed (0x%08lX)\n", argv[i], run.failedStep.c_str(),
                     run.status);
        return 1;
    }
    std::printf("zetarun: %s: %ld pages, %u words\n", argv[i], run.pageCount, (unsigned)words);
    return 0;
}
