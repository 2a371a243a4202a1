// TEMPORARY phase timing (not kept).
#include "BenchEnvironment.h"
#include "HeavyDocument.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include <chrono>
#include <cstdio>

using Clock = std::chrono::steady_clock;
// Milliseconds elapsed since t.
static double since (Clock::time_point t) { return std::chrono::duration<double> (Clock::now() - t).count() * 1000.0; }

// Builds the heavy document once, then for three rounds times each stage of turning it into a file
// and prints the milliseconds.
int main()
{
    BenchEnvironment env;
    auto file = env.getScratchFolder().getChildFile ("h.sng");
    TempelloDocument doc (false);
    heavydoc::fill (doc);
    int notes = heavydoc::countNotes (doc);
    std::printf ("notes %d\n", notes);
    for (int rep = 0; rep < 3; ++rep)
    {
        auto t = Clock::now();
        // Seed 1 yields the same 400,000 values every round. The next loop converts only 0 and 1,
        // so the two lines compare var text for arbitrary and whole values.
        juce::Random r (1);
        size_t len = 0;
        for (int i = 0; i < 400000; ++i) len += juce::var ((double) (0.4f + 0.5f * r.nextFloat())).toString().length();
        std::printf ("400k serialiseDouble (random) %.1f ms\n", since (t));
        t = Clock::now();
        for (int i = 0; i < 400000; ++i) len += juce::var (i & 1 ? 1.0 : 0.0).toString().length();
        std::printf ("400k serialiseDouble (0/1) %.1f ms\n", since (t));
        t = Clock::now();
        std::vector<std::unique_ptr<juce::XmlElement>> xs;
        // Each pattern is exported to its own XML tree and written to one memory stream. The trees
        // are freed in a timed step of their own, the bytes alone are written to disk, and a full
        // saveToFile follows.
        for (auto& p : doc.patterns) xs.emplace_back (p->exportToXML());
        std::printf ("export tree %.1f ms\n", since (t));
        t = Clock::now();
        juce::MemoryOutputStream mo;
        for (auto& x : xs) x->writeTo (mo, juce::XmlElement::TextFormat());
        std::printf ("writeTo memory %.1f ms (%zu bytes)\n", since (t), mo.getDataSize());
        t = Clock::now();
        xs.clear();
        std::printf ("free tree %.1f ms\n", since (t));
        t = Clock::now();
        file.replaceWithData (mo.getData(), mo.getDataSize());
        std::printf ("write file %.1f ms\n", since (t));
        t = Clock::now();
        doc.saveToFile (file.getFullPathName(), true);
        std::printf ("saveToFile %.1f ms\n", since (t));
        t = Clock::now();
        size_t cells = 0;
        // Counts existing cells across every grid row of every track, timing a bare pass over all
        // cells.
        for (auto& p : doc.patterns) for (auto& tr : p->tracks) for (auto& row : tr->grid) for (auto& c : row) cells += c.exists;
        std::printf ("walk all cells %.1f ms (%zu)\n", since (t), cells);
    }
    return 0;
}
