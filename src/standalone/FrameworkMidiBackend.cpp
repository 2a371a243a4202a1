// Message thread: the device manager lists, opens and closes devices here.

#include "standalone/FrameworkMidiBackend.h"

namespace
{
    class FrameworkMidiBackend final : public MidiDeviceBackend
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override
        {
            return isInput ? juce::MidiInput::getAvailableDevices()
                           : juce::MidiOutput::getAvailableDevices();
        }

        juce::MidiInput* openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            auto input = juce::MidiInput::openDevice (identifier, &callback);

            if (input != nullptr)
                input->start();

            return input.release();
        }

        juce::MidiOutput* openOutput (const juce::String& identifier) override
        {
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
