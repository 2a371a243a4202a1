// The other side of the end-to-end tests' windows, as another program on the
// same display.
//
//   pulsewright_test_host <path of Pulsewright.vst3> <state file to write>
//
// A minimal plug-in host: it loads the built VST3 bundle through the framework's
// VST3 hosting, opens the plug-in's editor in a window of its own ("Test Host")
// and, when that window is closed, writes the state the host would store in its
// project (getStateInformation) to a file and ends.
//
//   pulsewright_test_host --files <file to offer> <list of dropped files to write>
//
// A file manager's stand-in, "Test Files", at the screen's bottom left: a file
// dragged from its left half goes out through the platform's drag and drop, and
// the paths of files dropped on its right half are appended to the list, one a
// line. Closing the window ends it.

#include <juce_audio_processors/juce_audio_processors.h>

#include "mainwindow/ExternalDragWatch.h"
#include "standalone/WindowManagerAtoms.h"

#include <cstdio>
#include <memory>

namespace
{
    class HostWindow : public juce::DocumentWindow
    {
    public:
        HostWindow (juce::AudioPluginInstance& pluginToShow, const juce::File& stateFileToWrite)
            : juce::DocumentWindow ("Test Host", juce::Colours::black, juce::DocumentWindow::closeButton),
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

namespace
{
    class FilesWindow : public juce::DocumentWindow
    {
    public:
        FilesWindow (const juce::File& offered, const juce::File& list)
            : juce::DocumentWindow ("Test Files", juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new Content (offered, list), true);
            setTopLeftPosition (0, 840);
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }

    private:
        struct Content : public juce::Component,
                         public juce::FileDragAndDropTarget
        {
            Content (const juce::File& offeredFile, const juce::File& listFile)
                : offered (offeredFile), list (listFile)
            {
                setSize (600, 160);
            }

            void paint (juce::Graphics& g) override
            {
                g.fillAll (juce::Colours::darkgrey);
                g.setColour (juce::Colours::white);
                g.drawText ("drag " + offered.getFileName() + " from here", getLocalBounds().removeFromLeft (getWidth() / 2),
                            juce::Justification::centred);
                g.drawText ("drop files here", getLocalBounds().removeFromRight (getWidth() / 2), juce::Justification::centred);
            }

            void mouseDrag (const juce::MouseEvent& e) override
            {
                if (! dragging && e.mouseDownPosition.x < (float) getWidth() / 2.0f && e.getDistanceFromDragStart() > 4)
                {
                    dragging = juce::DragAndDropContainer::performExternalDragDropOfFiles ({ offered.getFullPathName() }, false,
                                                                                           this, [this]
                                                                                           {
                                                                                               dragging = false;
                                                                                               dragWatch.dragEnded();
                                                                                           });

                    if (dragging)
                        dragWatch.dragStarted (*this);
                }
            }

            bool isInterestedInFileDrag (const juce::StringArray&) override   { return true; }

            void filesDropped (const juce::StringArray& files, int x, int) override
            {
                if (x >= getWidth() / 2)
                    list.appendText (files.joinIntoString ("\n") + "\n");
            }

            const juce::File offered, list;
            bool dragging = false;
            ExternalDragWatch dragWatch;
        };
    };

    int runFilesWindow (const juce::File& offered, const juce::File& list)
    {
        const WindowManagerAtoms windowManagerAtoms;

        juce::ScopedJuceInitialiser_GUI framework;

        {
            FilesWindow window (offered, list);
            juce::MessageManager::getInstance()->runDispatchLoop();
        }

        juce::DeletedAtShutdown::deleteAll();
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc == 4 && juce::String (argv[1]) == "--files")
        return runFilesWindow (juce::File { juce::String (argv[2]) }, juce::File { juce::String (argv[3]) });

    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <path of the .vst3 bundle> <state file>\n", argv[0]);
        return 2;
    }

    const auto bundle = juce::String (argv[1]).trimCharactersAtEnd ("/");
    const juce::File stateFile { juce::String (argv[2]) };

    const WindowManagerAtoms windowManagerAtoms;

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
