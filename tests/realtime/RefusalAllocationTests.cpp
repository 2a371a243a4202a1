// A file that declares far more than the document budget allows is refused
// without the memory it asks for ever being taken: the reader counts what the
// text declares before it builds anything. This program counts every heap
// allocation (see CountingAllocator.h), so the refusal is measured here.

#include "CountingAllocator.h"

#include <gtest/gtest.h>

#include "model/DocumentBudget.h"
#include "model/DocumentFileFormat.h"
#include "model/TempelloDocument.h"

TEST (RefusalAllocation, AFileDeclaring16GiBIsRefusedHavingTakenLittleMoreThanItsText)
{
    PULSEWRIGHT_SKIP_WITHOUT_ALLOCATION_COUNTING();

    const documentbudget::ScopedLimits nominal (documentbudget::nominalMemoryLimit);

    // 65,000 tracks of 16,384 steps: 16 GiB by the document's costs, in 1.4 MB.
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Pulsewright xmlver=\"1\"><Patterns><Pattern>";

    for (int i = 0; i < 65000; ++i)
        out << "<Track size=\"16384\"/>";

    out << "</Pattern></Patterns></Pulsewright>";
    const auto textBytes = (long long) out.getDataSize();

    TempelloDocument doc (true);
    auto problem = documentfile::ReadProblem::none;
    documentbudget::Verdict verdict;
    bool read = true;

    {
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        const alloctest::CountingScope counting;
        read = doc.importFromXML (in, &problem, &verdict);
        EXPECT_LT (counting.bytesAllocated(), 3 * textBytes);
        EXPECT_LT (counting.largestAllocation(), 2 * textBytes);
    }

    EXPECT_FALSE (read);
    EXPECT_EQ (problem, documentfile::ReadProblem::tooLarge);
    EXPECT_GE (verdict.needed, (juce::int64) 16 << 30);
    EXPECT_TRUE (verdict.describe().startsWith ("The sequence needs about 16")) << verdict.describe();
}
