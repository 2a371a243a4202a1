/*
 * Checks the processor's fixed answers to the host, its bus layout by host type, the document it
 * builds, and its editors. The threading tests start host threads that build, destroy or call into
 * the processor while the test's own thread runs the message loop through dispatchMessages. They
 * then check which thread the work ran on, and what happens when the message loop does not take
 * the work up in time.
 */
#include "PluginTestSupport.h"

#include <thread>

using plugintest::firstTrack;

TEST (PluginProcessor, AnswersAsAMidiEffectWithOneEmptyProgramAndNoParameters)
{
    TempelloPluginAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Pulsewright");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_TRUE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "");
    // An index outside the single program also gives an empty name.
    EXPECT_EQ (processor.getProgramName (5), "");
    processor.setCurrentProgram (3);
    // Choosing another program is ignored; the current program stays 0.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Renamed");
    // Renaming is ignored, so the name stays empty.
    EXPECT_EQ (processor.getProgramName (0), "");
}

TEST (PluginProcessor, DeclaresTheStereoOutBusOnlyInHostsThatNeedAudio)
{
    using T = juce::PluginHostType::HostType;

    for (auto host : { T::AbletonLive6, T::AbletonLive7, T::AbletonLive8, T::AbletonLive9, T::AbletonLive10,
                       T::AbletonLive11, T::AbletonLiveGeneric, T::CakewalkSonar8, T::CakewalkSonarGeneric,
                       T::CakewalkByBandlab })
    {
        // Static, so the layout for each host type can be checked without building a processor.
        const auto buses = TempelloPluginAudioProcessor::busesPropertiesForHost (host);
        EXPECT_TRUE (buses.inputLayouts.isEmpty()) << host;
        ASSERT_EQ (buses.outputLayouts.size(), 1) << host;
        // Each host in the first list gets exactly one stereo output bus named out, active by
        // default, and no input bus.
        EXPECT_EQ (buses.outputLayouts[0].busName, "out");
        EXPECT_EQ (buses.outputLayouts[0].defaultLayout, juce::AudioChannelSet::stereo());
        EXPECT_TRUE (buses.outputLayouts[0].isActivatedByDefault);
    }

    for (auto host : { T::UnknownHost, T::Reaper, T::BitwigStudio, T::Ardour, T::AppleLogic,
                       T::SteinbergCubase10, T::JUCEPluginHost })
    {
        // Every host in this list gets no bus at all.
        const auto buses = TempelloPluginAudioProcessor::busesPropertiesForHost (host);
        EXPECT_TRUE (buses.inputLayouts.isEmpty()) << host;
        EXPECT_TRUE (buses.outputLayouts.isEmpty()) << host;
    }

    TempelloPluginAudioProcessor here;   // not a host at all: no bus
    EXPECT_EQ (here.getBusCount (true), 0);
    EXPECT_EQ (here.getBusCount (false), 0);

    // The host type can be given to the constructor; given this one, the processor exposes two
    // output channels.
    TempelloPluginAudioProcessor inLive (T::AbletonLive11);
    ASSERT_EQ (inLive.getBusCount (false), 1);
    EXPECT_EQ (inLive.getBus (false, 0)->getName(), "out");
    EXPECT_EQ (inLive.getTotalNumOutputChannels(), 2);
}

TEST (PluginProcessor, AcceptsEveryLayoutOfItsBusButNoNewBus)
{
    TempelloPluginAudioProcessor inLive (juce::PluginHostType::AbletonLive10);

    for (const auto& set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(),
                             juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::discreteChannels (8) })
    {
        auto layout = inLive.getBusesLayout();
        // Replaces only the channel set of output bus 0 and keeps the rest of the current layout.
        layout.outputBuses.getReference (0) = set;
        EXPECT_TRUE (inLive.checkBusesLayoutSupported (layout)) << set.getDescription();
        EXPECT_TRUE (inLive.setBusesLayout (layout)) << set.getDescription();
        // The output channel count follows the set just accepted: 1, 2, 6 or 8.
        EXPECT_EQ (inLive.getTotalNumOutputChannels(), set.size());
    }

    // The number of buses is fixed; none can be added or removed.
    EXPECT_FALSE (inLive.canAddBus (false));
    EXPECT_FALSE (inLive.canAddBus (true));
    EXPECT_FALSE (inLive.canRemoveBus (false));
    EXPECT_FALSE (inLive.addBus (false));
}

TEST (PluginProcessor, BuildsItsDocumentInPluginModeWithTheInitialSet)
{
    TempelloPluginAudioProcessor processor;
    auto& document = processor.document;

    EXPECT_TRUE (document.isPlugin);
    ASSERT_EQ (document.patterns.size(), 1u);
    EXPECT_EQ (document.patterns.front()->name, "Pattern1");
    EXPECT_EQ (firstTrack (document).name, "Track1");
    EXPECT_TRUE (document.filePath.isEmpty());
    EXPECT_FALSE (document.modified);
    // Rate and block size have defaults before any prepareToPlay.
    EXPECT_EQ (document.sampleRate, 48000.0);
    EXPECT_EQ (document.blockSize, 512);
    // A plug-in document has no device manager of its own.
    EXPECT_EQ (document.deviceManager, nullptr);
}

TEST (PluginProcessor, DestroysItsDocumentOnTheMessageThreadWhenAHostThreadCreatesAndDeletesIt)
{
    // Hosts create and delete instances on their own threads. Meanwhile the
    // message thread keeps running its loop, as it does in a host.
    std::unique_ptr<TempelloPluginAudioProcessor> processor;
    std::atomic<bool> built { false }, destroyed { false };

    // The host thread builds the processor and keeps running until it is destroyed, as a host
    // thread would.
    std::thread hostThread ([&]
    {
        processor = std::make_unique<TempelloPluginAudioProcessor>();
        built = true;

        while (! destroyed.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    // Runs the message loop in 5 ms slices until the host thread reports the processor built.
    while (! built.load())
        plugintest::dispatchMessages (5);

    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->document.patterns.size(), 1u);

    // A modulator tells its listeners when it goes, on the thread that destroys it.
    struct DestructionWatch : public ModulatorChangeStateListener
    {
        void modulatorStateChanged (const Modulator*, ModulationType, ModulationStateChangeType) override {}

        void modulatorAbandoned (const Modulator*) override
        {
            ++told;
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        }

        std::atomic<int> told { 0 };
        std::atomic<bool> onMessageThread { true };
    } watch;

    // The watcher is attached to the first modulator of the first track, so that modulator's
    // destruction is reported to it.
    firstTrack (processor->document).modulators.front()->listeners.push_back (&watch);

    // A third thread destroys the processor while this thread keeps pumping messages.
    std::thread closer ([&] { processor.reset(); destroyed = true; });

    while (! destroyed.load())
        plugintest::dispatchMessages (5);

    closer.join();
    hostThread.join();
    EXPECT_EQ (processor, nullptr);
    // Exactly one abandonment is reported, and it came on the message thread even though another
    // thread reset the pointer.
    EXPECT_EQ (watch.told.load(), 1);
    EXPECT_TRUE (watch.onMessageThread.load());
}

TEST (PluginProcessor, HandsWorkToTheMessageThreadAndWaitsForIt)
{
    std::atomic<bool> ranOnMessageThread { false }, done { false };

    std::thread hostThread ([&]
    {
        // Waits up to 5000 ms; the loop below pumps messages, so the work runs on the message
        // thread in time.
        TempelloPluginAudioProcessor::runOnMessageThreadAndWait ([&]
        {
            ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }, 5000);
        done = true;
    });

    while (! done.load())
        plugintest::dispatchMessages (5);

    hostThread.join();
    EXPECT_TRUE (ranOnMessageThread.load());
}

TEST (PluginProcessor, DoesTheWorkItselfWhenTheMessageThreadDoesNotTakeItUp)
{
    // The message thread is busy (this test does not run its loop), so after the
    // time limit the host's thread does the work, once.
    std::atomic<int> runs { 0 };
    std::atomic<bool> ranOnMessageThread { true };

    std::thread hostThread ([&]
    {
        // A 50 ms limit with no message loop running, so the wait runs out.
        TempelloPluginAudioProcessor::runOnMessageThreadAndWait ([&]
        {
            ++runs;
            ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }, 50);
    });

    hostThread.join();
    // The work ran once, on the host thread.
    EXPECT_EQ (runs.load(), 1);
    EXPECT_FALSE (ranOnMessageThread.load());

    plugintest::dispatchMessages (20);   // the withdrawn call, delivered late, does nothing
    EXPECT_EQ (runs.load(), 1);
}

TEST (PluginProcessor, PrepareStoresRateAndBlockSizeInTheDocumentEachTime)
{
    TempelloPluginAudioProcessor processor;

    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.document.sampleRate, 44100.0);
    EXPECT_EQ (processor.document.blockSize, 256);

    processor.prepareToPlay (96000.0, 1024);
    EXPECT_EQ (processor.document.sampleRate, 96000.0);
    EXPECT_EQ (processor.document.blockSize, 1024);

    // Releasing resources keeps the last rate and the whole document.
    processor.releaseResources();
    EXPECT_EQ (processor.document.sampleRate, 96000.0);
    EXPECT_EQ (processor.document.patterns.size(), 1u);
}

TEST (PluginProcessor, EveryEditorShowsTheSameDocumentAtItsWindowSize)
{
    TempelloPluginAudioProcessor processor;
    processor.document.mainWindowWidth = 900;
    processor.document.mainWindowHeight = 640;
    const auto pattern = processor.document.patterns.front();

    for (int i = 0; i < 2; ++i)
    {
        // Each editor is owned here and destroyed at the end of its iteration before the next one
        // is made.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 640);
        EXPECT_EQ (&editor->processor, &processor);
    }

    // The same pattern object is still first, so making and destroying editors does not rebuild
    // the document.
    EXPECT_EQ (processor.document.patterns.front(), pattern);
}
