#pragma once

// What every end-to-end test shares: a private virtual display, real input
// through xdotool, a work folder, and screenshots of each step for a reviewer
// (written when PULSEWRIGHT_TEST_IMAGES names a folder).

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/AppDriver.h"
#include "common/GuiTestSupport.h"
#include "common/LayoutTwin.h"
#include "common/TestSupport.h"

#include <memory>

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = std::make_unique<appdriver::VirtualDisplay>();

        // Xvfb and xdotool come with scripts/setup.sh; a run that cannot start them
        // fails in CI and is skipped by hand.
        if (! display->isRunning())
            unavailable ("no virtual display: " + display->getProblem());

        if (IsSkipped() || HasFatalFailure())
            return;

        input = std::make_unique<appdriver::Input> (*display);

        if (! input->isWorking())
            unavailable ("xdotool is not installed (scripts/setup.sh installs it)");

        if (IsSkipped() || HasFatalFailure())
            return;

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testsupport::getTestHome().getChildFile (juce::String ("e2e-") + info->name());
        work.deleteRecursively();
        work.createDirectory();
    }

    void TearDown() override
    {
        input = nullptr;
        display = nullptr;
    }

    // Writes the image as <prefix>_<NN>_<name>.png when pictures were asked for.
    void picture (const juce::Image& image, const juce::String& name)
    {
        ++pictureNumber;

        if (image.isValid())
            testsupport::saveImageIfRequested (image, picturePrefix + "_" + juce::String (pictureNumber).paddedLeft ('0', 2)
                                                          + "_" + name);
    }

    static juce::File appBinary()
    {
       #ifdef PULSEWRIGHT_APP_BINARY
        return juce::File (PULSEWRIGHT_APP_BINARY);
       #else
        return {};
       #endif
    }

    // A MIDI file of one track at 960 ticks a quarter note, written anew.
    static void writeMidiFileOfOneTrack (const juce::File& file, const juce::MidiMessageSequence& track)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);

        file.deleteFile();
        juce::FileOutputStream out (file);
        midi.writeTo (out);
    }

    // The home folder the plug-in's host runs in.
    juce::File pluginHostHome() const      { return work.getChildFile ("home"); }

    // The test host with the plug-in's VST3 bundle, in a home folder of its own
    // inside the work folder; false when it could not start.
    bool startPluginHost (appdriver::Program& host, const juce::File& stateFile, const juce::File& console)
    {
       #if defined (PULSEWRIGHT_TEST_HOST) && defined (PULSEWRIGHT_VST3_BUNDLE)
        const juce::File hostProgram (PULSEWRIGHT_TEST_HOST), bundle (PULSEWRIGHT_VST3_BUNDLE);

        if (! hostProgram.existsAsFile() || ! bundle.exists())
            return false;

        return host.start ({ hostProgram.getFullPathName(), bundle.getFullPathName(), stateFile.getFullPathName() },
                           appdriver::environmentWithHome (*display, pluginHostHome()), console);
       #else
        juce::ignoreUnused (host, stateFile, console);
        return false;
       #endif
    }

    // The host's window once it has taken the editor's size and stands in its place.
    std::optional<xserver::WindowInfo> waitForPluginHostWindow (appdriver::Program& host, int timeoutMs = 60000)
    {
        return appdriver::waitForWindowInPlace (host, [this]() -> std::optional<xserver::WindowInfo>
        {
            for (const auto& w : display->windows())
                if (! w.overrideRedirect && w.name == "Test Host" && w.width >= 400)
                    return w;

            return std::nullopt;
        }, timeoutMs);
    }

    // Starts the test host with the plug-in's editor and waits until the host
    // is done bringing it up and its window holds still: where it stands goes
    // to `shown`, its picture to `opened`.
    void openPluginEditor (appdriver::Program& host, const juce::File& console,
                           xserver::WindowInfo& shown, juce::Image& opened)
    {
        ASSERT_TRUE (startPluginHost (host, work.getChildFile ("state.bin"), console));

        const auto window = waitForPluginHostWindow (host);
        ASSERT_TRUE (window.has_value())
            << "the host showed the editor (" << host.describeExit() << "):\n" << console.loadFileAsString();

        ASSERT_TRUE (appdriver::waitUntilSettled (host.getPid()));
        shown = settled (*window, &opened);
    }

    static juce::Rectangle<int> boundsOf (const xserver::WindowInfo& w)
    {
        return { w.x, w.y, w.width, w.height };
    }

    // The window where it finally stands, once it has been drawn there and holds
    // still (a dialog may be moved just after it is mapped); its picture goes to
    // `shown` when given.
    // Starts the program and waits until its main window has shown and stays
    // where it is: it may still move once after it first shows.
    void startAndSettle (appdriver::AppSession& app)
    {
        juce::String why;
        ASSERT_TRUE (app.start (60000, why)) << why;
        ASSERT_TRUE (app.waitUntilSettled());
        const auto window = app.findMainWindow();
        ASSERT_TRUE (window.has_value());
        settled (*window);
        ASSERT_TRUE (app.findMainWindow().has_value());
    }

    xserver::WindowInfo settled (const xserver::WindowInfo& window, juce::Image* shown = nullptr)
    {
        auto latest = window;
        juce::Image previous;

        appdriver::waitFor ([&]
        {
            juce::Thread::sleep (30);

            for (const auto& w : display->windows())
                if (w.id == window.id)
                    latest = w;

            const auto image = display->capture (boundsOf (latest));
            const auto done = appdriver::looksDrawn (image) && appdriver::imagesEqual (previous, image);
            previous = image;
            return done;
        }, 15000);

        if (shown != nullptr)
            *shown = previous;

        return latest;
    }

    // A window of that title (a dialog, not a menu) once it is on the screen.
    std::optional<xserver::WindowInfo> waitForNamedWindow (const juce::String& name, int timeoutMs = 30000)
    {
        std::optional<xserver::WindowInfo> found;

        appdriver::waitFor ([&]
        {
            for (const auto& w : display->windows())
                if (! w.overrideRedirect && juce::String (juce::CharPointer_UTF8 (w.name.c_str())) == name && w.width > 50)
                    found = w;

            return found.has_value();
        }, timeoutMs);

        return found;
    }

    // A program's console after its run: no framework assertion, no X error, and
    // (once it has ended) no object of the framework's left behind.
    static void expectQuietConsole (const juce::String& console)
    {
        for (const auto& line : juce::StringArray::fromLines (console))
        {
            EXPECT_FALSE (line.contains ("X returned")) << line;
            EXPECT_FALSE (line.contains ("JUCE Assertion")) << line;
            EXPECT_FALSE (line.contains ("Leaked objects")) << line;
        }
    }

    // A point of the component's own, under none of its children, searched from
    // the left at x from firstX up to (not including) endX.
    static std::optional<juce::Point<int>> spotOfItsOwn (juce::Component& component, int firstX, int endX)
    {
        for (int y = 2; y < component.getHeight(); y += 2)
            for (int x = firstX; x < endX; x += 2)
                if (component.getComponentAt (x, y) == &component)
                    return juce::Point<int> (x, y);

        return std::nullopt;
    }

    std::unique_ptr<appdriver::VirtualDisplay> display;
    std::unique_ptr<appdriver::Input> input;
    juce::File work;
    juce::String picturePrefix { "e2e" };
    int pictureNumber = 0;

private:
    void unavailable (const juce::String& why)
    {
        if (guitest::runningInCI())
            FAIL() << why;
        else
            GTEST_SKIP() << why;
    }
};
