/*
 * Keeps the document's message-thread side: building the starting content, tearing down in an
 * order that stops posted work and open dialogs from reaching a deleted document, a listener list
 * that may change while it is being notified, and edits of the pattern list. Changes to the
 * pattern list, the selection and track devices happen under trackLock, which the real-time side
 * also takes. Notifications run at once or are posted through postToMessageThread, and posted work
 * checks the alive token before it touches the document.
 */
#include "model/TempelloDocument.h"

#include "engine/Generator.h"
#include "engine/MidiDevices.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Tempello.h"
#include "model/Track.h"
#include "model/Waiter.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// Recursive, so code that already holds it can take it again on the same thread, for example
// notifyListeners called inside the locked sections below.
RecursivePriorityMutex trackLock;

using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

TempelloDocument::TempelloDocument (bool isPluginIn)
    : isPlugin (isPluginIn),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    // With 60 named "C3", "C1" is 60 - 24 = 36, the same as the field's default.
    centreNoteNo = getNoteNumber ("C1");
    followedPatterns.reserve (maxFollowedPatterns);

    // Every undo or redo that changed something, from the keys or the buttons.
    actionManager.onStepTaken = [this] { touch (true); };

    waiter = std::make_unique<Waiter>();

    openLog();

    // Without a DocumentUi there is no look-and-feel and no save/load dialog, and the global
    // default look is left alone.
    auto* ui = DocumentUi::get();

    if (ui != nullptr)
        defaultLookAndFeel = ui->createLookAndFeel();

    if (defaultLookAndFeel != nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (defaultLookAndFeel.get());

    thruTargets.reserve (10);

    readApplicationSettings();

    // The song must exist before loadInitialSet, which clears it.
    song = std::make_unique<Song> (this);

    loadInitialSet();

    if (ui != nullptr)
        fileChooserSaver = ui->createSaveLoadDialogContent (*this);

    if (fileChooserSaver != nullptr)
    {
        fileChooserSaver->onSave = [this] (const juce::String& path) { onSaveRequested (path); };
        fileChooserSaver->onLoad = [this] (const juce::String& path) { onLoadRequested (path); };
        fileChooserSaver->onDiscard = [this] { onDiscardRequested(); };
    }

    // Only the arpeggiator generator is wired to the document here; each of its callbacks captures
    // this, so both generators are destroyed early in the destructor.
    chordPanelGenerator = std::make_unique<DefaultTimingGenerator>();
    arpeggiatorGenerator = std::make_unique<DefaultTimingGenerator>();
    arpeggiatorGenerator->getBaseNote = [this] { return getArpeggiatorBaseNote(); };
    arpeggiatorGenerator->getNoteList = [this] { return getArpeggiatorNoteList(); };
    arpeggiatorGenerator->onPutSequence = [this] { putArpeggiatorSequence(); };
}

TempelloDocument::~TempelloDocument()
{
    // Messages already posted for this document find it gone and do nothing.
    alive->store (false);
    // Drops any handleAsyncUpdate still pending for this object.
    cancelPendingUpdate();

    // Before anything they show goes: a dialog left open would go on using this
    // document and the look deleted below.
    closeDialogWindows();

    arpeggiatorGenerator.reset();
    chordPanelGenerator.reset();

    // The global default is reset only while it is still this document's look, so a look set by
    // someone else stays in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == defaultLookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    song->clear();
    {
        // The pattern list is emptied under the lock so the real-time side never sees it half
        // cleared.
        ScopedTrackLock lock (trackLock);
        patterns.clear();
    }

    writeApplicationSettings();

    actionManager.clear();

    closeLog();
}

//==============================================================================
void TempelloDocument::addListener (DocInfoUpdateListener* listener)
{
    // No duplicate check: a listener added twice is told twice, and removeListener takes out every
    // copy.
    listeners.push_back (listener);
}

void TempelloDocument::removeListener (DocInfoUpdateListener* listener)
{
    if (listenerWalkDepth > 0)
    {
        // A walk is in progress: blank the slots so the walk's positions stay
        // valid; the walk compacts the list when it ends.
        std::replace (listeners.begin(), listeners.end(), listener, static_cast<DocInfoUpdateListener*> (nullptr));
        return;
    }

    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void TempelloDocument::walkListeners (DocInfoUpdateListener::UpdateCategory category)
{
    ++listenerWalkDepth;

    // By index and re-reading the size: listeners added during the walk are told
    // too, removed ones that were not told yet are skipped.
    for (size_t i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners[i])
            listener->onDocInfoUpdate (category);

    // Only the outermost walk compacts. When a listener's notification starts a nested walk, depth
    // reaches 2, and the blanked slots stay until depth is back at 0.
    if (--listenerWalkDepth == 0)
        listeners.erase (std::remove (listeners.begin(), listeners.end(), nullptr), listeners.end());
}

void TempelloDocument::postToMessageThread (std::function<void (TempelloDocument&)> work)
{
    // The lambda holds its own copy of the shared flag, so the flag outlives the document; this is
    // used only while the flag still reads true.
    juce::MessageManager::callAsync ([this, token = alive, work = std::move (work)]
    {
        if (token->load())
            work (*this);
    });
}

void TempelloDocument::notifyListeners (DocInfoUpdateListener::UpdateCategory category, bool async)
{
    if (async)
        postToMessageThread ([category] (TempelloDocument& doc) { doc.walkListeners (category); });
    else
        walkListeners (category);
}

void TempelloDocument::touch (bool)
{
    // Already modified: nothing is announced again. The flag is cleared by loadInitialSet.
    if (modified)
        return;

    modified = true;
    // Posted, so touch can be called from inside a listener walk or under trackLock without
    // listeners running there.
    notifyListeners (DocInfoUpdateListener::ModifiedChanged, true);
}

//==============================================================================
void TempelloDocument::selectPattern (const std::shared_ptr<Pattern>& pattern)
{
    {
        // The real-time side reads the selection under this lock.
        ScopedTrackLock lock (trackLock);
        selectedPattern = pattern;
    }

    notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
}

bool TempelloDocument::insertPattern (juce::String beforeUuid, juce::XmlElement* xml)
{
    // Built aside first (under the lock, as the pattern's context is settled as
    // it is read): it is measured as it will stand in the document.
    std::shared_ptr<Pattern> pattern;

    {
        ScopedTrackLock lock (trackLock);
        // Built under the lock but measured outside it, so the document is not held locked while
        // mayGrow may show the user a message.
        pattern = std::make_shared<Pattern> (*this, xml);
    }

    if (! mayGrow (documentbudget::sizeOf (*pattern), "The pattern can not be added."))
        return false;

    {
        ScopedTrackLock lock (trackLock);

        // An unknown beforeUuid leaves it at end(), and the pattern is appended.
        auto it = std::find_if (patterns.begin(), patterns.end(),
                                [&] (const std::shared_ptr<Pattern>& p) { return p->uuid == beforeUuid; });

        patterns.insert (it, pattern);
        selectedPattern = pattern;

        notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
    }

    touch (true);
    notifyListeners (DocInfoUpdateListener::PatternListChanged);
    return true;
}

juce::String TempelloDocument::removePattern (juce::String uuid, bool async)
{
    // With a single pattern nothing is removed and the result is empty.
    if (patterns.size() == 1)
        return {};

    // Stays "end" when the removed pattern was the last one, and also when no pattern has this
    // uuid; that case still calls touch.
    juce::String result ("end");
    std::shared_ptr<Pattern> removed;
    {
        ScopedTrackLock lock (trackLock);

        auto it = std::find_if (patterns.begin(), patterns.end(),
                                [&] (const std::shared_ptr<Pattern>& p) { return p->uuid == uuid; });

        if (it != patterns.end())
        {
            const bool wasSelected = (*it == selectedPattern);
            // Holding the pattern here keeps it alive until the function returns, so it is
            // destroyed after the lock is released and the listeners have run.
            removed = *it;
            it = patterns.erase (it);
            tracksMayHaveLeft();

            std::shared_ptr<Pattern> successor;
            // The removed pattern was the last one: the new last pattern becomes the successor for
            // the selection, but the result stays "end".
            if (it == patterns.end())
            {
                if (! patterns.empty())
                    successor = patterns.back();
            }
            else
            {
                successor = *it;
                result = successor->uuid;
            }

            if (wasSelected)
            {
                selectedPattern = successor;
                notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
            }
        }
    }

    touch (true);
    notifyListeners (DocInfoUpdateListener::PatternListChanged, async);
    return result;
}

std::shared_ptr<Pattern> TempelloDocument::getPatternByUuid (const juce::String& uuid) const
{
    for (auto& pattern : patterns)
        if (pattern->uuid == uuid)
            return pattern;

    return {};
}

PatternEntryInSong* TempelloDocument::getTargetPatternEntryInSong (const juce::String& patternUuid)
{
    // The entry that is selected is preferred; if none is selected, the first entry that plays the
    // pattern is returned.
    auto plays = [&] (const PatternEntryInSong& entry)
    {
        return entry.pattern != nullptr && entry.pattern->uuid == patternUuid;
    };

    for (auto& entry : song->entries)
        if (entry.selected && plays (entry))
            return &entry;

    for (auto& entry : song->entries)
        if (plays (entry))
            return &entry;

    return nullptr;
}

double TempelloDocument::getPpq (bool& isSelectedPattern) const
{
    const double position = displayPpq.load (std::memory_order_relaxed);

    if (patternMode)
    {
        isSelectedPattern = true;
        const double length = selectedPattern != nullptr ? (double) selectedPattern->numBeats : 0.0;
        if (length <= 0.0)
            return 0.0;

        // Wraps into [0, length): with 16 beats, 37.5 gives 5.5 and -7 gives -7 + 16 = 9.
        auto p = std::fmod (position, length);
        return p < 0.0 ? p + length : p;
    }

    isSelectedPattern = false;
    const double length = song->totalLength;

    // A song that does not loop shows 0 once playback has passed its end.
    if (length <= 0.0 || (! song->loop.load() && position >= length))
        return 0.0;

    auto p = std::fmod (position, length);
    if (p < 0.0)
        p += length;

    // Finds the last entry starting at or before p: with starts 0 and 16 and p = 20, upper_bound
    // gives end(), stepping back gives 16, and the result is 4 beats into that entry.
    auto it = song->entryByStart.upper_bound (p);
    if (it == song->entryByStart.begin())
    {
        // The entries always cover [0, length): only an inconsistent song gets here.
        jassertfalse;
        return 0.0;
    }

    --it;
    const auto* entry = it->second;
    isSelectedPattern = entry->pattern != nullptr && selectedPattern != nullptr
                        && entry->pattern->uuid == selectedPattern->uuid;
    return p - it->first;
}

//==============================================================================
void TempelloDocument::loadInitialSet()
{
    filePath.clear();
    modified = false;
    on = true;
    mainWindowWidth = 880;
    mainWindowHeight = 600;

    {
        ScopedTrackLock lock (trackLock);

        // Created before the old content is cleared, and attached only after that.
        auto pattern = std::make_shared<Pattern> (*this, juce::String ("Pattern1"));

        bpm = 80.0;
        shiftPpq = 0.0;
        patternMode = true;
        bypassAllMod = false;

        song->clear();
        patterns.clear();
        // Clearing the list may take tracks that pending events still reference.
        tracksMayHaveLeft();
        patterns.push_back (pattern);

        auto track = std::make_shared<Track> (*this, pattern.get(), (int) pattern->numBeats, 4, 1,
                                              juce::String ("Track1"), 0);
        pattern->tracks.push_back (track);
        track->selected = true;
        pattern->lastSelectedTrack = track->uuid;

        CoreNoteEvent note;
        note.velocity = defaultVelocity;
        note.durationTick = 120;
        note.substepDiv = 1;
        note.probability = 1.0f;

        // Four notes on MIDI note 36, eight steps apart.
        for (int step : { 0, 8, 16, 24 })
            track->setNote (step, 36, note, false);

        track->rec = 1;

        selectedPattern = pattern;
        notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
    }

    // Undo must not lead back to content that was just replaced.
    actionManager.clear();
    notifyListeners (DocInfoUpdateListener::AllCategories);
}

//==============================================================================
juce::MidiOutput* TempelloDocument::openMidiOutput (const juce::String& identifier)
{
    // The plug-in never opens outputs itself, and standalone needs a registry to open them.
    if (isPlugin || deviceManager == nullptr)
        return nullptr;

    return deviceManager->openedOutput (identifier);
}

void TempelloDocument::replaceOutputDevice (juce::MidiOutput* leaving, juce::MidiOutput* replacement)
{
    if (leaving == nullptr)
        return;

    // The real-time side reads the tracks' devices and the pending events only
    // under trackLock, and the clock thread sends a block's messages before it
    // lets the lock go.
    ScopedTrackLock lock (trackLock);

    auto move = [&] (const Pattern* pattern)
    {
        if (pattern == nullptr)
            return;

        for (const auto& track : pattern->tracks)
        {
            auto* expected = leaving;
            // Only tracks that send exactly to the leaving device are changed; tracks on other
            // devices are left as they are.
            track->outputDevice.compare_exchange_strong (expected, replacement);
        }
    };

    for (const auto& pattern : patterns)
        move (pattern.get());

    // Patterns played by song entries are covered too.
    if (song != nullptr)
        for (const auto& entry : song->entries)
            move (entry.pattern.get());

    for (auto& event : reservedEvents)
        if (event.output == leaving)
            event.output = replacement;
}

juce::String TempelloDocument::getPatternUuid (const Pattern* pattern) const
{
    return pattern != nullptr ? pattern->uuid : juce::String();
}

int TempelloDocument::getNextTrackNumbering (const Pattern* pattern) const
{
    if (pattern == nullptr || pattern->tracks.empty())
        return 0;

    // Next free number is the largest plus one: numberings 0, 3 and 1 give 4; no pattern or no
    // tracks gives 0.
    int largest = pattern->tracks.front()->numbering;
    for (auto& track : pattern->tracks)
        largest = std::max (largest, track->numbering);

    return largest + 1;
}

Track* TempelloDocument::findTrack (const juce::String& patternUuid, const juce::String& trackUuid)
{
    // Null when either uuid is unknown.
    if (auto pattern = getPatternByUuid (patternUuid))
        return pattern->getTrackByUuid (trackUuid).get();

    return nullptr;
}
