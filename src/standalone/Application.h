#pragma once

#include <JuceHeader.h>

#include "standalone/PusherThreadEx.h"

#include <functional>
#include <memory>

class DeviceManager;
class MidiDeviceBackend;
class RepaintPump;
class TempelloDocument;
class TerminationRequest;

// The standalone program: builds the document, the clock thread that plays it,
// the MIDI device manager and the main window, asks whether to save when the
// user quits, and takes everything down again in a fixed order. Message thread.
class Application : public juce::JUCEApplication
{
public:
    // The main window; it never closes by itself, its close button asks to quit.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& name, juce::Component* content, Application& owner);
        ~MainWindow() override;

        void closeButtonPressed() override;

        Application& owner;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    // The program: the framework's MIDI devices and millisecond counter, and a
    // termination request from the system (SIGTERM) counts as a quit request.
    Application();

    // With other devices and another counter (the tests' stand-ins); nothing of
    // the process's signal handling changes.
    Application (MidiDeviceBackend& midiBackend, ContinuousMillisecondCounter::RawCounter millisecondCounter);

    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    // What a granted quit does: the framework's quit, which ends the event loop.
    // Tests put their own in its place.
    std::function<void()> quitProgram;

    // Declared in this order; released in the opposite order.
    std::unique_ptr<DeviceManager> deviceManager;
    std::unique_ptr<PusherThreadEx> pusherThread;
    std::unique_ptr<TempelloDocument> document;
    std::unique_ptr<RepaintPump> repaintPump;
    std::unique_ptr<MainWindow> mainWindow;

private:
    void answerQuitPrompt (int result);
    void quitAfterFileDialog();
    void quitNow();
    juce::Component* findMainComponent() const;

    MidiDeviceBackend& backend;
    ContinuousMillisecondCounter::RawCounter clock;
    const bool listensForTermination;
    std::unique_ptr<TerminationRequest> terminationRequest;
    // Cleared by the destructor: answers that arrive after it do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Application)
};

// The first descendant of parent (depth first, children in order, the parent
// itself not compared) whose component name is exactly name, or null.
juce::Component* findComponentByName (juce::Component* parent, const juce::String& name);

// The factory the program entry hands to the framework.
juce::JUCEApplicationBase* createApplication();
