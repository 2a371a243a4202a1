#pragma once

// Drives built programs from outside, the way a person at the machine does: each
// program runs as its own process on a private virtual X server, receives real X
// input events (through xdotool) and is watched through what the screen shows,
// the files it writes and its console. Used by the end-to-end tests and by the
// benchmark that measures the running app; nothing here depends on the test
// framework.
//
// Every wait is for a condition with a time-out, never a fixed pause: the runs
// must hold on a busy two-core machine as on a quiet one.

#include <JuceHeader.h>

#include "common/XServerConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace appdriver
{
    // Polls the condition every few milliseconds until it holds (true) or the time
    // is up (false).
    bool waitFor (const std::function<bool()>& condition, int timeoutMs);

    //==============================================================================
    // A program started as a child process with extra environment variables and its
    // console (standard output and error) written to a file. A program still running
    // when the object goes is killed.
    class Program
    {
    public:
        Program() = default;
        ~Program();

        // command[0] is a path or a name searched on PATH. Without an output file the
        // console goes to /dev/null.
        bool start (const juce::StringArray& command, const juce::StringPairArray& environment,
                    const juce::File& output = {});

        pid_t getPid() const noexcept       { return pid; }
        bool isRunning();

        // True once the program has ended (it is then reaped).
        bool waitForExit (int timeoutMs);

        bool exitedWithCodeZero() const;
        juce::String describeExit() const;

        void sendSignal (int signalNumber);
        void kill();

    private:
        pid_t pid = -1;
        int status = 0;
        bool reaped = false;

        JUCE_DECLARE_NON_COPYABLE (Program)
    };

    // Runs a command to its end; its exit code, or -1 when it could not start or
    // did not end in time (it is then killed). The console is returned in output.
    int runCommand (const juce::StringArray& command, const juce::StringPairArray& environment,
                    int timeoutMs, juce::String* output = nullptr);

    //==============================================================================
    // A virtual X server of its own (Xvfb), so that no other window on a shared
    // display can take the pointer or the focus from the program under test.
    class VirtualDisplay
    {
    public:
        explicit VirtualDisplay (int width = 1280, int height = 1024);
        ~VirtualDisplay();

        bool isRunning() const noexcept             { return connection != nullptr && connection->isOpen(); }
        const juce::String& getProblem() const      { return problem; }
        const juce::String& getName() const         { return name; }

        // DISPLAY for the programs started on it.
        juce::StringPairArray environment() const;

        std::vector<xserver::WindowInfo> windows();

        // The screen's pixels in that area.
        juce::Image capture (juce::Rectangle<int> area);

        // The window manager's close request (the title bar's close button).
        bool requestClose (unsigned long window);

        // X events for every program on the display, with the pointer left still.
        void stirRoot();

    private:
        void startServer (int number, int width, int height);

        Program server;
        std::unique_ptr<xserver::Connection> connection;
        juce::String name, problem;

        JUCE_DECLARE_NON_COPYABLE (VirtualDisplay)
    };

    //==============================================================================
    // Real input events: xdotool moves the pointer, presses buttons and keys
    // through the X server's test extension, as if a person did.
    class Input
    {
    public:
        explicit Input (const VirtualDisplay& display);

        // Whether xdotool is installed and reaches the display.
        bool isWorking();

        bool moveTo (juce::Point<int> screen);
        bool click (juce::Point<int> screen, int button = 1);

        // Press at from, move in steps to to, release: a drag as a hand makes it,
        // with a short pause per step so each motion is seen on its own.
        bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 10,
                   const juce::String& modifierKeys = {});

        // The parts of a drag, for drags whose end waits for something.
        bool pressAt (juce::Point<int> screen);
        bool moveInSteps (juce::Point<int> from, juce::Point<int> to, int steps);
        bool release();

        // Key chords in xdotool's names, e.g. "ctrl+z", "Return", "Down", to the
        // window given (it gets the keyboard focus first), else to where the
        // focus is.
        bool press (const juce::String& keys, unsigned long window = 0);
        bool type (const juce::String& text, unsigned long window = 0);

        bool run (const juce::StringArray& arguments);

    private:
        juce::StringPairArray environment;
    };

    //==============================================================================
    // Images
    bool imagesEqual (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {});

    // The number of pixels in the area within tolerance of the colour.
    int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 10);

    // Whether the window has been drawn: a window just mapped shows its bare
    // background, one colour all over.
    bool looksDrawn (const juce::Image& image);

    // Waits until the screen area looks drawn and then holds still for two
    // captures in a row; the last capture.
    juce::Image waitForDrawnAndStill (VirtualDisplay& display, juce::Rectangle<int> area, int timeoutMs = 30000);

    // The number of pixels that differ between the two images within the area.
    int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

    //==============================================================================
    // The standalone program under test: its own home folder (settings, log,
    // documents), optionally the recording MIDI output, its console in a file.
    class AppSession
    {
    public:
        AppSession (VirtualDisplay& display, const juce::File& binary, const juce::File& home);
        ~AppSession();

        // Where the recording MIDI output writes; none when not set before start.
        juce::File recordFile;
        juce::File consoleFile;

        // Starts the program and waits until its main window is on the screen and
        // drawn; false (with a reason) otherwise.
        bool start (int timeoutMs, juce::String& why);

        // The main window as it is now (position and title).
        std::optional<xserver::WindowInfo> findMainWindow();
        juce::Rectangle<int> getBounds() const noexcept     { return bounds; }
        unsigned long getWindowId() const noexcept          { return windowId; }
        juce::String title();

        // The whole main window as it looks now.
        juce::Image shot();

        // Waits for the window's look to hold still for two captures in a row.
        juce::Image waitForStillImage (int timeoutMs = 10000);

        // Waits until the program has settled: under a tenth of a core over a
        // quarter of a second (what it does at start-up, after a load, ...).
        bool waitUntilSettled (int timeoutMs = 30000);

        // Processor time of all the program's threads so far, in seconds.
        double cpuSeconds() const;

        // The close button of the main window, as a window manager passes it on.
        bool requestClose();

        bool waitForExit (int timeoutMs)            { return program.waitForExit (timeoutMs); }
        juce::String console() const                { return consoleFile.loadFileAsString(); }

        Program program;
        VirtualDisplay& display;
        const juce::File binary;
        const juce::File home;

    private:
        unsigned long windowId = 0;
        juce::Rectangle<int> bounds;
    };

    // Processor time of all threads of a process so far, in seconds (see the
    // benchmark of the running app).
    double processCpuSeconds (pid_t pid);

    // Waits until the process has settled: under a tenth of a core over a quarter
    // of a second.
    bool waitUntilSettled (pid_t pid, int timeoutMs = 30000);

    // A window of the program once it stands where the program puts it; none when
    // the time is up or the program ended. The framework maps a new top-level
    // window at the screen's top left corner and moves it to its place only
    // afterwards (there is no window manager to place it), and may replace it by
    // another while setting it up; on a busy machine the window stays there long
    // enough to be seen. So a window counts as placed when it has the same place
    // and size before and after its program has settled. find() looks for the
    // window on the screen.
    std::optional<xserver::WindowInfo> waitForWindowInPlace (Program& program,
                                                             const std::function<std::optional<xserver::WindowInfo>()>& find,
                                                             int timeoutMs = 30000);

    // The display's environment for a program whose home, settings and data
    // folders are inside the given home folder (made when missing).
    juce::StringPairArray environmentWithHome (const VirtualDisplay& display, const juce::File& home);

    // The settings and documents folder of the program inside a home folder.
    juce::File programFolderIn (const juce::File& home);
}
