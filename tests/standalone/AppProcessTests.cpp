// The built program itself: started under the display without MIDI hardware,
// it runs its clock, keeps its console quiet, and a termination request from the
// system ends it cleanly.

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include "common/GuiTestSupport.h"
#include "model/UserFolders.h"

#include <csignal>
#include <string>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef PULSEWRIGHT_APP_BINARY

namespace
{
    // The thread of that name in the process, as /proc lists it, or none.
    juce::File findThread (pid_t pid, const juce::String& name)
    {
        const juce::File tasks ("/proc/" + juce::String (pid) + "/task");

        for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == name)
                return task;

        return {};
    }

    int voluntarySwitches (const juce::File& task)
    {
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        return -1;
    }

    bool exited (pid_t pid, int& status)
    {
        return ::waitpid (pid, &status, WNOHANG) == pid;
    }

    // Starts the program (on that display, or the test's own when none is given),
    // lets it run two seconds, asks it to quit as the system does, and checks that
    // it ran its clock, ended cleanly and kept its console quiet.
    void runProgramAndCheckItQuiet (const juce::String& displayName)
{
    // Everything the program prints, for the quiet-console checks at the end.
    const juce::TemporaryFile console ("console.txt");

    const juce::File binary (PULSEWRIGHT_APP_BINARY);
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    // The program shares this run's private home, so its settings file is ours to look at.
    const juce::File settings (getAppSettingFilePath ("Pulsewright"));
    settings.deleteFile();

    const auto path = binary.getFullPathName();
    const auto pid = ::fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        const auto fd = ::open (console.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        if (fd >= 0)
        {
            ::dup2 (fd, 1);
            ::dup2 (fd, 2);
            ::close (fd);
        }

        if (displayName.isNotEmpty())
            ::setenv ("DISPLAY", displayName.toRawUTF8(), 1);

        ::execl (path.toRawUTF8(), path.toRawUTF8(), (char*) nullptr);
        ::_exit (127);
    }

    int status = 0;
    juce::File clockThread;
    const auto startDeadline = juce::Time::getMillisecondCounter() + 30000;

    while (! (clockThread = findThread (pid, "PusherThread")).exists())
    {
        ASSERT_FALSE (exited (pid, status)) << "the program ended while starting, status " << status;
        ASSERT_LT (juce::Time::getMillisecondCounter(), startDeadline) << "no clock thread after 30 s";
        juce::Thread::sleep (20);
    }

    // Two seconds of playing time: the clock makes a pass every 5 ms or so, and the
    // device poll runs four times.
    const auto switchesBefore = voluntarySwitches (clockThread);
    juce::Thread::sleep (2000);
    const auto switchesAfter = voluntarySwitches (clockThread);
    EXPECT_GT (switchesAfter - switchesBefore, 50) << "the clock thread kept making passes";

    ASSERT_EQ (::kill (pid, SIGTERM), 0);

    const auto quitDeadline = juce::Time::getMillisecondCounter() + 5000;
    bool ended = false;

    while (! (ended = exited (pid, status)) && juce::Time::getMillisecondCounter() < quitDeadline)
        juce::Thread::sleep (10);

    if (! ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    ASSERT_TRUE (ended) << "still running 5 s after the termination request";
    ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_TRUE (settings.existsAsFile()) << "shut-down ran and wrote the settings file";

    // Without a window manager or a MIDI sequencer (as here and on CI) the program
    // says once that there is no sequencer and reports no window-system errors; a
    // device poll that reopened the absent sequencer would print each time.
    const auto lines = juce::StringArray::fromLines (console.getFile().loadFileAsString());
    int alsaLines = 0;

    for (const auto& line : lines)
    {
        EXPECT_FALSE (line.contains ("X returned")) << line;
        EXPECT_FALSE (line.contains ("JUCE Assertion")) << line;

        if (line.contains ("ALSA") || line.contains ("/dev/snd/seq"))
            ++alsaLines;
    }

    if (! juce::File ("/dev/snd/seq").exists())
        EXPECT_LE (alsaLines, 1) << lines.joinIntoString ("\n");
}

    // A virtual X server that starts afresh whenever its last client leaves, as a
    // bare Xvfb does (the test displays are kept from resetting): names created on
    // it are forgotten when the connection that made them was the only one.
    class ResettingXServer
    {
    public:
        ResettingXServer()
        {
            int fds[2];

            if (::pipe (fds) != 0)
                return;

            pid = ::fork();

            if (pid == 0)
            {
                ::close (fds[0]);
                const auto devNull = ::open ("/dev/null", O_WRONLY);
                ::dup2 (devNull, 1);
                ::dup2 (devNull, 2);
                const auto fd = std::to_string (fds[1]);
                ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp", (char*) nullptr);
                ::_exit (127);
            }

            ::close (fds[1]);

            // The server writes its display number once it accepts connections.
            std::string number;
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;
            char c = 0;

            while (pid > 0 && juce::Time::getMillisecondCounter() < deadline && ::read (fds[0], &c, 1) == 1 && c != '\n')
                number += c;

            ::close (fds[0]);

            if (! number.empty())
                name = ":" + juce::String (number);
        }

        ~ResettingXServer()
        {
            if (pid > 0)
            {
                ::kill (pid, SIGTERM);
                ::waitpid (pid, nullptr, 0);
            }
        }

        juce::String name;

    private:
        pid_t pid = -1;
    };
}

TEST (AppProcess, RunsItsClockWithoutMidiHardwareQuietlyAndQuitsCleanlyWhenTheSystemAsks)
{
    GUI_TEST_REQUIRES_DISPLAY();
    runProgramAndCheckItQuiet ({});
}

TEST (AppProcess, StaysQuietOnABareServerThatForgetsNamesWhenItsLastClientLeaves)
{
    GUI_TEST_REQUIRES_DISPLAY();
    ResettingXServer server;
    ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb could not be started";
    runProgramAndCheckItQuiet (server.name);
}

#else

TEST (AppProcess, RunsItsClockWithoutMidiHardwareQuietlyAndQuitsCleanlyWhenTheSystemAsks)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
