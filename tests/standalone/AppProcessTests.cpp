// The built program itself: started under the display without MIDI hardware,
// it runs its clock, and a termination request from the system ends it cleanly.

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include "common/GuiTestSupport.h"
#include "model/UserFolders.h"

#include <csignal>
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
}

TEST (AppProcess, RunsItsClockWithoutMidiHardwareAndQuitsCleanlyWhenTheSystemAsks)
{
    GUI_TEST_REQUIRES_DISPLAY();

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

    // One second of playing time: the clock makes a pass every 5 ms or so.
    const auto switchesBefore = voluntarySwitches (clockThread);
    juce::Thread::sleep (1000);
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
}

#else

TEST (AppProcess, RunsItsClockWithoutMidiHardwareAndQuitsCleanlyWhenTheSystemAsks)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
