// A minimal plug-in host with a window, for the end-to-end test of the plug-in's
// editor: it loads the built VST3 bundle through the framework's VST3 hosting,
// opens the plug-in's editor in a window of its own ("Pulsewright Test Host")
// and, when that window is closed, writes the state the host would store in its
// project (getStateInformation) to a file and ends.
//
// Usage: pulsewright_test_host <path of Pulsewright.vst3> <state file to write>

#include <juce_audio_processors/juce_audio_processors.h>

#include "standalone/WindowManagerAtoms.h"

#include <cstdio>
#include <memory>

namespace
{
    class HostWindow : public juce::DocumentWindow
    {
    public:
        HostWindow (juce::AudioPluginInstance& pluginToShow, const juce::File& stateFileToWrite)
            : juce::DocumentWindow ("Pulsewright Test Host", juce::Colours::black, juce::DocumentWindow::closeButton),
              plugin (pluginToShow),
              stateFile (stateFileToWrite)
        {
            setUsingNativeTitleBar (true);
            editor.reset (plugin.createEditorIfNeeded());

            if (editor != nullptr)
                setContentNonOwned (editor.get(), true);

            setTopLeftPosition (40, 40);
            setVisible (true);
        }

        ~HostWindow() override
        {
            clearContentComponent();

            if (editor != nullptr)
                plugin.editorBeingDeleted (editor.get());

            editor = nullptr;
        }

        bool hasEditor() const noexcept     { return editor != nullptr; }

        // What a host does when its project is saved and closed: the state first,
        // then the editor goes.
        void closeButtonPressed() override
        {
            juce::MemoryBlock state;
            plugin.getStateInformation (state);
            stateFile.replaceWithData (state.getData(), state.getSize());
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }

    private:
        juce::AudioPluginInstance& plugin;
        const juce::File stateFile;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <path of the .vst3 bundle> <state file>\n", argv[0]);
        return 2;
    }

    const auto bundle = juce::String (argv[1]).trimCharactersAtEnd ("/");
    const juce::File stateFile { juce::String (argv[2]) };

    prepareWindowManagerAtoms();

    juce::ScopedJuceInitialiser_GUI framework;
    int result = 0;

    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle);

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::String error;

        if (! types.isEmpty())
            plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);

        if (plugin == nullptr)
        {
            std::fprintf (stderr, "could not load %s: %s\n", bundle.toRawUTF8(), error.toRawUTF8());
            result = 1;
        }
        else
        {
            plugin->enableAllBuses();
            plugin->prepareToPlay (48000.0, 512);

            auto window = std::make_unique<HostWindow> (*plugin, stateFile);

            if (! window->hasEditor())
            {
                std::fprintf (stderr, "the plug-in has no editor\n");
                result = 1;
            }
            else
            {
                juce::MessageManager::getInstance()->runDispatchLoop();
            }

            window = nullptr;
            plugin->releaseResources();
            plugin = nullptr;
        }
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
