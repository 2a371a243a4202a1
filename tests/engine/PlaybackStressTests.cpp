// One thread runs blocks the way the standalone's clock thread does while the
// test's thread, the message thread, edits notes, adds and removes tracks and
// patterns, switches patterns, records, auditions and loads. Built with
// ThreadSanitizer (scripts/tsan) this shows the sharing between the two sides
// is race-free; in every build it shows no note is left hanging.

#include "engine/EngineTestSupport.h"
#include "engine/Modulator.h"

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

using namespace enginetest;
using testsupport::BlockDriver;
using testsupport::DrivenMessage;
using testsupport::fakeOutput;

namespace
{
    // While it exists, it is the MidiOutputSeam replacement. It counts each message and block it
    // is given and forwards none of them.
    class DroppingSeam : public MidiOutputSeam
    {
    public:
        DroppingSeam()  { MidiOutputSeam::setReplacement (this); }
        // Clears the replacement so nothing reaches this object after it is destroyed.
        ~DroppingSeam() override { MidiOutputSeam::setReplacement (nullptr); }

        void sendMessageNow (juce::MidiOutput&, const juce::MidiMessage&) override { ++sent; }
        void sendBlockOfMessages (juce::MidiOutput&, const juce::MidiBuffer&, double, double) override { ++sent; }

        std::atomic<int> sent { 0 };
    };

    using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

    // Played notes use their own range, so recorded notes can be told from edited ones.
    constexpr int recordedNoteBase = 100;

    // Scans pitches 100 to 111 on every step of every track. editNotes uses 36 to 59, so its notes
    // are never counted.
    int countRecordedNotes (TempelloDocument& doc)
    {
        int count = 0;
        for (auto& pattern : doc.patterns)
            for (auto& track : pattern->tracks)
                for (auto& step : track->grid)
                    for (int note = recordedNoteBase; note < recordedNoteBase + 12; ++note)
                        count += step[(size_t) note].exists ? 1 : 0;
        return count;
    }

    // Performs the message thread's edits. One random sequence both picks the operations in the
    // test loop and drives the edits themselves.
    class MessageSide
    {
    public:
        explicit MessageSide (TempelloDocument& d) : doc (d) {}

        // Arms the first track of every pattern and gives every track a device;
        // under the lock, since the real-time side reads these fields.
        void wireTracks()
        {
            ScopedTrackLock lock (trackLock);
            // index runs over all tracks, so devices cycle among three fake outputs. Tracks that
            // already have a device keep it.
            int index = 0;

            for (auto& pattern : doc.patterns)
            {
                bool first = true;
                for (auto& track : pattern->tracks)
                {
                    if (track->outputDevice == nullptr)
                        track->outputDevice = fakeOutput (index % 3);
                    // Only the first track of each pattern is armed. Calling this again after an
                    // add, insert or load re-arms the same way.
                    track->rec = first ? 1 : 0;
                    first = false;
                    ++index;
                }
            }
        }

        std::shared_ptr<Pattern> anyPattern()
        {
            // Needs at least one pattern. addOrRemovePattern removes only when two or more exist.
            return doc.patterns[(size_t) random.nextInt ((int) doc.patterns.size())];
        }

        std::shared_ptr<Track> anyTrack (Pattern& pattern)
        {
            // Returns an empty pointer for a pattern without tracks.
            if (pattern.tracks.empty())
                return {};

            return pattern.tracks[(size_t) random.nextInt ((int) pattern.tracks.size())];
        }

        void editNotes()
        {
            auto pattern = anyPattern();
            auto track = anyTrack (*pattern);
            // Skipped so nextInt is never asked for a range of zero.
            if (track == nullptr || track->getNumSteps() == 0)
                return;

            // Four edits on random steps of one track, at pitches 36 to 59. Each is an even choice
            // between setting a note and deleting one.
            for (int i = 0; i < 4; ++i)
            {
                const auto step = random.nextInt (track->getNumSteps());
                const auto note = 36 + random.nextInt (24);

                if (random.nextBool())
                    track->setNote (step, note, makeCoreNote (random.nextFloat(), 60 + random.nextInt (900),
                                                              1 + random.nextInt (3), random.nextBool() ? 1.0f : 0.5f), true);
                else
                    track->delNote (step, note, true);
            }
        }

        void addOrRemoveTrack()
        {
            auto pattern = anyPattern();

            // A track is removed only when there are two or more. That keeps one track in place
            // and ensures anyTrack below returns one.
            if (random.nextBool() || pattern->tracks.size() < 2)
            {
                pattern->addTrack ({});
                // Gives the new track a device.
                wireTracks();
            }
            else
            {
                pattern->removeTrack (anyTrack (*pattern)->uuid);
            }
        }

        void addOrRemovePattern()
        {
            if (random.nextBool() || doc.patterns.size() < 2)
            {
                // Duplicates a pattern through XML under a fresh uuid and inserts it relative to
                // the source's uuid.
                auto source = anyPattern();
                std::unique_ptr<juce::XmlElement> xml (source->exportToXML());
                xml->setAttribute ("uuid", juce::Uuid().toString());
                doc.insertPattern (source->uuid, xml.get());
                wireTracks();
            }
            else
            {
                auto victim = anyPattern();

                {
                    // As the pattern strip does: its song entries go first.
                    ScopedTrackLock lock (trackLock);
                    auto& entries = doc.song->entries;
                    // erase returns the next entry. Otherwise the loop steps ahead with std::next.
                    for (auto it = entries.begin(); it != entries.end();)
                        it = it->pattern == victim ? entries.erase (it) : std::next (it);
                    doc.song->reconstruct();
                }

                // By now the song holds no entry for this pattern.
                doc.removePattern (victim->uuid, false);
            }
        }

        // The upper bar's view switch and rewind write without trackLock, as the
        // bar does; choosing a song entry moves where song blocks record.
        void switchPatternOrMode()
        {
            // Of eight outcomes, two toggle the mode, one rewinds to a beat from 0 to 7, one
            // selects a song entry, and four select a pattern.
            switch (random.nextInt (8))
            {
                case 0:
                case 1:
                    doc.patternMode = ! doc.patternMode;
                    return;

                case 2:
                    doc.startPpq = (double) random.nextInt (8);
                    // The new start is written before the restart is requested.
                    doc.restartRequested.exchange (true);
                    return;

                case 3:
                {
                    auto& entries = doc.song->entries;
                    if (! entries.empty())
                        doc.song->select (std::next (entries.begin(), random.nextInt ((int) entries.size()))->instanceUuid);
                    return;
                }

                default:
                    doc.selectPattern (anyPattern());
                    return;
            }
        }

        // Under trackLock, either appends a song entry under a fresh instance uuid or sets a
        // pattern and each of its tracks to 2 to 8 beats. Either way, reconstruct then lays the
        // song out again.
        void editSongAndLengths()
        {
            auto pattern = anyPattern();
            ScopedTrackLock lock (trackLock);

            if (random.nextBool())
            {
                doc.song->entries.push_back ({ pattern, juce::Uuid().toString(), random.nextBool(), 0.0 });
            }
            else
            {
                pattern->numBeats = 2 + random.nextInt (7);
                for (auto& track : pattern->tracks)
                    track->setLength (pattern->numBeats);
            }

            doc.song->reconstruct();
        }

        void audition()
        {
            auto track = anyTrack (*anyPattern());
            if (track == nullptr)
                return;

            if (random.nextBool())
                track->monitorOut ({ 40 + random.nextInt (40) });
            else
                track->resetMonitorOut();
        }

        // A seed typed into a humanize or gate editor: the table is rebuilt while a
        // recording track may be rendering with it on the real-time side.
        void reseed()
        {
            auto track = anyTrack (*anyPattern());
            if (track == nullptr)
                return;

            // One seed serves every seeded modulator of the track.
            const auto seed = random.nextInt (100000000);

            for (auto& m : track->modulators)
            {
                // The casts are tried in order, so a modulator matched as HumanizeTiming is not
                // tested against the other kinds.
                if (auto* timing = dynamic_cast<HumanizeTiming*> (m.get()))
                {
                    timing->seed.store (seed);
                    timing->regenerateRandomTable();
                }
                else if (auto* velocity = dynamic_cast<HumanizeVelocity*> (m.get()))
                {
                    velocity->seed.store (seed);
                    velocity->regenerateRandomTable();
                }
                else if (auto* gate = dynamic_cast<ProbabilityGate*> (m.get()))
                {
                    gate->seed.store (seed);
                    gate->regenerateRandomTable();
                }
            }
        }

        // The load and new-document flows: request a flush, wait for the real-time
        // side to acknowledge it, replace the content, withdraw the request.
        void load (int& acknowledged)
        {
            // Asks for a flush, then polls every 200 µs, for up to one second, until the 0x100 bit
            // shows up in the handshake.
            doc.flushHandshake.store (1);

            const auto deadline = juce::Time::getMillisecondCounter() + 1000;
            while ((doc.flushHandshake.load() & 0x100) == 0 && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::sleep_for (std::chrono::microseconds (200));

            // Counts only requests answered before the deadline. The content is replaced either
            // way.
            if ((doc.flushHandshake.load() & 0x100) != 0)
                ++acknowledged;

            // Either round-trips the document through its own XML or loads the initial set.
            if (random.nextBool())
            {
                juce::MemoryOutputStream text;
                doc.exportAsXML (text);
                juce::MemoryInputStream in (text.getData(), text.getDataSize(), false);
                doc.importFromXML (in);
            }
            else
            {
                doc.loadInitialSet();
            }

            // Loaded tracks need devices and arming before the request is withdrawn.
            wireTracks();
            doc.flushHandshake.store (0);
        }

        TempelloDocument& doc;
        juce::Random random { 20240611 };
    };
}

TEST (PlaybackStress, BlocksRunCleanlyWhileTheMessageSideEditsRecordsAndLoads)
{
    // Declared first so it is destroyed last, after the clock thread has joined and the document
    // is gone.
    DroppingSeam seam;
    TempelloDocument doc (false);
    MessageSide side (doc);
    // Devices and arming are in place before the driver starts.
    side.wireTracks();

    // With recording on, armed tracks take the queued input as recorded notes.
    doc.recording.exchange (true);
    doc.bpm.exchange (240.0);

    BlockDriver driver (doc, 256);
    driver.keepMessages = false;

    // Per device, channel and note: whether the last message was a note-on.
    std::map<std::tuple<juce::MidiOutput*, int, int>, bool> sounding;
    int noteOns = 0;

    // Called only from runBlock. That runs on the clock thread and, once, on this thread after
    // join, so sounding and noteOns are never written from both at once.
    driver.onMessage = [&] (const DrivenMessage& m)
    {
        if (! m.message.isNoteOnOrOff())
            return;

        const bool on = isNoteOn (m.message);
        sounding[{ m.device, m.message.getChannel(), m.message.getNoteNumber() }] = on;
        noteOns += on ? 1 : 0;
    };

    // pendingInput is shared between the two threads under inputLock. Only the clock thread hands
    // it to the driver, just before each block.
    std::mutex inputLock;
    std::vector<std::pair<juce::MidiMessage, int>> pendingInput;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    driver.play();

    std::thread clock ([&]
    {
        while (running.load())
        {
            {
                std::lock_guard<std::mutex> lock (inputLock);
                for (auto& [message, position] : pendingInput)
                    driver.queueInput (message, position);
                pendingInput.clear();
            }

            driver.runBlock();
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    int acknowledged = 0, loads = 0, recordedSeen = 0;
    const auto started = juce::Time::getMillisecondCounter();
    juce::Random& random = side.random;

    // Runs up to 600 operations or for 4 seconds, whichever ends first.
    for (int op = 0; op < 600 && juce::Time::getMillisecondCounter() - started < 4000; ++op)
    {
        switch (random.nextInt (10))
        {
            case 0: side.editNotes(); break;
            case 7: side.reseed(); break;
            case 1: side.addOrRemoveTrack(); break;
            case 2: side.addOrRemovePattern(); break;
            case 3: side.switchPatternOrMode(); break;
            case 4: side.editSongAndLengths(); break;
            case 5: side.audition(); break;
            // Loads run only on every fifth operation, so they stay rare next to the other edits.
            case 6:
                if (op % 5 == 0)
                {
                    side.load (acknowledged);
                    ++loads;
                }
                break;
            // Values 8 and 9 land here, so two draws in ten queue input.
            default:
            {
                // Played notes for the armed tracks, received by the clock thread.
                std::lock_guard<std::mutex> lock (inputLock);
                const auto note = recordedNoteBase + random.nextInt (12);
                // The note-on lands on a random sample from 0 to 255 of the 256-sample block. The
                // note-off at 255, the block's last sample, is never earlier.
                pendingInput.emplace_back (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), random.nextInt (256));
                pendingInput.emplace_back (juce::MidiMessage::noteOff (1, note), 255);
                break;
            }
        }

        // Deliver what the real-time side posted: recorded notes, notifications.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // Sampled every tenth operation. The maximum is kept because later removals and loads can
        // drop recorded notes.
        if (op % 10 == 0)
            recordedSeen = std::max (recordedSeen, countRecordedNotes (doc));
    }

    // Let the last recordings arrive, then stop; the stopping block ends every
    // pending note.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    doc.transportState.exchange (0);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    running.store (false);
    clock.join();
    // One more block on this thread after the join, so a block always runs after the transport was
    // set to stopped.
    driver.runBlock();
    // Delivers whatever the last blocks posted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (noteOns, 0);
    EXPECT_GT (recordedSeen, 0) << "played notes reached the grid";
    // Equal counts mean no wait in load ran out its deadline.
    EXPECT_EQ (acknowledged, loads) << "every flush request was acknowledged within a second";
    EXPECT_TRUE (doc.reservedEvents.empty());

    // Every pitch's last message must be a note-off.
    for (const auto& [key, on] : sounding)
        EXPECT_FALSE (on) << "note " << std::get<2> (key) << " on channel " << std::get<1> (key) << " left hanging";
}
