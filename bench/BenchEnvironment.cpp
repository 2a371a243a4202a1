/*
 * Makes a private home folder under /tmp and points HOME and the XDG config and data variables at
 * it before starting the framework, so whatever the framework or a document writes lands there.
 * The destructor undoes this in reverse order and deletes the folder. readProcStatusKb reads a
 * figure from /proc/self/status using only stdio.
 */
#include "BenchEnvironment.h"

#include "model/UserFolders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
    std::string makePrivateHome()
    {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array. It returns
        // null on failure, which becomes an empty string.
        char pattern[] = "/tmp/pulsewright-bench-home-XXXXXX";

        if (auto* made = ::mkdtemp (pattern))
            return made;

        return {};
    }
}

BenchEnvironment::BenchEnvironment()
    : home (makePrivateHome())
{
    if (home.empty())
    {
        std::fprintf (stderr, "Could not create a private home folder under /tmp\n");
        std::exit (1);
    }

    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    // Started only after the environment is set, so the framework sees the private home.
    framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

BenchEnvironment::~BenchEnvironment()
{
    // Objects registered with DeletedAtShutdown go first, then the framework; the folder is
    // deleted last.
    juce::DeletedAtShutdown::deleteAll();
    framework.reset();
    juce::File (home).deleteRecursively();
}

juce::File BenchEnvironment::getScratchFolder() const
{
    // Inside "User Data": a document saves its own file nowhere else.
    const auto folder = DocumentStoreRule::ofThisUser().userData.getChildFile ("scratch");
    folder.createDirectory();
    return folder;
}

juce::int64 readProcStatusKb (const char* field)
{
    // Read with plain stdio: this also runs where allocations are being counted.
    auto* file = std::fopen ("/proc/self/status", "r");

    if (file == nullptr)
        return -1;

    char line[256];
    const auto length = std::strlen (field);
    juce::int64 value = -1;

    while (std::fgets (line, sizeof (line), file) != nullptr)
    {
        // The name must be followed directly by a colon, so the field "Vm" does not match the line
        // "VmHWM:". strtoll skips the spaces and stops at the " kB" suffix.
        if (std::strncmp (line, field, length) == 0 && line[length] == ':')
        {
            value = std::strtoll (line + length + 1, nullptr, 10);
            break;
        }
    }

    std::fclose (file);
    return value;
}
