// Message thread only.

#include "standalone/Application.h"

#include "mainwindow/MainWindowDocumentUi.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpdateFetch.h"
#include "model/AlertSeam.h"
#include "model/TempelloDocument.h"
#include "standalone/DeviceManager.h"
#include "standalone/FrameworkMidiBackend.h"
#include "standalone/RecordingMidiBackend.h"
#include "standalone/TerminationRequest.h"

namespace
{
    const juce::String mainComponentName ("TempelloMainComponent");
}

//==============================================================================
juce::Component* findComponentByName (juce::Component* parent, const juce::String& name)
{
    if (parent == nullptr)
        return nullptr;

    for (int i = 0; i < parent->getNumChildComponents(); ++i)
    {
        auto* child = parent->getChildComponent (i);

        if (child->getName() == name)
            return child;

        if (auto* found = findComponentByName (child, name))
            return found;
    }

    return nullptr;
}

juce::JUCEApplicationBase* createApplication()
{
    return new Application();
}

//==============================================================================
Application::MainWindow::MainWindow (const juce::String& name, juce::Component* content, Application& app)
    : juce::DocumentWindow (name,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      owner (app)
{
    setUsingNativeTitleBar (true);
    setContentOwned (content, true);
    setResizable (true, false);
    setResizeLimits (880, 150, 10000, 10000);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

Application::MainWindow::~MainWindow() = default;

void Application::MainWindow::closeButtonPressed()
{
    owner.systemRequestedQuit();
}

//==============================================================================
namespace
{
    // The system's devices, unless an end-to-end test asked for the recorder.
    MidiDeviceBackend& programMidiBackend()
    {
        if (auto* recorder = RecordingMidiBackend::fromEnvironment())
            return *recorder;

        return getFrameworkMidiBackend();
    }
}

Application::Application()
    : backend (programMidiBackend()),
      listensForTermination (true)
{
}

Application::Application (MidiDeviceBackend& midiBackend, ContinuousMillisecondCounter::RawCounter millisecondCounter)
    : backend (midiBackend),
      clock (std::move (millisecondCounter)),
      listensForTermination (false)
{
}

Application::~Application()
{
    *alive = false;

    // Normally shutdown has run already; if not, the same order keeps the clock
    // thread and the MIDI inputs away from a document that is gone.
    shutdown();
}

const juce::String Application::getApplicationName()
{
    return "Pulsewright";
}

const juce::String Application::getApplicationVersion()
{
    return PULSEWRIGHT_VERSION_STRING;
}

void Application::initialise (const juce::String&)
{
    // Before any document is built: it takes its look and dialogs from here.
    MainWindowDocumentUi::install();

    // Standalone mode; the constructor reads the settings once, without devices.
    document = std::make_unique<TempelloDocument> (false);

    pusherThread = std::make_unique<PusherThreadEx> ("PusherThread", document.get(), document.get(), clock);
    document->prepareToPlay (PusherThreadEx::clockRate, PusherThreadEx::blockLength);

    deviceManager = std::make_unique<DeviceManager> (pusherThread.get(), backend);

    // An output leaves the tracks and the pending events before it is deleted.
    deviceManager->onOutputDeviceLeaving = [doc = document.get()] (juce::MidiOutput* leaving, juce::MidiOutput* replacement)
    {
        doc->replaceOutputDevice (leaving, replacement);
    };

    // The second reading opens the remembered inputs that are present.
    document->deviceManager = deviceManager.get();
    document->readApplicationSettings();

    pusherThread->startThread (juce::Thread::Priority::normal);

    mainWindow = std::make_unique<MainWindow> ("Pulsewright", new TempelloMainComponent (*document), *this);

    if (listensForTermination)
        terminationRequest = std::make_unique<TerminationRequest> ([this] { systemRequestedQuit(); });
}

void Application::shutdown()
{
    terminationRequest = nullptr;

    // Each editor detaches itself from the document and the device lists.
    mainWindow = nullptr;

    // The editor cancelled its update fetch, if one was under way; its thread
    // gets a moment to let go of the framework before the framework goes down.
    BackgroundFetch::cancelAllAndWait (1000);

    // No input delivers to the clock thread, and through it to the document, any
    // more; the enabled inputs stay listed for the settings file.
    if (deviceManager != nullptr)
        deviceManager->stopInputDelivery();

    if (pusherThread != nullptr)
        pusherThread->stopThread (5000);

    if (deviceManager != nullptr)
        deviceManager->onOutputDeviceLeaving = nullptr;

    // Writes the settings file, with the enabled inputs.
    document = nullptr;
    deviceManager = nullptr;
    pusherThread = nullptr;
}

//==============================================================================
void Application::systemRequestedQuit()
{
    if (document == nullptr || ! document->modified)
    {
        quitNow();
        return;
    }

    // Escape, closing the prompt and "Cancel" all keep the program running.
    AlertRequest request;
    request.title = "Confirmation";
    request.message = "Do you want to save this sequence ?";
    request.buttons = { "Yes", "No", "Cancel" };
    request.associatedComponent = findMainComponent();

    AlertPresenter::get().show (request, [this, token = alive] (int result)
    {
        if (*token)
            answerQuitPrompt (result);
    });
}

void Application::answerQuitPrompt (int result)
{
    if (document == nullptr)
        return;

    if (result == 2)    // "No"
    {
        quitNow();
        return;
    }

    if (result != 1)    // "Cancel", Escape, or the prompt closed
        return;

    if (document->mayOverwriteFilePath())
    {
        // A save that fails has told the user so; the program keeps running with
        // the changes.
        if (document->saveToFile (document->filePath, false))
            quitNow();

        return;
    }

    document->showSaveLoadWindow (findMainComponent(), SaveLoadDialogContent::SaveAndDiscard,
                                  [this, token = alive] (int)
                                  {
                                      if (*token)
                                          quitAfterFileDialog();
                                  });
}

void Application::quitAfterFileDialog()
{
    // Saved or discarded: quit. Closed any other way: back to the program.
    if (document != nullptr && (document->fileDialogDiscarded || ! document->modified))
        quitNow();
}

void Application::quitNow()
{
    if (quitProgram != nullptr)
        quitProgram();
    else
        quit();
}

juce::Component* Application::findMainComponent() const
{
    return findComponentByName (mainWindow.get(), mainComponentName);
}
