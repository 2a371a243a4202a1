#pragma once

#include <JuceHeader.h>

#include <functional>
#include <optional>

#include "engine/HostPositionFollower.h"
#include "model/TempelloDocument.h"

// The audio processor of the plug-in: one per instance that a host loads. It owns
// the instance's document, follows the host's transport, writes the document's
// notes into the host's MIDI stream and saves the document with the host's
// project. It makes no sound.
//
// Threads: construction, destruction and the program calls run on whatever
// thread the host uses; processBlock runs on the host's audio thread
// (PluginProcessorBlock.cpp); the state calls may come from any host thread and
// hand their document work to the message thread (PluginProcessorState.cpp).
class TempelloPluginAudioProcessor : public juce::AudioProcessor
{
public:
    // The buses follow the host the instance runs in.
    TempelloPluginAudioProcessor();
    // As if running in the given host.
    explicit TempelloPluginAudioProcessor (juce::PluginHostType::HostType hostType);
    ~TempelloPluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    // The editor window is written with the main window. The plug-in's entry point
    // installs the function that builds it (any thread); without one the
    // processor has no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (TempelloPluginAudioProcessor&);
    static void installEditorFactory (EditorFactory factory);

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================
    // One stereo output bus "out" in the hosts that refuse a plug-in without
    // audio (Ableton Live, Cakewalk); no bus anywhere else.
    static BusesProperties busesPropertiesForHost (juce::PluginHostType::HostType hostType);

    // "backup" beside "userdata" in the program's user folder.
    static juce::File getBackupFolder();

    // The backup name for a moment: local time in compact ISO 8601 form with
    // milliseconds and the UTC offset, then the document extension.
    static juce::String getBackupFileName (juce::Time time);

    // Makes room for one more backup: of the files directly inside the folder
    // that are named as getBackupFileName names them, only the newest (keep - 1)
    // stay, by the time in their names. Nothing else is ever removed. A backup
    // folder that is a link is left alone.
    static void pruneBackups (const juce::File& backupFolder, int keep);

    // Prunes the folder and writes one backup named after `now` (or, when a
    // backup of that millisecond exists, the next free millisecond). Returns the
    // file written, or an empty File. The folder itself is opened without
    // following a link: when a link has taken its place, nothing is written or
    // removed.
    static juce::File writeBackupFile (const juce::File& backupFolder, juce::Time now,
                                       const juce::MemoryBlock& documentText);

    static constexpr int maximumBackups = 100;

    // How long a host thread waits for the message thread to take over document
    // work before it does the work itself.
    static constexpr int messageThreadHandOverTimeoutMs = 5000;

    // Runs work on the message thread and returns when it is done. When this is
    // the message thread, or this thread holds the message manager's lock, the
    // work runs here at once. Should the message thread not take the work up
    // within the time limit (it may itself be waiting for this thread), it runs
    // here instead, so the host is never left hanging.
    static void runOnMessageThreadAndWait (std::function<void()> work, int timeoutMs);

private:
    // The document's storage. The document is built and destroyed on the
    // message thread: hosts create and delete plug-in instances on threads of
    // their own (on Linux the LV2 wrapper runs a message thread of its own that
    // no host calls from), and the document holds components, timers and the
    // default look.
    std::optional<TempelloDocument> documentStorage;

public:
    //==========================================================================
    // The instance's document; lives exactly as long as the processor.
    TempelloDocument& document;

private:
    static TempelloDocument& buildDocument (std::optional<TempelloDocument>& storage);

    void writeBackup (const juce::MemoryBlock& documentText);
    void restoreState (const void* data, size_t size);

    // ---- audio thread only ---------------------------------------------------
    void followHost (double hostBpm, double hostPpq, juce::int64 hostSamples);
    void addThruCopies (const juce::MidiBuffer& input, int numSamples);
    void addAuditionNotes();
    void addNoteOn (int channel, int note, float velocity, int sampleOffset);
    void addNoteOff (int channel, int note, int sampleOffset);

    juce::MidiBuffer outputMidi;
    HostPositionFollower hostPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempelloPluginAudioProcessor)
};
