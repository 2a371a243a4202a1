// The document file (".sng"): its writer and reader, saving, and the save, load
// and discard flows of the open/save dialog. Everything here runs on the message
// thread, except that the plug-in's state calls use the writer and the reader on
// whatever thread the host calls them.

#include "model/TempelloDocument.h"

#include "model/AlertSeam.h"
#include "model/DocumentFileFormat.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Track.h"
#include "model/Waiter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

namespace
{
    // What a file without a usable tempo plays at: the tempo of a new document.
    constexpr double defaultDocumentTempo = 80.0;

    constexpr int fileBufferSize = 16384;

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

    // The framework's parser is forgiving where a damaged file needs strictness: it
    // closes whatever is still open when the text runs out, does not compare a
    // closing tag with the element it closes, and quietly ends an element at an
    // attribute without quotes, re-parenting what follows. A file cut short or
    // with a damaged tag would then read as a different, valid-looking document.
    // This checks the markup itself: every tag well formed, every closing tag
    // matching its element, and one root element followed by nothing but blanks.
    class MarkupCheck
    {
    public:
        explicit MarkupCheck (const juce::String& textToCheck) : p (textToCheck.getCharPointer()) {}

        bool isWellFormed()
        {
            std::vector<Name> open;
            bool rootDone = false;

            while (! p.isEmpty())
            {
                if (*p != '<')
                {
                    if ((rootDone || open.empty()) && ! isBlank (*p))
                        return false;

                    ++p;
                    continue;
                }

                if (startsWith ("<?"))
                {
                    if (! open.empty() || rootDone || ! skipPast ("?>"))
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (open.empty() || ! skipPast ("]]>"))
                        return false;
                }
                else if (startsWith ("</"))
                {
                    p += 2;
                    const auto name = readName();
                    skipBlanks();

                    if (*p != '>' || open.empty() || ! (open.back() == name))
                        return false;

                    ++p;
                    open.pop_back();
                    rootDone = open.empty();
                }
                else
                {
                    if (rootDone)
                        return false;

                    ++p;
                    const auto name = readName();
                    bool selfClosing = false;

                    if (name.length == 0 || ! readAttributes (selfClosing))
                        return false;

                    if (selfClosing)
                        rootDone = open.empty();
                    else
                        open.push_back (name);
                }
            }

            return rootDone && open.empty();
        }

    private:
        // A name as it stands in the text, compared in place: a document has
        // hundreds of thousands of tags.
        struct Name
        {
            const char* start = nullptr;
            size_t length = 0;      // bytes

            bool operator== (const Name& other) const noexcept
            {
                return length == other.length && std::memcmp (start, other.start, length) == 0;
            }
        };

        // The framework's whitespace test, answered without a library call for
        // the ASCII characters that make up nearly all of a document.
        static bool isBlank (juce::juce_wchar c)
        {
            if ((juce::uint32) c < 0x80)
                return c == ' ' || (c >= '\t' && c <= '\r');

            return juce::CharacterFunctions::isWhitespace (c);
        }

        static bool isNameChar (juce::juce_wchar c)
        {
            return c != 0 && ! isBlank (c)
                   && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'';
        }

        bool startsWith (const char* text) const
        {
            return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
        }

        bool skipPast (const char* text)
        {
            const auto index = p.indexOf (juce::CharPointer_ASCII (text));

            if (index < 0)
                return false;

            p += index + (int) std::strlen (text);
            return true;
        }

        void skipBlanks()
        {
            while (isBlank (*p))
                ++p;
        }

        Name readName()
        {
            const auto* start = p.getAddress();

            while (isNameChar (*p))
                ++p;

            return { start, (size_t) (p.getAddress() - start) };
        }

        // name="value" pairs up to ">" or "/>".
        bool readAttributes (bool& selfClosing)
        {
            for (;;)
            {
                const bool separated = isBlank (*p);
                skipBlanks();

                if (*p == '>')
                {
                    ++p;
                    return true;
                }

                if (*p == '/' && p[1] == '>')
                {
                    p += 2;
                    selfClosing = true;
                    return true;
                }

                if (! separated || readName().length == 0)
                    return false;

                skipBlanks();

                if (*p != '=')
                    return false;

                ++p;
                skipBlanks();

                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    return false;

                ++p;

                while (*p != quote)
                {
                    if (*p == 0 || *p == '<')
                        return false;

                    ++p;
                }

                ++p;
            }
        }

        juce::String::CharPointerType p;
    };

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
    juce::MemoryBlock readUpToZeroByte (juce::InputStream& stream)
    {
        juce::MemoryBlock bytes;
        char buffer[8192];

        for (;;)
        {
            const auto numRead = stream.read (buffer, (int) sizeof (buffer));

            if (numRead <= 0)
                break;

            if (const auto* zero = static_cast<const char*> (std::memchr (buffer, 0, (size_t) numRead)))
            {
                bytes.append (buffer, (size_t) (zero - buffer));
                break;
            }

            bytes.append (buffer, (size_t) numRead);
        }

        return bytes;
    }

    bool isWellFormedUtf8 (const void* data, size_t numBytes)
    {
        auto* p = static_cast<const juce::uint8*> (data);
        const auto* end = p + numBytes;

        while (p < end)
        {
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

    // A byte scan: a case-insensitive search of the whole text costs a large
    // document several hundred milliseconds.
    bool declaresDoctype (const char* text, size_t numBytes)
    {
        static constexpr char keyword[] = "DOCTYPE";
        constexpr size_t keywordLength = sizeof (keyword) - 1;
        const auto* end = text + numBytes;

        for (auto* p = text; p < end;)
        {
            const auto* open = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));

            if (open == nullptr)
                return false;

            if ((size_t) (end - open) >= 2 + keywordLength && open[1] == '!')
            {
                size_t i = 0;

                while (i < keywordLength && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) open[2 + i]) == (juce::juce_wchar) keyword[i])
                    ++i;

                if (i == keywordLength)
                    return true;
            }

            p = open + 1;
        }

        return false;
    }

    std::unique_ptr<juce::XmlElement> parseDocument (const void* data, size_t numBytes)
    {
        auto* text = static_cast<const char*> (data);

        if (text == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
            return {};

        if (numBytes >= 3 && (juce::uint8) text[0] == 0xef && (juce::uint8) text[1] == 0xbb && (juce::uint8) text[2] == 0xbf)
        {
            text += 3;
            numBytes -= 3;
        }

        // The text ends at a zero byte, as the document reader reads it.
        if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
            numBytes = (size_t) (zero - text);

        if (numBytes == 0 || ! isWellFormedUtf8 (text, numBytes))
            return {};

        if (declaresDoctype (text, numBytes))
            return {};

        const auto content = juce::String::fromUTF8 (text, (int) numBytes);

        // Checked before the framework's parser sees the text: that parser never
        // returns from some damaged texts (a processing instruction followed by
        // text inside an element), which the check refuses.
        if (! MarkupCheck (content).isWellFormed())
            return {};

        auto root = juce::XmlDocument (content).getDocumentElement();

        if (root == nullptr)
            return {};

        return root;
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
    juce::XmlElement root (documentfile::rootTag);

    root.setAttribute ("on", on.load() ? 1 : 0);
    root.setAttribute ("bpm", bpm.load());
    root.setAttribute ("bypassAllMod", bypassAllMod.load() ? 1 : 0);
    root.setAttribute ("xmlver", documentfile::currentVersion);
    root.setAttribute ("mainWindowWidth", (int) mainWindowWidth);
    root.setAttribute ("mainWindowHeight", (int) mainWindowHeight);
    root.setAttribute ("shiftPpq", shiftPpq.load());
    root.setAttribute ("viewMode", patternMode ? "pattern" : "song");
    root.setAttribute ("shrinkModCtrl", shrinkModCtrl ? 1 : 0);

    root.createNewChildElement ("Memo")->addTextElement (memo);

    auto* patternsElement = root.createNewChildElement ("Patterns");

    for (auto& pattern : patterns)
        patternsElement->addChildElement (pattern->exportToXML());

    root.createNewChildElement ("Songs")->addChildElement (song->exportToXml());

    root.writeTo (stream, juce::XmlElement::TextFormat());
}

bool TempelloDocument::importFromXML (juce::InputStream& stream)
{
    // Parse and check the whole text, and build the new patterns aside, before
    // anything of this document changes: a text that fails anywhere leaves the
    // document as it was.
    const auto bytes = documentfile::readUpToZeroByte (stream);
    auto root = documentfile::parseDocument (bytes.getData(), bytes.getSize());

    if (root == nullptr || ! documentfile::hasDocumentRootName (*root))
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

    if (readsContent)
    {
        auto* patternsElement = findChildIgnoringCase (*root, "Patterns");

        if (patternsElement == nullptr)
            return false;

        try
        {
            for (auto* patternElement : patternsElement->getChildIterator())
            {
                if (patternElement->isTextElement())
                    continue;

                makeLengthsUsable (*patternElement);
                read.patterns.push_back (std::make_shared<Pattern> (*this, patternElement));
            }
        }
        catch (...)
        {
            // An unknown modulator kind ("Invalid modulator detected") or anything else
            // that stops a track from being built rejects the whole file.
            return false;
        }

        if (read.patterns.empty())
            return false;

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

    notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
    return true;
}

bool TempelloDocument::saveToFile (const juce::String& path, bool backup)
{
    bool saved = false;

    if (juce::File::isAbsolutePath (path))
    {
        const juce::File target (path);

        if (! target.isDirectory())
        {
            // Written beside the target and renamed over it: a failed or interrupted
            // save never damages the file that was there before.
            juce::TemporaryFile temporary (target);

            {
                juce::FileOutputStream out (temporary.getFile(), fileBufferSize);

                if (out.openedOk())
                {
                    exportAsXML (out);
                    out.flush();
                    saved = out.getStatus().wasOk();
                }
            }

            saved = saved && temporary.overwriteTargetFileWithTemporary();
        }
    }

    if (backup)
        return saved;

    if (! saved)
    {
        alertUser ("Save", "The sequence could not be saved to\n" + path);
        return false;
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
    const bool overwritesAnotherFile = filePath.isNotEmpty()
                                       && path != filePath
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

    if (juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);

        if (file.existsAsFile())
        {
            if (auto in = file.createInputStream())
            {
                if (importFromXML (*in))
                {
                    filePath = path;
                    modified = false;
                    actionManager.clear();
                    notifyListeners (DocInfoUpdateListener::AllCategories);
                    loaded = true;
                }
            }
        }
    }

    flushHandshake.exchange (0);

    if (! loaded)
    {
        alertUser ("Load", "The file could not be loaded:\n" + path
                               + "\n\nIt is missing, damaged or not a sequence. The current sequence is unchanged.");
        return false;
    }

    closeFileDialog();
    return true;
}
