// Loads the built VST3 bundle through the framework's VST3 hosting and drives it
// as a host does: a play head with the host's transport, blocks of the host's
// length, MIDI read back from the processed buffer, and the state calls.
//
// Usage: host_vst3_tests <path of Pulsewright.vst3>

#include "HostTestHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    // Set once by main before any test runs, with trailing slashes trimmed; every test loads its
    // own instance from this path.
    juce::String bundlePath;

    constexpr double sampleRate = 48000.0;
    constexpr int usualBlock = 512;         // the block length of most tests
    // Every instance is prepared with this maximum, so no block length passed to play may exceed
    // it.
    constexpr int largestBlock = 1024;      // what the host announces

    // Tests set the position before each block, and the plug-in reads back whatever was set last,
    // so the transport moves only when a test moves it.
    class ScriptedPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return position; }

        // With ticksPerBeat above 0 the musical position is rounded to such
        // ticks, as some hosts send it.
        void playAt (juce::int64 sample, double bpm, int ticksPerBeat = 0)
        {
            // For example, sample 24000 at 120 bpm is 0.5 s, which is 1.0 beat.
            const auto ppq = (double) sample / sampleRate * bpm / 60.0;

            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (bpm);
            info.setTimeInSamples (sample);
            info.setTimeInSeconds ((double) sample / sampleRate);
            // At 960 ticks per beat and 120 bpm, sample 101 gives 0.0042083 beats, which rounds to
            // tick 4 (0.0041667). The plug-in therefore sees a position slightly before the
            // block's real sample.
            info.setPpqPosition (ticksPerBeat > 0 ? std::round (ppq * ticksPerBeat) / ticksPerBeat : ppq);
            info.setTimeSignature (TimeSignature { 4, 4 });
            position = info;
        }

        // The position is frozen at the given sample with playing off; a test calls this before
        // every stopped block so the transport does not move.
        void stopAt (juce::int64 sample)
        {
            playAt (sample, 120.0);
            position->setIsPlaying (false);
        }

        juce::Optional<PositionInfo> position;
    };

    // Returns null if the bundle yields no plug-in types or if the first type fails to
    // instantiate; only the first description is used.
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath);

        if (types.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], sampleRate, largestBlock, error);

        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay (sampleRate, largestBlock);
        }

        return instance;
    }

    // Runs blocks of the given lengths (cycled) from the start at bpm and
    // returns the MIDI the plug-in wrote, placed at its sample from the start.
    std::vector<hosttest::MidiEvent> play (juce::AudioPluginInstance& plugin, ScriptedPlayHead& head,
                                           juce::int64 totalSamples, const std::vector<int>& blockLengths,
                                           double bpm = 120.0, int ticksPerBeat = 0)
    {
        std::vector<hosttest::MidiEvent> received;
        // The VST3 build reports zero channels both ways, so the buffer may have no channels;
        // taking the larger count also covers a build with audio buses.
        const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, largestBlock);
        juce::MidiBuffer midi;

        juce::int64 start = 0;

        // The list of block lengths is cycled by index. Its entries must be above zero, or start
        // would never advance.
        for (size_t i = 0; start < totalSamples; ++i)
        {
            // The last block is cut short to end exactly at the total: with a total of 1000 and
            // lengths {512}, the blocks are 512 and then 488.
            const auto length = (int) juce::jmin ((juce::int64) blockLengths[i % blockLengths.size()], totalSamples - start);

            head.playAt (start, bpm, ticksPerBeat);
            // Existing content is not kept, and reallocation is avoided, so shorter blocks reuse
            // the storage allocated at largestBlock.
            buffer.setSize (channels, length, false, false, true);
            // Clearing the buffer keeps the previous block's output from being fed back in as
            // input, so afterwards it holds only what this block wrote.
            midi.clear();
            plugin.processBlock (buffer, midi);

            for (const auto metadata : midi)
            {
                EXPECT_GE (metadata.samplePosition, 0);
                EXPECT_LT (metadata.samplePosition, length);

                const auto message = metadata.getMessage();
                hosttest::MidiEvent e;
                // Events are placed at an absolute sample, so results can be compared no matter
                // how the run was split into blocks.
                e.sample = start + metadata.samplePosition;
                e.status = message.getRawData()[0];
                // Missing data bytes of shorter messages are recorded as 0.
                e.data1 = message.getRawDataSize() > 1 ? message.getRawData()[1] : 0;
                e.data2 = message.getRawDataSize() > 2 ? message.getRawData()[2] : 0;
                received.push_back (e);
            }

            start += length;
        }

        return received;
    }

    // Replaces text of the same length inside the bytes of a saved state, so
    // every length the host and the wrapper stored stays right.
    bool replaceInComponentState (juce::MemoryBlock& hostState, const juce::String& from, const juce::String& to)
    {
        // Null when the bytes are not XML in the form the framework writes with copyXmlToBinary.
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        // The bytes are overwritten in place, so equal lengths keep the component state's size,
        // and every size stored around it, unchanged.
        if (xml == nullptr || from.length() != to.length())
            return false;

        // This element's text is the base64 of the component's own state.
        auto* component = xml->getChildByName ("IComponent");
        if (component == nullptr)
            return false;

        juce::MemoryBlock bytes;
        if (! bytes.fromBase64Encoding (component->getAllSubText()))
            return false;

        const auto* data = static_cast<const char*> (bytes.getData());
        const std::string all (data, bytes.getSize());
        // Only the first occurrence is replaced.
        const auto at = all.find (from.toStdString());

        if (at == std::string::npos)
            return false;

        bytes.copyFrom (to.toRawUTF8(), (int) at, (size_t) to.getNumBytesAsUTF8());
        component->deleteAllTextElements();
        component->addTextElement (bytes.toBase64Encoding());

        // The block is emptied and refilled with the edited XML, in the same binary form that
        // getXmlFromBinary read.
        hostState.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, hostState);
        return true;
    }
}

//==============================================================================
TEST (Vst3Host, LoadsAsAMidiEffectWithoutAudio)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr) << "could not load " << bundlePath;

    EXPECT_EQ (plugin->getName(), "Pulsewright");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    // Zero channels both ways means no audio bus at all; MIDI is the only input and output.
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 0);

    // The only parameters are those through which the VST3 wrapper carries MIDI
    // controllers (VST3 has no MIDI controller events) and its bypass switch.
    for (auto* parameter : plugin->getParameters())
        EXPECT_TRUE (parameter->getName (64).startsWith ("MIDI CC") || parameter->getName (64) == "Bypass")
            << parameter->getName (64);
}

TEST (Vst3Host, PlaysTheNewDocumentAtTheHostTempoWithExactOffsets)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ScriptedPlayHead head;
    plugin->setPlayHead (&head);

    // 400 blocks are 204800 samples, about 4.27 s, or about 8.5 beats at 120 bpm.
    const juce::int64 total = 400 * usualBlock;
    const auto received = play (*plugin, head, total, { usualBlock });
    const auto expected = hosttest::expectedInitialSet (120.0, sampleRate, total);

    // Comparing the whole vector means the order, the sample of each event and every byte must all
    // match.
    EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received)
                                   << "expected:\n" << hosttest::describe (expected);
    plugin->releaseResources();
}

TEST (Vst3Host, BlocksShorterThanAnnouncedKeepEveryOffsetExact)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ScriptedPlayHead head;
    plugin->setPlayHead (&head);

    const juce::int64 total = 400 * usualBlock;
    // One cycle of these lengths covers 1717 samples and includes a one-sample block as well as
    // lengths that do not divide the beat.
    const auto received = play (*plugin, head, total, { 512, 100, 37, 256, 511, 1, 300 });
    const auto expected = hosttest::expectedInitialSet (120.0, sampleRate, total);

    EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received);
}

TEST (Vst3Host, PositionsRoundedToTicksPlayEveryNoteOnItsSampleOnceAndWhole)
{
    // There are 2 × 2 × 3 = 12 cases, and each gets a fresh instance so no state carries over
    // between cases.
    for (const int ticksPerBeat : { 1920, 960 })
    {
        for (const double bpm : { 120.0, 90.0 })
        {
            for (const auto& lengths : std::vector<std::vector<int>> { { 1024 }, { 256 }, { 1000, 37, 511, 1 } })
            {
                SCOPED_TRACE (testing::Message() << "1/" << ticksPerBeat << " beat, " << bpm << " bpm, first block "
                                                 << lengths.front());

                auto plugin = loadPlugin();
                ASSERT_NE (plugin, nullptr);

                ScriptedPlayHead head;
                plugin->setPlayHead (&head);

                // Two loops of the 8-beat pattern and the start of the third.
                const auto total = (juce::int64) (16.5 * 60.0 / bpm * sampleRate);
                // 16.5 beats is 396000 samples at 120 bpm and 528000 at 90 bpm.
                const auto received = play (*plugin, head, total, lengths, bpm, ticksPerBeat);
                const auto expected = hosttest::expectedInitialSet (bpm, sampleRate, total);

                EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received);
                plugin->releaseResources();
            }
        }
    }
}

TEST (Vst3Host, HostStopEndsTheSoundingNote)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ScriptedPlayHead head;
    plugin->setPlayHead (&head);

    // Up to just after the note-on at sample 48000.
    auto received = play (*plugin, head, 94 * usualBlock, { usualBlock });
    // 94 blocks are 48128 samples, so the note-on at 48000 falls in the last block played.
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (received.back(), (hosttest::MidiEvent { 48000, 0x90, 36, 90 }));

    // A buffer with no channels, matching the zero channels the plug-in reports.
    juce::AudioBuffer<float> buffer (0, usualBlock);
    juce::MidiBuffer midi;
    std::vector<juce::MidiMessage> afterStop;

    // The transport is held stopped at 48128 for 200 blocks. Across all of them the plug-in must
    // send a single note-off, at offset 0, and nothing else.
    for (int block = 0; block < 200; ++block)
    {
        head.stopAt (94 * usualBlock);
        midi.clear();
        plugin->processBlock (buffer, midi);

        for (const auto metadata : midi)
        {
            EXPECT_EQ (metadata.samplePosition, 0);
            afterStop.push_back (metadata.getMessage());
        }
    }

    // Exactly one message in total: the note-off must not be repeated in later stopped blocks.
    ASSERT_EQ (afterStop.size(), 1u);
    EXPECT_TRUE (afterStop.front().isNoteOff());
    EXPECT_EQ (afterStop.front().getNoteNumber(), 36);
}

TEST (Vst3Host, StateRestoresIntoAnotherInstance)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // Both strings have the same length, which the edit requires; changing the setting makes the
    // restored instance detectably different from a default one.
    ASSERT_TRUE (replaceInComponentState (state, "midiOutChannel=\"1\"", "midiOutChannel=\"7\""));

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    ScriptedPlayHead head;
    second->setPlayHead (&head);

    const juce::int64 total = 100 * usualBlock;
    const auto received = play (*second, head, total, { usualBlock });
    // The last argument gives the channel that the expected events use.
    const auto expected = hosttest::expectedInitialSet (120.0, sampleRate, total, 7);
    EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received);
}

TEST (Vst3Host, OpensTheEditorAtTheDocumentsWindowSize)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    // The editor is opened twice, and each one is destroyed at the end of its iteration, so the
    // second opening checks the size again after the first editor has gone.
    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 880);
        EXPECT_EQ (editor->getHeight(), 600);
    }
}

int main (int argc, char** argv)
{
    hosttest::usePrivateHome();
    ::testing::InitGoogleTest (&argc, argv);

    // InitGoogleTest removes its own flags from argv, so argc counts only the remaining arguments.
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <path of the .vst3 bundle>\n", argv[0]);
        return 2;
    }

    bundlePath = juce::String (argv[1]).trimCharactersAtEnd ("/");

    int result = 0;
    {
        // The framework stays initialised for the whole run; objects deleted at shutdown are
        // released before the initialiser goes out of scope.
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    return result;
}
