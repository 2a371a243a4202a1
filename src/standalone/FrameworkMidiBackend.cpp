// Message thread: the device manager lists, opens and closes devices here.

#include "standalone/FrameworkMidiBackend.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
    // ALSA prints every failure on standard error, and the device poll would repeat
    // the same one twice a second for as long as it lasts. Each distinct report is
    // printed once. Runs on whichever thread called into ALSA.
    void reportAlsaErrorOnce (const char* file, int line, const char* function, int error, const char* format, ...)
    {
        char text[512];
        va_list args;
        va_start (args, format);
        std::vsnprintf (text, sizeof (text), format, args);
        va_end (args);

        char report[768];
        std::snprintf (report, sizeof (report), "ALSA lib %s:%i:(%s) %s%s%s",
                        file != nullptr ? file : "", line, function != nullptr ? function : "", text,
                        error != 0 ? ": " : "", error != 0 ? snd_strerror (error) : "");

        static std::mutex reportedLock;
        static std::set<std::string> reported;
        const std::lock_guard<std::mutex> guard (reportedLock);

        if (reported.insert (report).second)
            std::fprintf (stderr, "%s\n", report);
    }

    // The sequencer's device node. Without it nothing can be listed or opened, so
    // the poll does not ask the framework (which would try to open the sequencer
    // each time) until it appears.
    bool sequencerPresent()
    {
        if (::access ("/dev/snd/seq", F_OK) == 0)
            return true;

        static std::once_flag said;
        std::call_once (said, []
        {
            std::fprintf (stderr, "No ALSA sequencer (/dev/snd/seq): there are no MIDI devices until one appears.\n");
        });

        return false;
    }

    class FrameworkMidiBackend final : public MidiDeviceBackend
    {
    public:
        FrameworkMidiBackend()
        {
            snd_lib_error_set_handler (&reportAlsaErrorOnce);
        }

        juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override
        {
            if (! sequencerPresent())
                return {};

            return isInput ? juce::MidiInput::getAvailableDevices()
                           : juce::MidiOutput::getAvailableDevices();
        }

        juce::MidiInput* openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            if (! sequencerPresent())
                return nullptr;

            auto input = juce::MidiInput::openDevice (identifier, &callback);

            if (input != nullptr)
                input->start();

            return input.release();
        }

        juce::MidiOutput* openOutput (const juce::String& identifier) override
        {
            if (! sequencerPresent())
                return nullptr;

            auto output = juce::MidiOutput::openDevice (identifier);

            if (output != nullptr)
                output->startBackgroundThread();

            return output.release();
        }

        void closeInput (juce::MidiInput* device) override
        {
            // Deleting the input waits for a callback in progress to return.
            device->stop();
            delete device;
        }

        void closeOutput (juce::MidiOutput* device) override
        {
            // Stops its sending thread; messages still waiting there are dropped.
            delete device;
        }
    };
}

MidiDeviceBackend& getFrameworkMidiBackend()
{
    static FrameworkMidiBackend backend;
    return backend;
}
