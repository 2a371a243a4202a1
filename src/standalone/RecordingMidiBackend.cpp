// Clock thread and message thread: sendBlockOfMessages and sendMessageNow only
// queue; the recorder's own thread writes the file.

#include "standalone/RecordingMidiBackend.h"

#include <cstdlib>

// Zeroed storage for all 65536 entries, allocated once so that push never allocates.
RecordingMidiBackend::RecordingMidiBackend (const juce::File& recordFile)
    : juce::Thread ("MidiRecorder"),
      file (recordFile)
{
    entries.calloc ((size_t) capacity);
    // Each run's file starts empty.
    file.deleteFile();
    stream = std::make_unique<juce::FileOutputStream> (file);
    startThread();
}

RecordingMidiBackend::~RecordingMidiBackend()
{
    // The writer thread stops first, waiting up to 2000 ms, so the flush below is the last one and
    // writes what the thread left.
    stopThread (2000);
    flush();

    // Appended only when a full queue turned messages away.
    if (dropped.load() > 0 && stream != nullptr)
    {
        *stream << "# dropped " << dropped.load() << "\n";
        stream->flush();
    }
}

RecordingMidiBackend* RecordingMidiBackend::fromEnvironment()
{
    const auto* path = std::getenv (environmentVariable);

    // A missing, empty or relative path gives no recorder; juce::File expects an absolute path.
    if (path == nullptr || *path == 0 || ! juce::File::isAbsolutePath (path))
        return nullptr;

    // Built on the first call that passes the check and returned by every later one; destroyed at
    // program exit.
    static RecordingMidiBackend recorder { juce::File (path) };
    MidiOutputSeam::setReplacement (&recorder);
    return &recorder;
}

juce::Array<juce::MidiDeviceInfo> RecordingMidiBackend::getAvailableDevices (bool isInput)
{
    if (isInput)
        return {};

    return { juce::MidiDeviceInfo (outputName, "pulsewright-recorder") };
}

juce::MidiInput* RecordingMidiBackend::openInput (const juce::String&, juce::MidiInputCallback&)
{
    return nullptr;
}

juce::MidiOutput* RecordingMidiBackend::openOutput (const juce::String& identifier)
{
    // Every message to the device goes through this object as the output seam, so
    // the device pointer is only ever compared and passed back, never used.
    if (identifier != "pulsewright-recorder")
        return nullptr;

    return reinterpret_cast<juce::MidiOutput*> (&handle);
}

void RecordingMidiBackend::closeInput (juce::MidiInput*) {}
void RecordingMidiBackend::closeOutput (juce::MidiOutput*) {}

void RecordingMidiBackend::sendMessageNow (juce::MidiOutput&, const juce::MidiMessage& message)
{
    push (juce::Time::getMillisecondCounterHiRes(), message);
}

void RecordingMidiBackend::sendBlockOfMessages (juce::MidiOutput&, const juce::MidiBuffer& buffer,
                                                double millisecondCounterToStartAt, double samplesPerSecond)
{
    for (const auto metadata : buffer)
        push (millisecondCounterToStartAt + metadata.samplePosition * 1000.0 / samplesPerSecond,
              metadata.getMessage());
}

void RecordingMidiBackend::push (double dueMs, const juce::MidiMessage& message) noexcept
{
    // The queue allows one writer at a time and there are two senders; the writer thread reads
    // without this lock.
    const juce::SpinLock::ScopedLockType guard (pushLock);
    const auto scope = fifo.write (1);

    // A full queue drops and counts the message rather than wait.
    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        dropped.fetch_add (1);
        return;
    }

    // One slot was asked for, so it lies in whichever block is non-empty; it becomes readable only
    // when scope is destroyed at the end of this method, after it is filled.
    auto& entry = entries[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2];
    entry.dueMs = dueMs;
    // A longer message, such as a system-exclusive one, keeps only its first three bytes.
    entry.size = juce::jmin (3, message.getRawDataSize());

    for (int i = 0; i < entry.size; ++i)
        entry.bytes[i] = message.getRawData()[i];
}

void RecordingMidiBackend::flush()
{
    const juce::ScopedLock guard (writeLock);

    if (stream == nullptr || ! stream->openedOk())
        return;

    // The slots go back to the senders only when scope is destroyed, after both blocks are
    // written.
    const auto scope = fifo.read (fifo.getNumReady());

    auto write = [this] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& entry = entries[i];
            // E.g. due 15234.1666 with bytes 90 3c 5a gives "15234.167 90 3c 5a".
            juce::String line (entry.dueMs, 3);

            for (int b = 0; b < entry.size; ++b)
                line << " " << juce::String::toHexString (entry.bytes[b]).paddedLeft ('0', 2);

            *stream << line << "\n";
        }
    };

    write (scope.startIndex1, scope.blockSize1);
    write (scope.startIndex2, scope.blockSize2);
    stream->flush();
}

void RecordingMidiBackend::run()
{
    while (! threadShouldExit())
    {
        flush();
        wait (50);
    }
}
