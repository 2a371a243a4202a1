/*
 * Test support that starts child processes, runs a private Xvfb server, drives it with xdotool,
 * and starts the application under test with its own home folder until its main window is placed,
 * drawn and still. Program wraps one child's pid and keeps its exit status once reaped. runCommand
 * collects a short command's output under a deadline. VirtualDisplay starts Xvfb through a Program
 * and reaches it through an xserver::Connection for window lists, captures and close requests.
 * Input runs xdotool with that display's DISPLAY, and AppSession combines a display, a Program and
 * the pixel checks. Every wait goes through waitFor, which keeps the message loop running when
 * called on the message thread.
 */
#include "common/AppDriver.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The process's current environment, read by mergedEnvironment.
extern char** environ;

namespace appdriver
{
    namespace
    {
        // The process's environment with the given variables added or replaced.
        std::vector<std::string> mergedEnvironment (const juce::StringPairArray& extra)
        {
            // Inherited entries whose key appears in extra are dropped and extra's pairs appended,
            // so with DISPLAY=:0 inherited and DISPLAY=:645 given, only DISPLAY=:645 remains, at
            // the end.
            std::vector<std::string> result;
            const auto keys = extra.getAllKeys();

            // environ may itself be null, which yields just the extra pairs.
            for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
            {
                const juce::String line { juce::CharPointer_UTF8 (*entry) };
                const auto key = line.upToFirstOccurrenceOf ("=", false, false);

                if (! keys.contains (key))
                    result.emplace_back (*entry);
            }

            for (const auto& key : keys)
                result.push_back ((key + "=" + extra[key]).toStdString());

            return result;
        }

        // Starts the command with the given standard output and error (file
        // descriptors, -1 for /dev/null); the child's pid, or -1.
        pid_t spawnProcess (const juce::StringArray& command, const juce::StringPairArray& environment,
                            int outputFd)
        {
            // An empty command has no program name to look up, so nothing is spawned.
            if (command.isEmpty())
                return -1;

            // The strings live in these vectors so the char pointers in argv and envp stay valid
            // until posix_spawnp has returned.
            std::vector<std::string> arguments;
            for (const auto& a : command)
                arguments.push_back (a.toStdString());

            std::vector<char*> argv;
            for (auto& a : arguments)
                argv.push_back (a.data());
            argv.push_back (nullptr);

            auto variables = mergedEnvironment (environment);
            std::vector<char*> envp;
            for (auto& v : variables)
                envp.push_back (v.data());
            envp.push_back (nullptr);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            // Standard input is /dev/null, so a child that reads input gets end of file at once
            // instead of waiting on the test's terminal.
            posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);

            if (outputFd >= 0)
            {
                // Output and error share the one descriptor. The caller's descriptor may be
                // close-on-exec; the dup2 copies at 1 and 2 do not carry that flag, so the child
                // keeps only these.
                posix_spawn_file_actions_adddup2 (&actions, outputFd, 1);
                posix_spawn_file_actions_adddup2 (&actions, outputFd, 2);
            }
            else
            {
                // Descriptor 1 is opened first, then copied to 2, so both go to /dev/null.
                posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
                posix_spawn_file_actions_adddup2 (&actions, 1, 2);
            }

            // A child of its own process group, so that a signal meant for the test
            // run (Ctrl+C) does not also hit it half-way through a step.
            posix_spawnattr_t attributes;
            posix_spawnattr_init (&attributes);
            // SETSIGMASK with an empty set and SETSIGDEF with a full set give the child no blocked
            // signals and every signal at its default action, whatever the test process has
            // blocked or caught; a group of 0 makes the child's pid its group id.
            posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
            posix_spawnattr_setpgroup (&attributes, 0);

            sigset_t none, all;
            sigemptyset (&none);
            sigfillset (&all);
            posix_spawnattr_setsigmask (&attributes, &none);
            posix_spawnattr_setsigdefault (&attributes, &all);

            pid_t pid = -1;
            // posix_spawnp looks argv[0] up in PATH and returns an error number, not -1, on
            // failure.
            const auto result = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), envp.data());

            posix_spawnattr_destroy (&attributes);
            posix_spawn_file_actions_destroy (&actions);

            return result == 0 ? pid : -1;
        }
    }

    // Returns whether the condition held. It is checked at least once, then every 10 ms or so, and
    // once more at the deadline, so a condition that turns true just as time runs out still
    // counts.
    bool waitFor (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (;;)
        {
            if (condition())
                return true;

            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return condition();

            // The test process's own message loop keeps running while it waits
            // (a drop target in this process has to see the drop).
            if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
                && juce::MessageManager::getInstance()->isThisTheMessageThread())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            else
                juce::Thread::sleep (10);
        }
    }

    //==============================================================================
    Program::~Program()
    {
        // A child still running is killed and reaped, so none outlives its Program.
        kill();
    }

    bool Program::start (const juce::StringArray& command, const juce::StringPairArray& environment,
                         const juce::File& output)
    {
        // Starting again first ends and reaps any earlier child, then clears the reaped state for
        // the new one.
        kill();
        reaped = false;
        status = 0;

        int fd = -1;

        // A default File means no output file; the child's output then goes to /dev/null.
        if (output != juce::File())
        {
            // Truncated on each start and close-on-exec, so other children spawned later do not
            // inherit it.
            fd = ::open (output.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

            if (fd < 0)
                return false;
        }

        pid = spawnProcess (command, environment, fd);

        // The parent's copy is closed once the child holds its own at 1 and 2; it is closed on a
        // failed spawn too.
        if (fd >= 0)
            ::close (fd);

        return pid > 0;
    }

    // A non-blocking waitpid; when it reaps the child the status is kept and every later call
    // returns false without asking the kernel again.
    bool Program::isRunning()
    {
        if (pid <= 0 || reaped)
            return false;

        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            reaped = true;
            return false;
        }

        return true;
    }

    // A Program never started counts as already ended.
    bool Program::waitForExit (int timeoutMs)
    {
        if (pid <= 0)
            return true;

        return waitFor ([this] { return ! isRunning(); }, timeoutMs);
    }

    // False until the child has been reaped, so a running child never counts as a success.
    bool Program::exitedWithCodeZero() const
    {
        return reaped && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    // For example a child killed by SIGKILL reads "ended by signal 9".
    juce::String Program::describeExit() const
    {
        if (! reaped)
            return "still running";

        if (WIFEXITED (status))
            return "exit code " + juce::String (WEXITSTATUS (status));

        if (WIFSIGNALED (status))
            return "ended by signal " + juce::String (WTERMSIG (status));

        return "status " + juce::String (status);
    }

    void Program::sendSignal (int signalNumber)
    {
        // Nothing is sent once the child has been reaped, since its pid may by then belong to
        // another process.
        if (pid > 0 && ! reaped)
            ::kill (pid, signalNumber);
    }

    void Program::kill()
    {
        // isRunning reaps a child that has already ended; otherwise it is killed and waited for
        // without a timeout, which SIGKILL allows.
        if (pid > 0 && ! reaped && isRunning())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            reaped = true;
        }
    }

    // Returns the exit code, or -1 when the spawn fails, the deadline passes, or the command ends
    // by a signal. The optional output holds standard output and error together and is set only on
    // a normal finish.
    int runCommand (const juce::StringArray& command, const juce::StringPairArray& environment,
                    int timeoutMs, juce::String* output)
    {
        int fds[2];

        if (::pipe2 (fds, O_CLOEXEC) != 0)
            return -1;

        // The parent's write end is closed so that read sees end of file once the child, and
        // anything it started that kept the pipe, has closed it.
        const auto pid = spawnProcess (command, environment, fds[1]);
        ::close (fds[1]);

        if (pid <= 0)
        {
            ::close (fds[0]);
            return -1;
        }

        juce::MemoryOutputStream text;
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        bool timedOut = false;

        for (;;)
        {
            // Milliseconds left; each poll waits at most 100 of them.
            const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());

            if (left <= 0)
            {
                timedOut = true;
                break;
            }

            pollfd p { fds[0], POLLIN, 0 };
            const auto ready = ::poll (&p, 1, juce::jmin (left, 100));

            // An interrupted poll just goes round again; any other poll error stops reading.
            if (ready < 0 && errno != EINTR)
                break;

            if (ready > 0)
            {
                char buffer[4096];
                const auto n = ::read (fds[0], buffer, sizeof (buffer));

                // Zero means every write end is closed; a read error also ends the loop.
                if (n <= 0)
                    break;

                text.write (buffer, (size_t) n);
            }
        }

        ::close (fds[0]);

        int status = 0;

        // On timeout the child is killed and reaped and whatever it wrote is discarded.
        if (timedOut)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return -1;
        }

        // The output closed; the program ends at once or is made to.
        if (! waitFor ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, juce::jmax (1000, (int) (end - juce::Time::getMillisecondCounterHiRes()))))
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            // The wait for exit gets the time left but at least 1000 ms, so with 200 ms left it
            // may still wait a full second before killing.
            return -1;
        }

        if (output != nullptr)
            *output = text.toString();

        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    //==============================================================================
    VirtualDisplay::VirtualDisplay (int width, int height)
    {
        // Numbers well away from the low ones people and xvfb-run use, and never 0:
        // a program without DISPLAY (the framework in this process, run by hand)
        // connects to :0 by default, and must not land on this server and lose it
        // when the test ends. A number another server holds makes Xvfb fail; the
        // next one is tried then.
        const auto first = 300 + (int) (::getpid() % 600);

        // For example pid 12345 gives 300 + 345 = 645, then 662, 679 and on, up to 40 numbers 17
        // apart, stopping once isRunning() holds.
        for (int attempt = 0; attempt < 40 && ! isRunning(); ++attempt)
            startServer (first + attempt * 17, width, height);
    }

    void VirtualDisplay::startServer (int number, int width, int height)
    {
        int fds[2];

        if (::pipe2 (fds, O_CLOEXEC) != 0)
        {
            problem = "no pipe";
            return;
        }

        // The server writes its display number to this pipe once it takes
        // connections; the child gets the write end without close-on-exec.
        const auto childFd = ::fcntl (fds[1], F_DUPFD, 10);
        ::close (fds[1]);

        // -displayfd makes Xvfb write its number to the inherited descriptor when ready, -nolisten
        // tcp leaves only local connections, and -noreset keeps the server from resetting when its
        // last client disconnects; screens are 24-bit.
        const juce::StringArray command { "Xvfb", ":" + juce::String (number), "-displayfd", juce::String (childFd),
                                          "-screen", "0", juce::String (width) + "x" + juce::String (height) + "x24",
                                          "-nolisten", "tcp", "-noreset" };

        // No output file, so the server's messages go to /dev/null.
        const auto started = server.start (command, {});
        ::close (childFd);

        // The parent's copy of the write end is already closed here, so a dead server leaves the
        // read end at end of file.
        if (! started)
        {
            ::close (fds[0]);
            problem = "Xvfb could not be started (is it installed?)";
            return;
        }

        juce::String text;
        const auto end = juce::Time::getMillisecondCounterHiRes() + 30000;

        // Read one byte at a time until a line ends, for at most 30 s.
        while (! text.containsChar ('\n') && juce::Time::getMillisecondCounterHiRes() < end)
        {
            pollfd p { fds[0], POLLIN, 0 };

            // When nothing arrives within 100 ms the server is checked, so a server that died ends
            // the wait early instead of after 30 s.
            if (::poll (&p, 1, 100) > 0)
            {
                char c = 0;

                if (::read (fds[0], &c, 1) != 1)
                    break;

                text += juce::String::charToString (c);
            }
            else if (! server.isRunning())
            {
                break;
            }
        }

        ::close (fds[0]);

        // For example "645\n" trims to "645". Empty or other text means the server failed, often
        // because the number is taken; problem records why and the constructor tries the next
        // number.
        if (text.trim() != juce::String (number))
        {
            problem = "Xvfb did not start on :" + juce::String (number) + " (" + server.describeExit() + ")";
            server.kill();
            return;
        }

        name = ":" + juce::String (number);
        // Only a server that announced itself is connected to; a failed connection also stops the
        // server.
        connection = std::make_unique<xserver::Connection> (name.toStdString());

        if (! connection->isOpen())
        {
            problem = "could not connect to the virtual display " + name;
            connection = nullptr;
            server.kill();
        }
        else
        {
            // Success clears the message left by an earlier attempt.
            problem = {};
        }
    }

    VirtualDisplay::~VirtualDisplay()
    {
        // The connection is closed before the server goes, then Xvfb gets SIGTERM and 5 s to end
        // before SIGKILL.
        connection = nullptr;
        server.sendSignal (SIGTERM);

        if (! server.waitForExit (5000))
            server.kill();
    }

    juce::StringPairArray VirtualDisplay::environment() const
    {
        juce::StringPairArray env;
        // name stays empty when no server came up.
        env.set ("DISPLAY", name);
        return env;
    }

    std::vector<xserver::WindowInfo> VirtualDisplay::windows()
    {
        // Without a connection, an empty list.
        return connection != nullptr ? connection->mappedTopLevelWindows() : std::vector<xserver::WindowInfo>();
    }

    juce::Image VirtualDisplay::capture (juce::Rectangle<int> area)
    {
        std::vector<std::uint32_t> pixels;

        // An empty image when there is no connection, the area is empty, or the grab fails.
        if (connection == nullptr || area.isEmpty()
            || ! connection->grab (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
            return {};

        // Not cleared, since the loop below writes every pixel.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        // pixels is read row after row, width values per row; in a 100-wide area pixel (3, 2) is
        // index 2 * 100 + 3 = 203, and each value is taken as a packed ARGB colour.
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                data.setPixelColour (x, y, juce::Colour (pixels[(size_t) y * (size_t) area.getWidth() + (size_t) x]));

        return image;
    }

    // False without a connection.
    bool VirtualDisplay::requestClose (unsigned long window)
    {
        return connection != nullptr && connection->requestClose (window);
    }

    void VirtualDisplay::stirRoot()
    {
        if (connection != nullptr)
            connection->stirRoot();
    }

    //==============================================================================
    Input::Input (const VirtualDisplay& display)
        : environment (display.environment())
    {
    }

    // A query that changes nothing, to see whether xdotool can be run and reach the display.
    bool Input::isWorking()
    {
        return run ({ "getdisplaygeometry" });
    }

    // Each call is one xdotool process with a 30 s limit; success means exit code 0.
    bool Input::run (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        return runCommand (command, environment, 30000) == 0;
    }

    bool Input::moveTo (juce::Point<int> p)
    {
        // --sync makes xdotool wait until the pointer has reached the point.
        return run ({ "mousemove", "--sync", juce::String (p.x), juce::String (p.y) });
    }

    bool Input::click (juce::Point<int> p, int button)
    {
        return run ({ "mousemove", "--sync", juce::String (p.x), juce::String (p.y), "click", juce::String (button) });
    }

    bool Input::pressAt (juce::Point<int> p)
    {
        // The button stays down after this returns; release() lets it go.
        return run ({ "mousemove", "--sync", juce::String (p.x), juce::String (p.y), "mousedown", "1", "sleep", "0.05" });
    }

    // Points are linear steps in integer arithmetic, the last one always exactly at to: from (0,
    // 0) to (10, 5) in 3 steps gives (3, 1), (6, 3), (10, 5), 30 ms apart.
    bool Input::moveInSteps (juce::Point<int> from, juce::Point<int> to, int steps)
    {
        juce::StringArray args;
        // At least one step, so the division below never divides by zero.
        steps = juce::jmax (1, steps);

        for (int i = 1; i <= steps; ++i)
            args.addArray ({ "mousemove", juce::String (from.x + (to.x - from.x) * i / steps),
                             juce::String (from.y + (to.y - from.y) * i / steps), "sleep", "0.03" });

        return run (args);
    }

    bool Input::release()
    {
        return run ({ "mouseup", "1" });
    }

    // Press, moves and release go into one xdotool run, so no process start falls between them;
    // modifier keys go down before the press and up after the release.
    bool Input::drag (juce::Point<int> from, juce::Point<int> to, int steps, const juce::String& modifierKeys)
    {
        juce::StringArray args { "mousemove", "--sync", juce::String (from.x), juce::String (from.y) };

        if (modifierKeys.isNotEmpty())
            args.addArray ({ "keydown", modifierKeys });

        args.addArray ({ "mousedown", "1", "sleep", "0.05" });

        steps = juce::jmax (1, steps);

        for (int i = 1; i <= steps; ++i)
        {
            const auto x = from.x + (to.x - from.x) * i / steps;
            const auto y = from.y + (to.y - from.y) * i / steps;
            args.addArray ({ "mousemove", juce::String (x), juce::String (y), "sleep", "0.03" });
        }

        args.addArray ({ "sleep", "0.05", "mouseup", "1" });

        if (modifierKeys.isNotEmpty())
            args.addArray ({ "keyup", modifierKeys });

        return run (args);
    }

    namespace
    {
        // Without a window manager nobody moves the keyboard focus to the window
        // the person works in; this does what a click into it would.
        juce::StringArray focusFirst (unsigned long window)
        {
            // Window 0 adds no focus step.
            if (window == 0)
                return {};

            return { "windowfocus", "--sync", juce::String ((juce::int64) window) };
        }
    }

    bool Input::press (const juce::String& keys, unsigned long window)
    {
        auto args = focusFirst (window);
        // --clearmodifiers makes xdotool lift modifiers that are held down while it sends the
        // keys.
        args.addArray ({ "key", "--clearmodifiers", keys });
        return run (args);
    }

    bool Input::type (const juce::String& text, unsigned long window)
    {
        auto args = focusFirst (window);
        // Characters are typed 20 ms apart.
        args.addArray ({ "type", "--delay", "20", text });
        return run (args);
    }

    //==============================================================================
    bool imagesEqual (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Invalid or differently sized images never count as equal, and an empty area means the
        // whole image.
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;

        if (area.isEmpty())
            area = a.getBounds();

        return countDifferentPixels (a, b, area) == 0;
    }

    bool looksDrawn (const juce::Image& image)
    {
        if (! image.isValid())
            return false;

        // The top-left pixel is taken as the background; the image counts as drawn when under 90
        // percent of pixels lie within 4 of it per channel, for 400 x 300 fewer than 108000.
        const auto corner = image.getPixelAt (0, 0);
        return countPixelsNear (image, image.getBounds(), corner, 4) < image.getWidth() * image.getHeight() * 9 / 10;
    }

    // Every 30 ms a capture is taken, until it looks drawn and matches the one before. previous
    // starts invalid, so at least two captures are needed; on timeout the last capture is still
    // returned.
    juce::Image waitForDrawnAndStill (VirtualDisplay& display, juce::Rectangle<int> area, int timeoutMs)
    {
        juce::Image previous;

        waitFor ([&]
        {
            juce::Thread::sleep (30);
            const auto latest = display.capture (area);
            const bool done = looksDrawn (latest) && imagesEqual (previous, latest);
            previous = latest;
            return done;
        }, timeoutMs);

        return previous;
    }

    // The area is cut to both images; colours must match exactly, alpha included.
    int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    ++count;

        return count;
    }

    // The area is cut to the image; red, green and blue each must lie within tolerance, and alpha
    // is ignored.
    int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        area = area.getIntersection (image.getBounds());
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = data.getPixelColour (x, y);

                if (std::abs ((int) c.getRed() - (int) colour.getRed()) <= tolerance
                    && std::abs ((int) c.getGreen() - (int) colour.getGreen()) <= tolerance
                    && std::abs ((int) c.getBlue() - (int) colour.getBlue()) <= tolerance)
                    ++count;
            }
        }

        return count;
    }

    // The home folder is created first; settings and data folders are pointed inside it, so the
    // program under test reads and writes only there.
    juce::StringPairArray environmentWithHome (const VirtualDisplay& display, const juce::File& home)
    {
        home.createDirectory();

        auto env = display.environment();
        env.set ("HOME", home.getFullPathName());
        env.set ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
        env.set ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName());
        return env;
    }

    //==============================================================================
    AppSession::AppSession (VirtualDisplay& d, const juce::File& programFile, const juce::File& homeFolder)
        : display (d), binary (programFile), home (homeFolder)
    {
        // The console file sits beside the home folder, for example /tmp/run1 gives
        // /tmp/run1-console.txt.
        consoleFile = home.getSiblingFile (home.getFileName() + "-console.txt");
    }

    AppSession::~AppSession() = default;

    bool AppSession::start (int timeoutMs, juce::String& why)
    {
        auto env = environmentWithHome (display, home);

        // When a record file is set, its path is passed to the program in an environment variable.
        if (recordFile != juce::File())
            env.set ("PULSEWRIGHT_TEST_MIDI_RECORD", recordFile.getFullPathName());

        if (! program.start ({ binary.getFullPathName() }, env, consoleFile))
        {
            why = "could not start " + binary.getFullPathName();
            return false;
        }

        // Waits for a main window that is found, whose process has gone quiet, and which is then
        // found again at the same place and size.
        const auto placed = waitForWindowInPlace (program, [this] { return findMainWindow(); }, timeoutMs);

        // The wait also ends when the program ends, so that case is told apart here with its
        // console output.
        if (! program.isRunning())
        {
            why = "the program ended while starting (" + program.describeExit() + "):\n" + console();
            return false;
        }

        // Every window on the display is listed to show what appeared instead.
        if (! placed.has_value())
        {
            why = "no main window in its place after " + juce::String (timeoutMs) + " ms; windows:";

            for (const auto& w : display.windows())
                why << "\n  " << juce::String (juce::CharPointer_UTF8 (w.name.c_str())) << " " << w.x << "," << w.y
                    << " " << w.width << "x" << w.height << (w.overrideRedirect ? " (override-redirect)" : "");

            return false;
        }

        // bounds was set by findMainWindow during the wait above.
        if (! looksDrawn (waitForDrawnAndStill (display, bounds, timeoutMs)))
        {
            why = "the main window was never drawn";
            return false;
        }

        return true;
    }

    // The first mapped top-level window titled the program's name, alone or followed by " - ",
    // that is no override-redirect popup and is at least 200 x 100; finding it also updates
    // windowId and bounds.
    std::optional<xserver::WindowInfo> AppSession::findMainWindow()
    {
        for (const auto& w : display.windows())
        {
            const juce::String title (juce::CharPointer_UTF8 (w.name.c_str()));

            // "Pulsewright", or "Pulsewright - " and the document's name.
            if (! w.overrideRedirect && (title == "Pulsewright" || title.startsWith ("Pulsewright - "))
                && w.width >= 200 && w.height >= 100)
            {
                windowId = w.id;
                bounds = { w.x, w.y, w.width, w.height };
                return w;
            }
        }

        return std::nullopt;
    }

    juce::String AppSession::title()
    {
        // Empty when no main window is found.
        if (auto w = findMainWindow())
            return juce::String (juce::CharPointer_UTF8 (w->name.c_str()));

        return {};
    }

    juce::Image AppSession::shot()
    {
        // bounds is refreshed, so a window that moved or resized is captured where it is now; if
        // none is found the last bounds are used.
        findMainWindow();
        return display.capture (bounds);
    }

    juce::Image AppSession::waitForStillImage (int timeoutMs)
    {
        juce::Image previous = shot();
        juce::Image latest;

        // Done when two captures taken 30 ms apart are equal; on timeout the last valid capture is
        // returned.
        waitFor ([&]
        {
            juce::Thread::sleep (30);
            latest = shot();
            const bool still = imagesEqual (previous, latest);
            previous = latest;
            return still;
        }, timeoutMs);

        return latest.isValid() ? latest : previous;
    }

    double AppSession::cpuSeconds() const
    {
        // -1 when /proc has nothing readable for the pid.
        return processCpuSeconds (program.getPid());
    }

    bool AppSession::waitUntilSettled (int timeoutMs)
    {
        return appdriver::waitUntilSettled (program.getPid(), timeoutMs);
    }

    bool waitUntilSettled (pid_t pid, int timeoutMs)
    {
        // Each round sleeps 250 ms and passes when CPU time used is under a tenth of the time that
        // passed, so under 0.025 s over 0.25 s. A negative reading, such as for an ended process,
        // fails the round.
        return waitFor ([pid]
        {
            const auto before = processCpuSeconds (pid);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            juce::Thread::sleep (250);
            const auto used = processCpuSeconds (pid) - before;
            return before >= 0.0 && used >= 0.0 && used < 0.1 * (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }, timeoutMs);
    }

    std::optional<xserver::WindowInfo> waitForWindowInPlace (Program& program,
                                                             const std::function<std::optional<xserver::WindowInfo>()>& find,
                                                             int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        std::optional<xserver::WindowInfo> placed;

        waitFor ([&]
        {
            // An ended program ends the wait at once, with placed left empty.
            if (! program.isRunning())
                return true;

            const auto seen = find();
            const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());

            // The settle wait gets only the time left of the whole timeout.
            if (! seen.has_value() || left <= 0 || ! waitUntilSettled (program.getPid(), left))
                return false;

            const auto again = find();

            // Window id and all four geometry values must match the first sighting, so a window
            // still being moved or resized is not taken.
            if (again.has_value() && again->id == seen->id && again->x == seen->x && again->y == seen->y
                && again->width == seen->width && again->height == seen->height)
                placed = again;

            return placed.has_value();
        }, timeoutMs);

        return placed;
    }

    bool AppSession::requestClose()
    {
        findMainWindow();
        return windowId != 0 && display.requestClose (windowId);
    }

    double processCpuSeconds (pid_t pid)
    {
        // The scheduler's nanosecond count of each thread where the kernel keeps
        // it; else user and system time in whole clock ticks (10 ms), which is too
        // coarse for a share of about one percent over 10 s.
        const juce::File tasks ("/proc/" + juce::String (pid) + "/task");
        double nanoseconds = 0.0;
        bool precise = true;

        // The first schedstat field of each thread is summed as nanoseconds on the CPU.
        for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
        {
            const auto fields = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString(), " ", {});

            // One thread with an unreadable or non-numeric entry drops the whole precise sum in
            // favour of the tick count.
            if (fields.isEmpty() || ! fields[0].containsOnly ("0123456789"))
            {
                precise = false;
                break;
            }

            nanoseconds += fields[0].getDoubleValue();
        }

        // A zero sum also falls back to the tick count.
        if (precise && nanoseconds > 0.0)
            return nanoseconds / 1.0e9;

        // The fields after the command name, which stands in parentheses and may
        // hold spaces; utime and stime are fields 14 and 15 of the whole line.
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // Splitting after the last ")" keeps spaces in the command name from shifting fields; the
        // code takes tokens 11 and 12 as utime and stime.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        // Too few fields, as for a process that has ended and left an empty file, gives -1.
        if (fields.size() < 13)
            return -1.0;

        // Ticks divided by ticks per second: 150 ticks at 100 per second are 1.5 s.
        return (double) (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / (double) ::sysconf (_SC_CLK_TCK);
    }

    juce::File programFolderIn (const juce::File& home)
    {
        // The program's settings folder under the .config folder that environmentWithHome sets as
        // XDG_CONFIG_HOME.
        return home.getChildFile (".config").getChildFile ("Kelm AUDIO").getChildFile ("Pulsewright");
    }
}
