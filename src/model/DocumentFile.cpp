// The document file (".sng"): its writer and reader, saving, and the save, load
// and discard flows of the open/save dialog. Everything here runs on the message
// thread, except that the plug-in's state calls use the writer and the reader on
// whatever thread the host calls them.

#include "model/TempelloDocument.h"

#include "model/AlertSeam.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileFormat.h"
#include "model/FileReplacement.h"
#include "model/FreedMemory.h"
#include "model/Pattern.h"
#include "model/RegularFile.h"
#include "model/Song.h"
#include "model/Track.h"
#include "model/UserFolders.h"
#include "model/Waiter.h"
#include "model/XmlTextWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

namespace
{
    // What a file without a usable tempo plays at: the tempo of a new document.
    constexpr double defaultDocumentTempo = 80.0;

    constexpr size_t fileBufferSize = 16384;

    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    juce::XmlElement* firstChildElement (const juce::XmlElement& parent)
    {
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement())
                return child;

        return nullptr;
    }

    // Lengths the engine divides by (a pattern's beats, a track's steps) never stay
    // below 1, nor go beyond what a track can hold, whatever a damaged or hand-edited
    // file says. Steps per beat are the
    // track reader's own business.
    void makeLengthsUsable (juce::XmlElement& patternElement)
    {
        // Stray text between tracks is not a track.
        for (int i = patternElement.getNumChildElements(); --i >= 0;)
            if (patternElement.getChildElement (i)->isTextElement())
                patternElement.removeChildElement (patternElement.getChildElement (i), true);

        // No track can be longer than Track::maxSteps, so neither can a loop be
        // (at the steps per beat every track is made with).
        const auto numBeats = patternElement.getStringAttribute ("numBeats").getIntValue();
        const auto maxBeats = Track::maxSteps / 4;

        if (numBeats < 1 || numBeats > maxBeats)
            patternElement.setAttribute ("numBeats", juce::jlimit (1, maxBeats, numBeats));

        for (auto* track : patternElement.getChildIterator())
            if (! track->isTextElement() && track->getIntAttribute ("size", 0) < 1)
                track->setAttribute ("size", 1);
    }

    // Everything a document text holds, read and checked before any of it is used.
    struct ReadDocument
    {
        bool on = true;
        double bpm = defaultDocumentTempo;
        bool bypassAllMod = false;
        int version = 0;
        int mainWindowWidth = 880;
        int mainWindowHeight = 600;
        double shiftPpq = 0.0;
        bool patternMode = true;
        bool shrinkModCtrl = false;
        juce::String memo;

        // Only for the current version.
        std::vector<std::shared_ptr<Pattern>> patterns;
        std::unique_ptr<juce::XmlElement> song;
    };

    void alertUser (const juce::String& title, const juce::String& message)
    {
        AlertRequest request;
        request.icon = juce::MessageBoxIconType::WarningIcon;
        request.title = title;
        request.message = message;
        request.buttons = { "OK" };
        AlertPresenter::get().show (request, {});
    }

    // Saving writes a temporary file under a longer name first, so a document
    // that opens can still have a name too long to save in place.
    juce::String describeNameTooLongForSaving (const juce::String& fileName)
    {
        const bool isDocument = fileName.endsWith (APP_EXTENSION);
        const auto name = isDocument ? fileName.dropLastCharacters (APP_EXTENSION.length()) : fileName;
        const auto longest = filereplacement::longestReplaceableNameBytes()
                             - (isDocument ? (int) APP_EXTENSION.getNumBytesAsUTF8() : 0);

        return "Its name is too long for saving: a name can be at most " + juce::String (longest)
               + " bytes long, and this one takes " + juce::String ((int) name.getNumBytesAsUTF8()) + ".";
    }

    // The prompts of the flows have neither title nor icon.
    void ask (const juce::String& message, juce::StringArray buttons, std::function<void (int)> onResult)
    {
        AlertRequest request;
        request.message = message;
        request.buttons = std::move (buttons);
        AlertPresenter::get().show (request, std::move (onResult));
    }
}

//==============================================================================
namespace documentfile
{
    juce::MemoryBlock readUpToZeroByte (juce::InputStream& stream, size_t maxBytes)
    {
        if (maxBytes == 0)
            maxBytes = (size_t) documentbudget::textLimit();

        // Read straight into the block, in large pieces: a file's length is known,
        // and a copy through a small buffer cost a large document a pass of its own.
        constexpr size_t largestRead = (size_t) 8 << 20;
        const auto limit = maxBytes + 1;
        const auto remaining = stream.getTotalLength() - stream.getPosition();
        auto capacity = remaining > 0 ? (size_t) std::min ((juce::int64) remaining, (juce::int64) limit)
                                      : std::min ((size_t) 1 << 16, limit);

        juce::MemoryBlock bytes (capacity, false);
        size_t used = 0;

        while (used < limit)
        {
            if (used == capacity)
            {
                // The length given was all there is, unless a read finds more.
                char probe[4096];
                const auto numRead = stream.read (probe, (int) std::min (sizeof (probe), limit - used));

                if (numRead <= 0)
                    break;

                capacity = std::min (std::max (2 * capacity, used + (size_t) numRead), limit);
                bytes.setSize (capacity, false);
                std::memcpy (static_cast<char*> (bytes.getData()) + used, probe, (size_t) numRead);

                if (std::memchr (probe, 0, (size_t) numRead) != nullptr)
                {
                    used += (size_t) (static_cast<const char*> (std::memchr (probe, 0, (size_t) numRead)) - probe);
                    break;
                }

                used += (size_t) numRead;
                continue;
            }

            auto* destination = static_cast<char*> (bytes.getData()) + used;
            const auto numRead = stream.read (destination, (int) std::min (capacity - used, largestRead));

            if (numRead <= 0)
                break;

            if (const auto* zero = static_cast<const char*> (std::memchr (destination, 0, (size_t) numRead)))
            {
                used += (size_t) (zero - destination);
                break;
            }

            used += (size_t) numRead;
        }

        bytes.setSize (used, false);
        return bytes;
    }

    bool isWellFormedUtf8 (const void* data, size_t numBytes)
    {
        auto* p = static_cast<const juce::uint8*> (data);
        const auto* end = p + numBytes;

        while (p < end)
        {
            // Eight bytes of ASCII at a time: nearly all of a document.
            while (end - p >= 8)
            {
                juce::uint64 word;
                std::memcpy (&word, p, sizeof (word));

                if ((word & 0x8080808080808080ull) != 0)
                    break;

                p += 8;
            }

            if (p >= end)
                break;

            const auto lead = *p++;

            if (lead < 0x80)
                continue;

            int extra = 0;
            juce::uint32 code = 0, smallest = 0;

            if ((lead & 0xe0) == 0xc0)       { extra = 1; code = lead & 0x1fu; smallest = 0x80; }
            else if ((lead & 0xf0) == 0xe0)  { extra = 2; code = lead & 0x0fu; smallest = 0x800; }
            else if ((lead & 0xf8) == 0xf0)  { extra = 3; code = lead & 0x07u; smallest = 0x10000; }
            else                             return false;

            if (end - p < extra)
                return false;

            for (int i = 0; i < extra; ++i)
            {
                const auto next = *p++;

                if ((next & 0xc0) != 0x80)
                    return false;

                code = (code << 6) | (next & 0x3fu);
            }

            if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;
        }

        return true;
    }

    namespace
    {
        // The checks before any parsing (measureText): the measure, with the text
        // to parse and its length when it passed.
        documentfile::TextMeasure checkText (const void* data, size_t numBytes, ReadProblem& why,
                                             documentbudget::Verdict* verdict)
        {
            auto measure = measureText (data, numBytes);
            why = measure.problem;

            if (verdict != nullptr)
                *verdict = measure.verdict;

            return measure;
        }

        const char* textOf (const void* data, const documentfile::TextMeasure& measure)
        {
            return static_cast<const char*> (data) + measure.textOffset;
        }

        std::unique_ptr<juce::XmlElement> parseCheckedText (const juce::String& content, ReadProblem& why)
        {
            auto root = juce::XmlDocument (content).getDocumentElement();
            why = root != nullptr ? ReadProblem::none : ReadProblem::unreadable;
            return root;
        }

        // A text parsed whole holds its whole tree at once.
        bool fitsParsedWhole (documentfile::TextMeasure& measure, ReadProblem& why, documentbudget::Verdict* verdict)
        {
            auto whole = measure.size;
            whole.parsedAtOnceNodes = whole.nodes;
            whole.parsedAtOnceBytes = whole.textBytes;
            measure.verdict = documentbudget::judge (whole);

            if (verdict != nullptr)
                *verdict = measure.verdict;

            if (measure.verdict.fits())
                return true;

            why = ReadProblem::tooLarge;
            return false;
        }
    }

    std::unique_ptr<juce::XmlElement> parseDocument (const void* data, size_t numBytes, ReadProblem* problem,
                                                     documentbudget::Verdict* verdict)
    {
        ReadProblem unused;
        auto& why = problem != nullptr ? *problem : unused;

        auto measure = checkText (data, numBytes, why, verdict);

        if (why != ReadProblem::none || ! fitsParsedWhole (measure, why, verdict))
            return {};

        return parseCheckedText (juce::String::fromUTF8 (textOf (data, measure), (int) measure.textBytes), why);
    }

    std::unique_ptr<juce::XmlElement> parseDocument (juce::MemoryBlock&& bytes, ReadProblem* problem,
                                                     documentbudget::Verdict* verdict)
    {
        ReadProblem unused;
        auto& why = problem != nullptr ? *problem : unused;

        auto measure = checkText (bytes.getData(), bytes.getSize(), why, verdict);

        if (why != ReadProblem::none || ! fitsParsedWhole (measure, why, verdict))
        {
            bytes.reset();
            return {};
        }

        const auto content = juce::String::fromUTF8 (textOf (bytes.getData(), measure), (int) measure.textBytes);
        bytes.reset();
        return parseCheckedText (content, why);
    }

    namespace
    {
        thread_local int frameworkPatternReadings = 0;
    }

    ScopedFrameworkPatternReading::ScopedFrameworkPatternReading() noexcept     { ++frameworkPatternReadings; }
    ScopedFrameworkPatternReading::~ScopedFrameworkPatternReading() noexcept    { --frameworkPatternReadings; }
    bool ScopedFrameworkPatternReading::isActive() noexcept                     { return frameworkPatternReadings > 0; }

    DocumentParts DocumentParts::parse (juce::MemoryBlock&& bytes, ReadProblem* problem, documentbudget::Verdict* verdict)
    {
        ReadProblem unused;
        auto& why = problem != nullptr ? *problem : unused;
        DocumentParts parts;
        parts.readsPlainPatterns = ! ScopedFrameworkPatternReading::isActive();

        auto measure = checkText (bytes.getData(), bytes.getSize(), why, verdict);

        if (why != ReadProblem::none)
        {
            bytes.reset();
            return parts;
        }

        const auto* text = textOf (bytes.getData(), measure);
        const auto numBytes = measure.textBytes;
        const std::optional<std::vector<Span>> spans (std::move (measure.patternSpans));

        if (! spans.has_value() || spans->empty())
        {
            if (! fitsParsedWhole (measure, why, verdict))
            {
                bytes.reset();
                return parts;
            }

            const auto content = juce::String::fromUTF8 (text, (int) numBytes);
            bytes.reset();
            parts.root = parseCheckedText (content, why);
            return parts;
        }

        // The document without its patterns, which are parsed one at a time as
        // they are built.
        juce::MemoryOutputStream skeleton;
        size_t from = 0;

        for (const auto& span : *spans)
        {
            skeleton.write (text + from, span.begin - from);
            from = span.end;
        }

        skeleton.write (text + from, numBytes - from);
        parts.root = parseCheckedText (skeleton.toUTF8(), why);

        if (parts.root == nullptr)
        {
            bytes.reset();
            return parts;
        }

        parts.textOffset = measure.textOffset;
        parts.patternSpans = std::move (*spans);
        parts.bytes = std::move (bytes);
        return parts;
    }

    PatternWithNotes DocumentParts::takeNextPattern (juce::XmlElement& patternsElement, ReadProblem& why)
    {
        why = ReadProblem::unreadable;
        PatternWithNotes pattern;

        if (nextSpan < patternSpans.size())
        {
            const auto span = patternSpans[nextSpan++];
            const auto* text = static_cast<const char*> (bytes.getData()) + textOffset;

            if (auto plain = readsPlainPatterns ? readPlainPattern (text + span.begin, span.end - span.begin)
                                                : std::nullopt)
                pattern = std::move (*plain);
            else
                pattern.element = juce::XmlDocument (juce::String::fromUTF8 (text + span.begin, (int) (span.end - span.begin)))
                                      .getDocumentElement();

            // The text up to here is never read again. Given back now, a document
            // being replaced never sits beside the whole text of the new one and
            // all of its patterns at once.
            returnUnreadPagesToSystem (bytes.getData(), text + span.end);

            if (nextSpan == patternSpans.size())
                bytes.reset();

            if (pattern.element == nullptr)
            {
                failed = true;
                bytes.reset();
                return {};
            }
        }
        else
        {
            // A text parsed whole: its patterns are in the tree.
            for (auto* child = patternsElement.getFirstChildElement(); child != nullptr && pattern.element == nullptr;)
            {
                auto* next = child->getNextElement();
                patternsElement.removeChildElement (child, false);

                if (child->isTextElement())
                    delete child;
                else
                    pattern.element.reset (child);

                child = next;
            }

            if (pattern.element == nullptr)
                return {};
        }

        why = ReadProblem::none;
        return pattern;
    }

    std::unique_ptr<juce::InputStream> openFile (const juce::File& file)
    {
        return regularfile::openForReading (file, documentbudget::textLimit() + 1);
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, ReadProblem* problem)
    {
        if (problem != nullptr)
            *problem = ReadProblem::unreadable;

        const auto in = openFile (file);

        if (in == nullptr)
            return {};

        return parseDocument (readUpToZeroByte (*in), problem);
    }

    bool glanceFile (const juce::File& file)
    {
        // One byte more shows whether the text goes on past the head.
        const auto head = regularfile::read (file, glanceBytes + 1);

        if (! head.has_value())
            return false;

        const auto measure = head->getSize() <= glanceBytes ? measureText (head->getData(), head->getSize())
                                                            : measureHead (head->getData(), glanceBytes);

        if (measure.problem == ReadProblem::unreadable)
            return false;

        const auto name = measure.rootTag.fromLastOccurrenceOf (":", false, false);
        return name == rootTag || name == legacyRootTag;
    }

    bool hasDocumentRootName (const juce::XmlElement& element)
    {
        const auto name = element.getTagNameWithoutNamespace();
        return name == rootTag || name == legacyRootTag;
    }
}

//==============================================================================
void TempelloDocument::exportAsXML (juce::OutputStream& stream) const
{
    // Written element by element: the tree of a large document would take longer
    // to build than its text takes to write.
    XmlTextWriter writer (stream);

    writer.startElement (documentfile::rootTag);
    writer.attribute ("on", on.load() ? 1 : 0);
    writer.attribute ("bpm", bpm.load());
    writer.attribute ("bypassAllMod", bypassAllMod.load() ? 1 : 0);
    writer.attribute ("xmlver", documentfile::currentVersion);
    writer.attribute ("mainWindowWidth", (int) mainWindowWidth);
    writer.attribute ("mainWindowHeight", (int) mainWindowHeight);
    writer.attribute ("shiftPpq", shiftPpq.load());
    writer.attribute ("viewMode", juce::String (patternMode ? "pattern" : "song"));
    writer.attribute ("shrinkModCtrl", shrinkModCtrl ? 1 : 0);

    writer.startElement ("Memo");
    writer.text (memo);
    writer.endElement();

    writer.startElement ("Patterns");

    for (auto& pattern : patterns)
        pattern->writeXml (writer);

    writer.endElement();

    writer.startElement ("Songs");
    const std::unique_ptr<juce::XmlElement> songElement (song->exportToXml());
    writer.writeElement (*songElement);
    writer.endElement();

    writer.endElement();
    writer.finish();
}

bool TempelloDocument::importFromXML (juce::InputStream& stream, documentfile::ReadProblem* problem,
                                      documentbudget::Verdict* verdict)
{
    // Last to go: the text, the tree and the patterns replaced have gone by then.
    const ScopedFreedMemoryReturn returnFreedMemory;

    documentfile::ReadProblem unused;
    auto& why = problem != nullptr ? *problem : unused;
    documentbudget::Verdict unusedVerdict;
    auto& refusal = verdict != nullptr ? *verdict : unusedVerdict;

    // Parse and check the whole text, and build the new patterns aside, before
    // anything of this document changes: a text that fails anywhere leaves the
    // document as it was.
    // The bytes are read once and given back as the patterns are taken from them:
    // a large document would otherwise hold them, the tree and the patterns built
    // from it all at once.
    const auto remaining = stream.getTotalLength() - stream.getPosition();
    auto parts = documentfile::DocumentParts::parse (documentfile::readUpToZeroByte (stream), &why, &refusal);
    auto& root = parts.root;

    // A text read only as far as the limit: its length, when the stream knows it.
    if (refusal.excess == documentbudget::Verdict::Excess::text && refusal.needed > documentbudget::textLimit())
    {
        if (remaining > refusal.needed)
            refusal.needed = remaining;
        else
            refusal.atLeast = true;
    }

    if (root == nullptr)
        return false;

    why = documentfile::ReadProblem::unreadable;

    if (! documentfile::hasDocumentRootName (*root))
        return false;

    ReadDocument read;
    read.on = root->getBoolAttribute ("on", true);
    read.version = root->getIntAttribute ("xmlver", 0);
    read.mainWindowWidth = root->getIntAttribute ("mainWindowWidth", 880);
    read.mainWindowHeight = root->getIntAttribute ("mainWindowHeight", 600);

    if (auto* memoElement = findChildIgnoringCase (*root, "Memo"))
        read.memo = memoElement->getAllSubText();

    // The tempo divides every position computation of the engine.
    read.bpm = root->getDoubleAttribute ("bpm", 0.0);
    if (! std::isnormal (read.bpm) || read.bpm <= 0.0)
        read.bpm = defaultDocumentTempo;

    read.bypassAllMod = root->getBoolAttribute ("bypassAllMod", false);
    // Added to every block position: a shift that is not a number would make every
    // position one, and could not be written back (nor could one too small for the
    // text form, which reads back as 0).
    read.shiftPpq = root->getDoubleAttribute ("shiftPpq", 0.0);
    if (! std::isfinite (read.shiftPpq) || std::fpclassify (read.shiftPpq) == FP_SUBNORMAL)
        read.shiftPpq = 0.0;
    read.patternMode = root->getStringAttribute ("viewMode", "pattern") == "pattern";
    read.shrinkModCtrl = root->getBoolAttribute ("shrinkModCtrl", false);

    const bool readsContent = read.version == documentfile::currentVersion;
    const bool previousBypassAllMod = bypassAllMod.load();

    if (readsContent)
    {
        auto* patternsElement = findChildIgnoringCase (*root, "Patterns");

        if (patternsElement == nullptr)
            return false;

        // Tracks render as they are built, with the document's bypass of all
        // modulation: they must render with the flag the file carries. Only the
        // message thread renders, so no other track sees the flag early; it goes
        // back should the file fail.
        bypassAllMod.exchange (read.bypassAllMod);
        bool built = true;

        try
        {
            // One pattern's tree at a time, gone once its pattern is built: the next
            // pattern is parsed and built in the room it leaves.
            for (;;)
            {
                auto next = parts.takeNextPattern (*patternsElement, why);

                if (next.element == nullptr)
                    break;

                makeLengthsUsable (*next.element);

                if (next.notesReadFromText)
                    read.patterns.push_back (std::make_shared<Pattern> (*this, next.element.get(), next.notesOfTracks));
                else
                    read.patterns.push_back (std::make_shared<Pattern> (*this, next.element.get()));
            }

            built = ! parts.failed;
        }
        catch (...)
        {
            // An unknown modulator kind ("Invalid modulator detected") or anything else
            // that stops a track from being built rejects the whole file.
            built = false;
        }

        if (! built || read.patterns.empty())
        {
            read.patterns.clear();
            bypassAllMod.exchange (previousBypassAllMod);
            return false;
        }

        if (auto* songsElement = findChildIgnoringCase (*root, "Songs"))
            if (auto* songElement = firstChildElement (*songsElement))
                read.song = std::make_unique<juce::XmlElement> (*songElement);
    }

    // Everything checked: adopt it.
    on.exchange (read.on);
    mainWindowWidth = read.mainWindowWidth;
    mainWindowHeight = read.mainWindowHeight;
    memo = read.memo;

    std::vector<std::shared_ptr<Pattern>> previousPatterns;
    std::shared_ptr<Pattern> previousSelection;

    {
        ScopedTrackLock lock (trackLock);

        bpm.exchange (read.bpm);
        bypassAllMod.exchange (read.bypassAllMod);
        shiftPpq.exchange (read.shiftPpq);
        patternMode = read.patternMode;
        shrinkModCtrl = read.shrinkModCtrl;

        if (readsContent)
        {
            song->clear();
            previousPatterns.swap (patterns);
            patterns = std::move (read.patterns);
            tracksMayHaveLeft();

            // The song reader drops entries naming no pattern of the list just built.
            if (read.song != nullptr)
                song->importFromXml (*this, read.song.get());
        }

        previousSelection = std::move (selectedPattern);
        selectedPattern = patterns.empty() ? nullptr : patterns.front();
    }

    // The old patterns go outside the lock, so the real-time side does not wait
    // for their tracks and modulators to be taken apart.
    previousSelection.reset();
    previousPatterns.clear();

    // Patterns kept from before (a file of another version) were rendered with
    // the flag as it was.
    if (! readsContent && read.bypassAllMod != previousBypassAllMod)
        for (auto& pattern : patterns)
            for (auto& track : pattern->tracks)
                track->applyAllModulation (true);

    why = documentfile::ReadProblem::none;
    notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
    return true;
}

bool TempelloDocument::saveToFile (const juce::String& path, bool backup)
{
    // Never a file that its own reader would refuse. The document's own count is
    // never below the one the reader makes of its text (every value reckoned at
    // its widest), so when that fits the text is written straight out; when it
    // does not, the text is made first and measured as the reader will measure it.
    std::unique_ptr<juce::MemoryOutputStream> measuredText;

    // The document's own file lies in "User Data", also once its links are
    // followed, and never among the backups: a backup that was opened, or a file
    // that has become a link to elsewhere, is saved under a new name. The backup
    // writer alone writes elsewhere.
    const auto store = DocumentStoreRule::ofThisUser();
    const auto refuseSave = [&path] (const juce::String& why)
    {
        alertUser ("Save", "The sequence was not saved to\n" + path + "\n\n" + why
                               + " Save the sequence under another name in \"User Data\".");
        return false;
    };

    if (! backup && juce::File::isAbsolutePath (path))
        if (const auto why = store.whyWriteIsRefused (juce::File (path)); why.isNotEmpty())
            return refuseSave (why);

    if (! documentbudget::judge (documentbudget::sizeOf (*this)).fits())
    {
        measuredText = std::make_unique<juce::MemoryOutputStream>();
        exportAsXML (*measuredText);
        const auto measure = documentfile::measureText (measuredText->getData(), measuredText->getDataSize());

        if (measure.problem != documentfile::ReadProblem::none)
        {
            if (! backup)
                alertUser ("Save", "The sequence was not saved to\n" + path + "\n\n"
                                       + (measure.problem == documentfile::ReadProblem::tooLarge
                                              ? measure.verdict.describe (true)
                                                    + " Remove some patterns, tracks or notes, then save it again."
                                              : juce::String ("It would not read back as it is.")));
            return false;
        }
    }

    bool saved = false;
    filereplacement::Failure failure;

    if (juce::File::isAbsolutePath (path))
        saved = filereplacement::replaceFile (juce::File (path),
                                              [this, &measuredText] (juce::OutputStream& out)
                                              {
                                                  if (measuredText != nullptr)
                                                      return out.write (measuredText->getData(), measuredText->getDataSize());

                                                  exportAsXML (out);
                                                  return true;
                                              },
                                              fileBufferSize,
                                              backup ? linksafe::PlaceCheck() : store.placeCheckFor (juce::File (path)),
                                              &failure);

    if (backup)
        return saved;

    if (! saved)
    {
        using Kind = filereplacement::Failure::Kind;
        const auto quoted = "\"" + failure.detail + "\"";

        switch (failure.kind)
        {
            case Kind::refused:
                return refuseSave (failure.detail);

            case Kind::readOnly:
                return refuseSave (quoted + " is read-only.");

            case Kind::notRegularFile:
                return refuseSave (quoted + " is not a regular file (it is a folder, a pipe or a device), "
                                   "so it is not replaced.");

            case Kind::nameTooLong:
                alertUser ("Save", "The sequence was not saved to\n" + path + "\n\n"
                                       + describeNameTooLongForSaving (failure.detail)
                                       + " Save the sequence under a shorter name.");
                return false;

            case Kind::system:
                alertUser ("Save", "The sequence could not be saved to\n" + path + "\n\n"
                                       + failure.describeSystemError());
                return false;

            case Kind::unresolvable:
                alertUser ("Save", "The sequence could not be saved to\n" + path + "\n\n"
                                       "Its links go round in a circle or lead nowhere that can be followed.");
                return false;

            case Kind::none:    // nothing was tried
                alertUser ("Save", "The sequence could not be saved to\n" + path + "\n\nIt is not a full path.");
                return false;

            case Kind::notWritten:
            default:
                alertUser ("Save", "The sequence could not be saved to\n" + path);
                return false;
        }
    }

    filePath = path;
    modified = false;
    notifyListeners (DocInfoUpdateListener::FileNameChanged | DocInfoUpdateListener::ModifiedChanged);
    return true;
}

//==============================================================================
void TempelloDocument::closeFileDialog()
{
    if (fileChooserSaver == nullptr)
        return;

    if (auto* window = fileChooserSaver->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void TempelloDocument::onSaveRequested (const juce::String& path)
{
    // A document that was never saved asks too: it has no file of its own.
    const bool overwritesAnotherFile = path != filePath
                                       && juce::File::isAbsolutePath (path)
                                       && juce::File (path).existsAsFile();

    if (overwritesAnotherFile)
    {
        ask ("You are about to overwrite a file that is different from the currently opened one. Continue ?",
             { "OK", "Cancel" },
             [this, token = fileFlowToken.alive, path] (int result)
             {
                 if (! token->load())
                     return;

                 // A save that failed keeps the dialog open, so another place can be chosen.
                 if (result == 1 && ! saveToFile (path, false))
                     return;

                 closeFileDialog();
             });
        return;
    }

    if (saveToFile (path, false))
        closeFileDialog();
}

void TempelloDocument::onLoadRequested (const juce::String& path)
{
    if (! modified)
    {
        startLoad (path);
        return;
    }

    ask ("Do you want to save changes ?", { "Yes", "No", "Cancel" },
         [this, token = fileFlowToken.alive, path] (int result)
         {
             if (! token->load())
                 return;

             if (result == 2)
             {
                 startLoad (path);
             }
             else if (result == 1)
             {
                 if (! mayOverwriteFilePath())
                 {
                     // Nothing to save to yet, or only a path a host handed back
                     // that no longer names one of our documents: let the user
                     // name the file first.
                     if (fileChooserSaver != nullptr)
                         fileChooserSaver->setSelectionByName (unnamedFileName);
                 }
                 else if (saveToFile (filePath, false))
                 {
                     startLoad (path);
                 }
                 // When the changes could not be saved, nothing is loaded over them.
             }
         });
}

void TempelloDocument::onDiscardRequested()
{
    fileDialogDiscarded = true;
    closeFileDialog();
}

void TempelloDocument::startLoad (const juce::String& path)
{
    flushHandshake.exchange (1);

    waiter->start ([this, path] { loadFromFile (path); },
                   [this]
                   {
                       return ! realtimeStarted.load() || (flushHandshake.load() >> 8) != 0;
                   });
}

bool TempelloDocument::loadFromFile (const juce::String& path)
{
    bool loaded = false;
    auto problem = documentfile::ReadProblem::unreadable;
    documentbudget::Verdict verdict;

    if (juce::File::isAbsolutePath (path))
    {
        // Nothing but a regular file: a FIFO or a device put in its place would
        // block or never end.
        if (auto in = documentfile::openFile (juce::File (path)))
        {
            if (importFromXML (*in, &problem, &verdict))
            {
                filePath = path;
                modified = false;
                actionManager.clear();
                notifyListeners (DocInfoUpdateListener::AllCategories);
                loaded = true;
            }
        }
    }

    flushHandshake.exchange (0);

    if (! loaded)
    {
        const auto reason = problem == documentfile::ReadProblem::tooLarge
                                ? verdict.describe()
                                : juce::String ("It is missing, damaged or not a sequence.");

        alertUser ("Load", "The file could not be loaded:\n" + path + "\n\n" + reason
                               + " The current sequence is unchanged.");
        return false;
    }

    closeFileDialog();
    return true;
}
