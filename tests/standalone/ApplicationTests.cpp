// The standalone application in this process, on scripted MIDI devices: what
// start-up builds and wires, every way a quit request can go, and shut-down
// while MIDI keeps arriving. These put a real window on the screen: run them
// under a display (xvfb-run -a).

#include <gtest/gtest.h>

#include "common/FakeMidiDevices.h"
#include "common/FakeUpdateFeed.h"
#include "common/GuiTestSupport.h"
#include "mainwindow/FileSaver.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/AlertSeam.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/UserFolders.h"
#include "standalone/Application.h"
#include "standalone/DeviceManager.h"
#include "mainwindow/UpdateFeed.h"

#include <atomic>
#include <thread>

namespace
{
    // Runs the message loop for ms milliseconds so that posted messages get handled.
    void pumpMessages (int ms = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Pumps messages until the condition holds or ten seconds have passed.
    template <typename Condition>
    bool waitFor (Condition&& condition)
    {
        // Gives up after ten seconds and returns false rather than failing, so each caller wraps
        // it in EXPECT or ASSERT; between checks it pumps 5 ms.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            pumpMessages (5);
        }

        return true;
    }

    juce::File settingsFile()
    {
        return juce::File (getAppSettingFilePath ("Pulsewright"));
    }

    juce::DialogWindow* currentDialog()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        // Only the front modal component is looked at, and only if it is a DialogWindow; the
        // scripted alerts make no component, so this finds dialogs such as the File dialog.
        return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::DialogWindow*> (modal.getModalComponent (0))
                                                 : nullptr;
    }

    // Keeps every alert for the test to answer.
    struct ScriptedAlerts : public AlertPresenter
    {
        // Each alert is kept with its callback; the test answers by calling answer with a button
        // result, later or never.
        struct Shown
        {
            AlertRequest request;
            std::function<void (int)> answer;
        };

        void show (const AlertRequest& request, std::function<void (int)> onResult) override
        {
            // Nothing is put on screen and onResult is not called here.
            shown.push_back ({ request, std::move (onResult) });
        }

        std::vector<Shown> shown;
    };

    // The application after start-up, on scripted devices and, unless asked for
    // the real one, a millisecond counter the test moves.
    struct AppOptions
    {
        // Runs on the backend before the Application is made, so those devices are there at
        // start-up.
        std::function<void (testsupport::FakeMidiBackend&)> plugIn;   // before start-up
        bool realCounter = false;
        juce::String commandLine;
    };

    struct RunningApp
    {
        explicit RunningApp (const AppOptions& options = AppOptions())
        {
            if (options.plugIn != nullptr)
                options.plugIn (backend);

            // By default the clock reads counter, which starts at 50000 and moves only when a test
            // adds to it; realCounter switches to the system counter.
            ContinuousMillisecondCounter::RawCounter clock = [this] { return counter.load(); };

            if (options.realCounter)
                clock = [] { return juce::Time::getMillisecondCounter(); };

            // The framework's application object exists only inside a program.
            juce::JUCEApplicationBase::createInstance = &createApplication;
            // createInstance is set only while the Application is constructed and is cleared right
            // after.
            app = std::make_unique<Application> (backend, clock);
            juce::JUCEApplicationBase::createInstance = nullptr;

            // Replaces quitProgram so that each quit request only adds one to quits, which the
            // tests compare.
            app->quitProgram = [this] { ++quits; };
            app->initialise (options.commandLine);
        }

        ~RunningApp()
        {
            // A dialog a test left open is ended with result 0 before shut-down, and messages are
            // pumped on both sides of shutdown and destruction.
            while (auto* dialog = currentDialog())
                dialog->exitModalState (0);

            pumpMessages();
            app->shutdown();
            app = nullptr;
            pumpMessages();
        }

        TempelloDocument& document() { return *app->document; }

        // Member order matters: backend and counter exist before the constructor body uses them,
        // and alertScope is declared after alerts so it is undone before alerts goes.
        testsupport::FakeMidiBackend backend;
        std::atomic<juce::uint32> counter { 50000 };
        ScriptedAlerts alerts;
        ScopedAlertPresenter alertScope { alerts };
        std::unique_ptr<Application> app;
        int quits = 0;
    };

    void plugKeys (testsupport::FakeMidiBackend& backend)
    {
        // true marks an input, as countOpen (true, ...) and the false used for the "synth" output
        // show.
        backend.plug (true, "Keys", "keys");
    }

    juce::StringArray enabledInputsInSettingsFile()
    {
        // Follows Device, InputMidiDevices and the id attributes; a missing file or element gives
        // an empty list.
        juce::StringArray ids;

        if (auto root = juce::parseXML (settingsFile()))
            if (auto* device = root->getChildByName ("Device"))
                if (auto* inputs = device->getChildByName ("InputMidiDevices"))
                    for (auto* input : inputs->getChildIterator())
                        ids.add (input->getStringAttribute ("id"));

        return ids;
    }

    struct ApplicationTest : public ::testing::Test
    {
        void SetUp() override
        {
            // Skips without a display; each test starts and ends with no settings file, so
            // remembered devices come only from what a test writes.
            GUI_TEST_REQUIRES_DISPLAY();

            settingsFile().deleteFile();
        }

        void TearDown() override { settingsFile().deleteFile(); }
    };

    // Two remembered inputs: "keys", which plugKeys provides, and "absent", which no test plugs in
    // at start-up.
    const juce::String rememberedKeys = R"(<Pulsewright xmlver="2"><Device><InputMidiDevices>
<InputMidiDevice id="keys"/><InputMidiDevice id="absent"/></InputMidiDevices></Device></Pulsewright>)";
}

TEST_F (ApplicationTest, StartUpBuildsAndWiresEverythingInOrder)
{
    // The unknown command-line flags must not change start-up.
    RunningApp running ({ {}, false, "--ignored -x" });
    auto& app = *running.app;
    auto& doc = running.document();

    EXPECT_EQ (app.getApplicationName(), "Pulsewright");
    EXPECT_EQ (app.getApplicationVersion(), "1.6.1");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());

    EXPECT_FALSE (doc.isPlugin);
    EXPECT_EQ (doc.deviceManager, app.deviceManager.get());
    // 4800 samples at 48000 Hz make blocks of 100 ms.
    EXPECT_EQ (doc.sampleRate, 48000.0);
    EXPECT_EQ (doc.blockSize, 4800);
    ASSERT_NE (app.pusherThread, nullptr);
    EXPECT_TRUE (app.pusherThread->isThreadRunning());
    EXPECT_EQ (app.pusherThread->getThreadName(), "PusherThread");
    // The clock thread plays the document, and the device manager hands incoming MIDI to the clock
    // thread.
    EXPECT_EQ (app.pusherThread->playHead, static_cast<PlayHead*> (&doc));
    EXPECT_EQ (app.pusherThread->processor, static_cast<MidiProcessor*> (&doc));
    EXPECT_EQ (app.deviceManager->inputCallback, app.pusherThread.get());

    auto& window = *app.mainWindow;
    EXPECT_TRUE (window.getName().startsWith ("Pulsewright"));
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    auto* editor = dynamic_cast<TempelloMainComponent*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr) << "the editor fills the window";
    EXPECT_EQ (&editor->document, &doc);
    EXPECT_EQ (findComponentByName (&window, "TempelloMainComponent"), editor);

    // The editor names the window after the document.
    EXPECT_TRUE (waitFor ([&] { return window.getName() == "Pulsewright - [Unnamed]"; })) << window.getName();
    doc.touch (true);
    EXPECT_TRUE (waitFor ([&] { return window.getName() == "Pulsewright - [Unnamed]*"; })) << window.getName();
    EXPECT_EQ (window.getBackgroundColour(),
               juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    auto* limits = window.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 880);
    EXPECT_EQ (limits->getMinimumHeight(), 150);
    EXPECT_EQ (limits->getMaximumWidth(), 10000);
    EXPECT_EQ (limits->getMaximumHeight(), 10000);
    // Asks for 300 × 60; the constrainer raises it to at least 880 × 150.
    window.setBoundsConstrained ({ 0, 0, 300, 60 });
    EXPECT_GE (window.getWidth(), 880);
    EXPECT_GE (window.getHeight(), 150);
}

TEST_F (ApplicationTest, RememberedInputsOpenAtStartUpAndAnAbsentOneWhenItIsPluggedIn)
{
    settingsFile().replaceWithText (rememberedKeys);
    RunningApp running ({ plugKeys });
    auto& manager = *running.app->deviceManager;

    // keys is open once; absent stays enabled though no such device exists yet.
    EXPECT_EQ (running.backend.countOpen (true, "keys"), 1);
    EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "absent", "keys" }));

    // What an opened input receives reaches the clock thread and through it the document.
    EXPECT_EQ (running.backend.deliver ("keys", juce::MidiMessage::noteOn (1, 60, 0.5f)), 1);

    // Plugging the missing device in and running the manager's timer once opens it under its
    // remembered id.
    running.backend.plug (true, "Travel keys", "absent");
    manager.timerCallback();
    EXPECT_EQ (running.backend.countOpen (true, "absent"), 1);

    // Shut-down writes the settings: both ids stay enabled, and the expected order is the sorted
    // one the manager's set holds.
    running.app->shutdown();
    EXPECT_EQ (enabledInputsInSettingsFile(), (juce::StringArray { "absent", "keys" }));
}

TEST_F (ApplicationTest, QuitWithoutChangesEndsAtOnceWithoutAPrompt)
{
    RunningApp running;
    // An unmodified document quits at once: one quit and no alert.
    running.app->systemRequestedQuit();

    EXPECT_EQ (running.quits, 1);
    EXPECT_TRUE (running.alerts.shown.empty());
}

TEST_F (ApplicationTest, QuitPromptAsksToSaveAndOnlyYesThatSavedOrNoEndTheProgram)
{
    // In "User Data": the document's own file is saved nowhere else.
    const auto folder = DocumentStoreRule::ofThisUser().userData.getChildFile ("quit-prompt");
    folder.deleteRecursively();
    folder.createDirectory();

    // A file that has become a link to elsewhere is not written through, nor is a
    // document the user made read-only: the user names the file instead.
    const auto outside = testsupport::getTestHome().getChildFile ("quit-prompt-outside.sng");
    ASSERT_TRUE (outside.replaceWithText ("their file"));
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("linked.sng"), outside.getFullPathName(), false));
    const auto readOnly = folder.getChildFile ("read-only.sng");
    ASSERT_TRUE (readOnly.replaceWithText ("kept as it is"));
    ASSERT_TRUE (readOnly.setReadOnly (true));

    struct Case
    {
        const char* what;
        juce::String path;     // the document's file, empty for none
        int answer;
        int quits;
        bool written;
        bool fileDialog = false;
    };

    // answer follows the button list: 1 is Yes, 2 is No, 0 is Cancel. The "missing" folder does
    // not exist, so that save fails.
    const Case cases[] = {
        { "No quits without saving",           folder.getChildFile ("no.sng").getFullPathName(),     2, 1, false },
        { "Cancel, Escape or closing go back", folder.getChildFile ("cancel.sng").getFullPathName(), 0, 0, false },
        { "Yes saves to the file and quits",   folder.getChildFile ("yes.sng").getFullPathName(),    1, 1, true },
        { "Yes whose save fails goes back",    folder.getChildFile ("missing/yes.sng").getFullPathName(), 1, 0, false },
        { "Yes for a link to elsewhere opens the dialog", folder.getChildFile ("linked.sng").getFullPathName(), 1, 0,
          false, true },
        { "Yes for a read-only document opens the dialog", readOnly.getFullPathName(), 1, 0, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh application for each case; its destructor ends any File dialog the case left
        // open.
        RunningApp running;
        auto& doc = running.document();
        doc.filePath = c.path;
        doc.touch (true);

        running.app->systemRequestedQuit();
        ASSERT_EQ (running.alerts.shown.size(), 1u);
        const auto& request = running.alerts.shown[0].request;
        EXPECT_EQ (request.title, "Confirmation");
        EXPECT_EQ (request.message, "Do you want to save this sequence ?");
        EXPECT_EQ (request.buttons, (juce::StringArray { "Yes", "No", "Cancel" }));
        EXPECT_EQ (request.icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (request.associatedComponent, running.app->mainWindow->getContentComponent())
            << "centred over the editor";
        EXPECT_EQ (running.quits, 0) << "the prompt is open; nothing has happened yet";

        running.alerts.shown[0].answer (c.answer);

        EXPECT_EQ (running.quits, c.quits);
        // linked.sng and the read-only file exist before the case, so existence alone would
        // wrongly count them as written.
        EXPECT_EQ (juce::File (c.path).existsAsFile() && ! juce::File (c.path).isSymbolicLink()
                       && juce::File (c.path) != readOnly, c.written);
        // Neither the link's target nor the read-only file may be changed by any case.
        EXPECT_EQ (outside.loadFileAsString(), "their file");
        EXPECT_EQ (readOnly.loadFileAsString(), "kept as it is");
        EXPECT_EQ (doc.modified, ! c.written) << "unsaved changes are still there to save";

        if (c.fileDialog)
        {
            // Messages are pumped first so the File dialog has opened before it is looked for.
            pumpMessages();
            auto* dialog = currentDialog();
            ASSERT_NE (dialog, nullptr);
            EXPECT_EQ (dialog->getName(), "File");
            EXPECT_EQ (running.alerts.shown.size(), 1u) << "no refusal: the user names the file";
        }
        else if (c.answer == 1 && ! c.written)
        {
            // A Yes whose save failed shows a second alert titled "Save" and leaves the program
            // running.
            ASSERT_EQ (running.alerts.shown.size(), 2u) << "the user is told the save failed";
            EXPECT_EQ (running.alerts.shown[1].request.title, "Save");
        }
    }

    // The read-only flag is cleared before the folder and the outside file are removed.
    readOnly.setReadOnly (false);
    folder.deleteRecursively();
    outside.deleteFile();
}

TEST_F (ApplicationTest, YesForAnUnnamedDocumentOpensTheFileDialogAndOnlySaveOrDiscardQuit)
{
    RunningApp running;
    auto& doc = running.document();
    doc.touch (true);

    // Each call asks to quit, answers Yes on the newest alert and returns the dialog that opens;
    // alerts pile up across calls, hence back().
    auto answerYes = [&]
    {
        running.app->systemRequestedQuit();
        running.alerts.shown.back().answer (1);
        pumpMessages();
        return currentDialog();
    };

    // Closing the dialog (close button or Escape) returns to the program.
    auto* dialog = answerYes();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "File");
    // The dynamic_cast to a reference throws if the chooser is another type, which fails the test.
    auto& chooser = dynamic_cast<CategorizedFileChooserSaver&> (*doc.fileChooserSaver);
    EXPECT_TRUE (chooser.getSaveButton().isVisible());
    EXPECT_TRUE (chooser.getDiscardButton().isVisible());
    EXPECT_FALSE (chooser.getLoadButton().isVisible());

    // Result 0 ends the dialog as its close button would: no quit, and the changes stay.
    dialog->exitModalState (0);
    pumpMessages();
    EXPECT_EQ (running.quits, 0);
    EXPECT_TRUE (doc.modified);

    // "Discard" quits without saving.
    ASSERT_NE (answerYes(), nullptr);
    // Discard quits with the changes still unsaved.
    doc.onDiscardRequested();
    pumpMessages();
    EXPECT_EQ (running.quits, 1);
    EXPECT_TRUE (doc.modified);

    // "Save" quits once the document is written.
    const auto target = DocumentStoreRule::ofThisUser().userData.getChildFile ("quit-save.sng");
    target.deleteFile();
    ASSERT_NE (answerYes(), nullptr);
    // Saving to a new file in User Data quits a second time, so quits reaches 2, and clears
    // modified.
    doc.onSaveRequested (target.getFullPathName());
    pumpMessages();
    EXPECT_EQ (running.quits, 2);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (doc.modified);
    target.deleteFile();
}

TEST_F (ApplicationTest, MainWindowCloseButtonAsksLikeAnyOtherQuitRequest)
{
    RunningApp running;
    running.document().touch (true);

    // The close button goes through the same prompt; the window stays until the answer, and No (2)
    // quits.
    running.app->mainWindow->closeButtonPressed();
    ASSERT_EQ (running.alerts.shown.size(), 1u);
    EXPECT_EQ (running.alerts.shown[0].request.title, "Confirmation");
    EXPECT_NE (running.app->mainWindow, nullptr) << "the window never closes by itself";

    running.alerts.shown[0].answer (2);
    EXPECT_EQ (running.quits, 1);
}

TEST_F (ApplicationTest, AnswerArrivingAfterShutDownDoesNothing)
{
    std::function<void (int)> lateAnswer;
    int quits = 0;
    {
        RunningApp running;
        running.document().touch (true);
        running.app->systemRequestedQuit();
        // The answer callback is copied out so it can be called once the application has been
        // destroyed.
        lateAnswer = running.alerts.shown[0].answer;
        quits = running.quits;
    }

    // Both No and Yes arrive after shut-down; the test passes only if these calls return, and
    // quits was taken while the app still lived.
    lateAnswer (2);
    lateAnswer (1);
    EXPECT_EQ (quits, 0);
}

TEST_F (ApplicationTest, PressingPlayMovesTheShownPositionWithTheClock)
{
    RunningApp running;
    auto& doc = running.document();
    auto& editor = dynamic_cast<TempelloMainComponent&> (*running.app->mainWindow->getContentComponent());

    // keyPressed returns true when the editor handles space, which starts the transport.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))) << "the play key";
    EXPECT_EQ (doc.transportState.load(), 1);
    // 1000 counter units on the scripted clock must move the shown position past half a beat.
    running.counter += 1000;

    EXPECT_TRUE (waitFor ([&] { return doc.displayPpq.load() > 0.5; }));
}

TEST_F (ApplicationTest, ShutDownWhileMidiArrivesStopsDeliveryBeforeTheDocumentGoes)
{
    settingsFile().replaceWithText (rememberedKeys);
    // The real counter here, so the clock thread runs on its own while input arrives from another
    // thread.
    RunningApp running ({ [] (testsupport::FakeMidiBackend& b)
                          {
                              plugKeys (b);
                              b.plug (false, "Synth", "synth");
                          },
                          true });
    auto& backend = running.backend;
    auto& doc = running.document();

    // A record-armed track passes what arrives through to its output as well.
    auto track = doc.patterns.front()->tracks.front();
    // Arming the track makes each incoming note go through to the synth output while playing.
    track->rec = 1;
    track->outputDevice = doc.openMidiOutput ("synth");
    doc.transportState.store (1);

    std::atomic<bool> delivering { true };
    std::atomic<int> delivered { 0 };
    std::thread midiInput ([&]
    {
        int note = 0;
        while (delivering.load())
            delivered += backend.deliver ("keys", juce::MidiMessage::noteOn (1, 36 + (note++ % 48), (juce::uint8) 100));
    });

    // At least 100 notes are delivered before shut-down starts, so delivery is well under way.
    EXPECT_TRUE (waitFor ([&] { return delivered.load() > 100; }));

    // Shuts down while the input thread still delivers; after it, deliver must add nothing to
    // delivered during the 20 ms of pumping.
    running.app->shutdown();
    const auto deliveredAtShutDown = delivered.load();
    pumpMessages (20);
    delivering = false;
    midiInput.join();

    EXPECT_EQ (delivered.load(), deliveredAtShutDown) << "nothing reaches a callback after shut-down";
    EXPECT_EQ (backend.sendsToClosedDevices, 0);
    // Shut-down keeps the remembered input enabled in the settings file.
    EXPECT_TRUE (enabledInputsInSettingsFile().contains ("keys")) << "still enabled for the next start";
}

TEST_F (ApplicationTest, OutputsComingAndGoingWhilePlayingAreNeverSentToAfterTheyClose)
{
    RunningApp running ({ [] (testsupport::FakeMidiBackend& b) { b.plug (false, "Synth", "synth"); }, true });
    auto& backend = running.backend;
    auto& doc = running.document();
    auto& manager = *running.app->deviceManager;

    auto track = doc.patterns.front()->tracks.front();
    CoreNoteEvent note;
    note.velocity = 0.8f;
    // Short notes at 600 bpm put many messages on the output in each 20 ms pump.
    note.durationTick = 60;
    note.substepDiv = 1;
    note.probability = 1.0f;

    for (int step = 0; step < track->getNumSteps(); ++step)
        track->setNote (step, 60 + step % 12, note, false);

    doc.bpm.store (600.0);
    track->outputDevice = doc.openMidiOutput ("synth");
    doc.transportState.store (1);

    // A count of cycles rather than a time: a slow machine (or a sanitizer) must
    // not turn fewer cycles into a failure. Past the first dozen, on until the
    // outputs have played.
    int cycles = 0;
    size_t sent = 0;

    while (cycles < 12 || (sent == 0 && cycles < 1000))
    {
        // Unplugging and running the timer must clear the track's output before anything can be
        // sent to the closed device.
        backend.unplug (false, "synth");
        manager.timerCallback();
        EXPECT_EQ (track->outputDevice.load(), nullptr);
        pumpMessages (5);

        backend.plug (false, "Synth", "synth");
        manager.timerCallback();
        track->outputDevice = doc.openMidiOutput ("synth");    // as the track's chooser does
        pumpMessages (20);
        sent += backend.takeSent().size();
        ++cycles;
    }

    running.app->shutdown();

    EXPECT_GT (sent, 0u) << "the outputs were playing";
    // The backend's count of sends to closed outputs must stay at 0 across all cycles.
    EXPECT_EQ (backend.sendsToClosedDevices, 0);
}

TEST_F (ApplicationTest, QuittingDuringAnUpdateFetchNeitherWaitsForTheAnswerNorBreaks)
{
    // A server that never answers: one whose request gives up when cancelled,
    // and one that goes on regardless.
    for (bool givesUp : { true, false })
    {
        SCOPED_TRACE (givesUp ? "request gives up when cancelled" : "request ignores cancellation");
        // Each round starts with no cached update answer, so the check at start-up asks the
        // fetcher.
        updatefeed::getCacheFile().deleteFile();
        auto fetcher = std::make_shared<testsupport::ScriptedUpdateFetcher>();
        testsupport::ScopedUpdateFetcher installed (fetcher);
        // The answer is scripted but held back; hold's argument says whether the held request
        // gives up when cancelled.
        fetcher->answer (200, "<r><Products><p name=\"Pulsewright\" ver=\"9.0.0\"/></Products></r>");
        fetcher->hold (givesUp);

        {
            RunningApp running;
            // Quitting only once the fetch request has been made.
            ASSERT_TRUE (waitFor ([&fetcher] { return fetcher->numRequests() > 0; })) << "the check started";

            running.app->systemRequestedQuit();
            EXPECT_EQ (running.quits, 1);
            running.app->shutdown();

            EXPECT_TRUE (fetcher->cancellationSeen());
            // A request that gives up finishes during shut-down; one that ignores cancellation is
            // still unfinished when shut-down returns.
            EXPECT_EQ (fetcher->numFinished(), givesUp ? 1 : 0) << "shut-down went on without the answer";
        }

        // Releasing the held request lets it end; once no fetch runs, the late answer must not
        // have been cached.
        fetcher->release();
        EXPECT_TRUE (waitFor ([] { return BackgroundFetch::getNumRunning() == 0; }));
        pumpMessages();
        EXPECT_FALSE (updatefeed::getCacheFile().existsAsFile());
    }
}

TEST (FindComponentByName, SearchesDescendantsDepthFirstInChildOrderWithoutTheParent)
{
    juce::Component parent, first, firstChild, second, deep;
    parent.setName ("target");
    first.setName ("first");
    firstChild.setName ("deep");
    second.setName ("deep");
    deep.setName ("Target");

    parent.addChildComponent (first);
    first.addChildComponent (firstChild);
    parent.addChildComponent (second);
    second.addChildComponent (deep);

    // Both first's child and second are named "deep"; the one under the earlier child wins.
    EXPECT_EQ (findComponentByName (&parent, "deep"), &firstChild) << "a match inside an earlier child comes first";
    EXPECT_EQ (findComponentByName (&parent, "first"), &first);
    EXPECT_EQ (findComponentByName (&parent, "Target"), &deep);
    // Matching is case-sensitive, so "target" matches neither the parent nor deep's "Target".
    EXPECT_EQ (findComponentByName (&parent, "target"), nullptr) << "the parent itself is not compared; names match exactly";
    EXPECT_EQ (findComponentByName (&parent, "none"), nullptr);
    // A null parent gives null.
    EXPECT_EQ (findComponentByName (nullptr, "deep"), nullptr);
}
