// Writes the heavy document to a file, for measuring loads of it by hand (the
// memory probe, a profiler). With --tree it writes the element tree built whole
// and formatted by the framework instead, as the document was once saved: the
// two files must be identical. Prints the seconds the writing took.
//
//   pulsewright_bench_write_heavy <file.sng> [--tree]

#include "BenchEnvironment.h"
#include "HeavyDocument.h"

#include "model/DocumentFileFormat.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
    void writeTree (const TempelloDocument& document, juce::OutputStream& stream)
    {
        juce::XmlElement root (documentfile::rootTag);
        root.setAttribute ("on", document.on.load() ? 1 : 0);
        root.setAttribute ("bpm", document.bpm.load());
        root.setAttribute ("bypassAllMod", document.bypassAllMod.load() ? 1 : 0);
        root.setAttribute ("xmlver", documentfile::currentVersion);
        root.setAttribute ("mainWindowWidth", (int) document.mainWindowWidth);
        root.setAttribute ("mainWindowHeight", (int) document.mainWindowHeight);
        root.setAttribute ("shiftPpq", document.shiftPpq.load());
        root.setAttribute ("viewMode", document.patternMode ? "pattern" : "song");
        root.setAttribute ("shrinkModCtrl", document.shrinkModCtrl ? 1 : 0);
        root.createNewChildElement ("Memo")->addTextElement (document.memo);

        auto* patternsElement = root.createNewChildElement ("Patterns");

        for (auto& pattern : document.patterns)
            patternsElement->addChildElement (pattern->exportToXML());

        root.createNewChildElement ("Songs")->addChildElement (document.song->exportToXml());
        root.writeTo (stream, juce::XmlElement::TextFormat());
    }
}

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp (argv[2], "--tree") != 0))
    {
        std::fprintf (stderr, "usage: %s <file.sng> [--tree]\n", argv[0]);
        return 2;
    }

    BenchEnvironment environment;
    TempelloDocument document (false);
    heavydoc::fill (document);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    file.deleteFile();

    const auto start = std::chrono::steady_clock::now();
    bool written = false;

    {
        juce::FileOutputStream out (file, 16384);

        if (out.openedOk())
        {
            if (argc == 3)
                writeTree (document, out);
            else
                document.exportAsXML (out);

            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    if (! written)
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }

    std::printf ("write_seconds %.6f\n", seconds);
    return 0;
}
