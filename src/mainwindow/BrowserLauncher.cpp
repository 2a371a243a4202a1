#include "mainwindow/BrowserLauncher.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <spawn.h>
 #include <sys/types.h>
 #include <sys/wait.h>

extern char** environ;
#endif

namespace
{
    std::atomic<BrowserLauncher*> installedBrowserLauncher { nullptr };
}

juce::StringArray BrowserLauncher::argumentsFor (const juce::String& address)
{
    return { "xdg-open", address };
}

bool BrowserLauncher::openInBrowser (const juce::String& address)
{
    if (auto* launcher = installedBrowserLauncher.load())
        return launcher->startProcess (argumentsFor (address));

   #if JUCE_LINUX || JUCE_BSD
    return startDetachedProcess (argumentsFor (address));
   #else
    // The other systems' browser launch takes the address as data.
    return juce::URL (address).launchInDefaultBrowser();
   #endif
}

BrowserLauncher* BrowserLauncher::install (BrowserLauncher* launcher)
{
    return installedBrowserLauncher.exchange (launcher);
}

bool BrowserLauncher::startDetachedProcess (const juce::StringArray& arguments)
{
   #if JUCE_LINUX || JUCE_BSD
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    std::vector<std::string> storage;
    for (auto& argument : arguments)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init (&attributes) != 0)
        return false;

    // A session of its own, so the browser outlives the program and its signals.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const auto started = posix_spawnp (&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy (&attributes);

    if (started != 0)
        return false;

    // The opener ends soon (it hands the page to the browser); its exit status
    // is collected so it does not linger as a zombie.
    try
    {
        std::thread ([pid]
        {
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    }
    catch (const std::system_error&)
    {
    }

    return true;
   #else
    juce::ignoreUnused (arguments);
    return false;
   #endif
}
