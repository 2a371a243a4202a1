/*
 * Implements the processor's lifecycle, its host-dependent bus layout, its editor lookup and a
 * fixed single program. It also provides a helper that runs work on the message thread and blocks
 * until that work is done. The constructor builds the document through this helper and the
 * destructor destroys it the same way. Document creation and teardown therefore happen on the
 * message thread whenever one exists and takes the work in time.
 */
#include "engine/PluginProcessor.h"

#include <atomic>
#include <memory>
#include <utility>

namespace
{
    // A single atomic function pointer shared by every instance in the process, so it can be
    // installed from any thread. Null means there is no editor.
    std::atomic<TempelloPluginAudioProcessor::EditorFactory> installedEditorFactory { nullptr };

    bool isHostWithAudioBus (juce::PluginHostType::HostType type) noexcept
    {
        using T = juce::PluginHostType::HostType;

        // Any host type not listed here, including an unknown one, gets no bus.
        for (auto host : { T::AbletonLive6, T::AbletonLive7, T::AbletonLive8, T::AbletonLive9,
                           T::AbletonLive10, T::AbletonLive11, T::AbletonLiveGeneric,
                           T::CakewalkSonar8, T::CakewalkSonarGeneric, T::CakewalkByBandlab })
            if (type == host)
                return true;

        return false;
    }
}

//==============================================================================
void TempelloPluginAudioProcessor::runOnMessageThreadAndWait (std::function<void()> work, int timeoutMs)
{
    // This never creates a message manager. When there is none, the work simply runs on the
    // calling thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // Waiting here would deadlock, because this thread would have to deliver the very message it
    // waits for.
    if (messageManager == nullptr
        || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
    {
        work();
        return;
    }

    // The posted call may run after this function has returned on timeout, so everything it
    // touches lives in a shared_ptr that the lambda also captures.
    struct HandOver
    {
        std::function<void()> work;
        std::atomic<int> state { 0 };   // 0 waiting, 1 taken by the message thread, 2 withdrawn
        juce::WaitableEvent done { true };
    };

    auto handOver = std::make_shared<HandOver>();
    handOver->work = std::move (work);

    const bool posted = juce::MessageManager::callAsync ([handOver]
    {
        auto waiting = 0;

        // The first side to move state away from 0 runs the work, and the other side then does
        // nothing. This keeps the work from running twice.
        if (handOver->state.compare_exchange_strong (waiting, 1))
        {
            handOver->work();
            handOver->done.signal();
        }
    });

    // If callAsync fails to post, the withdrawal below runs at once, without waiting the full
    // timeout.
    if (posted && handOver->done.wait (timeoutMs))
        return;

    auto waiting = 0;

    // If this succeeds, a message delivered late finds state 2 and skips the work.
    if (handOver->state.compare_exchange_strong (waiting, 2))
    {
        handOver->work();
        return;
    }

    // The message thread is running it right now.
    handOver->done.wait (-1);
}

//==============================================================================
juce::AudioProcessor::BusesProperties TempelloPluginAudioProcessor::busesPropertiesForHost (juce::PluginHostType::HostType hostType)
{
    if (isHostWithAudioBus (hostType))
        return BusesProperties().withOutput ("out", juce::AudioChannelSet::stereo(), true);

    return BusesProperties();
}

TempelloPluginAudioProcessor::TempelloPluginAudioProcessor()
    : TempelloPluginAudioProcessor (juce::PluginHostType().type)
{
}

// The document reference can be bound from buildDocument here because documentStorage is declared
// before it in the class and is therefore constructed first.
TempelloPluginAudioProcessor::TempelloPluginAudioProcessor (juce::PluginHostType::HostType hostType)
    : juce::AudioProcessor (busesPropertiesForHost (hostType)),
      document (buildDocument (documentStorage))
{
}

TempelloPluginAudioProcessor::~TempelloPluginAudioProcessor()
{
    // After this reset the document reference dangles. Nothing may use it once the destructor body
    // has run.
    runOnMessageThreadAndWait ([this] { documentStorage.reset(); }, messageThreadHandOverTimeoutMs);
}

TempelloDocument& TempelloPluginAudioProcessor::buildDocument (std::optional<TempelloDocument>& storage)
{
    runOnMessageThreadAndWait ([&storage] { storage.emplace (true); }, messageThreadHandOverTimeoutMs);
    return *storage;
}

//==============================================================================
const juce::String TempelloPluginAudioProcessor::getName() const          { return "Pulsewright"; }

void TempelloPluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    document.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    // Room for a busy block, so the audio thread does not have to grow the
    // buffer while it plays (it only ever grows; nothing else is reset here).
    outputMidi.ensureSize (4096);
}

// Nothing is freed here, so outputMidi keeps the capacity it reached for later blocks.
void TempelloPluginAudioProcessor::releaseResources()                     {}

double TempelloPluginAudioProcessor::getTailLengthSeconds() const         { return 0.0; }
bool TempelloPluginAudioProcessor::acceptsMidi() const                    { return true; }
bool TempelloPluginAudioProcessor::producesMidi() const                   { return true; }
bool TempelloPluginAudioProcessor::isMidiEffect() const                   { return true; }

void TempelloPluginAudioProcessor::installEditorFactory (EditorFactory factory)
{
    installedEditorFactory.store (factory);
}

juce::AudioProcessorEditor* TempelloPluginAudioProcessor::createEditor()
{
    // Without a factory this returns nullptr, which matches what hasEditor reports.
    if (auto factory = installedEditorFactory.load())
        return factory (*this);

    return nullptr;
}

bool TempelloPluginAudioProcessor::hasEditor() const
{
    return installedEditorFactory.load() != nullptr;
}

// A single unnamed program: switching to another program and renaming it are both ignored.
int TempelloPluginAudioProcessor::getNumPrograms()                        { return 1; }
int TempelloPluginAudioProcessor::getCurrentProgram()                     { return 0; }
void TempelloPluginAudioProcessor::setCurrentProgram (int)                {}
const juce::String TempelloPluginAudioProcessor::getProgramName (int)     { return {}; }
void TempelloPluginAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TempelloPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout&) const
{
    // Every layout is accepted, because processBlock clears every output channel that is not also
    // an input.
    return true;
}
