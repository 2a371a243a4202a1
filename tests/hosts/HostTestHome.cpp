/*
 * Gives the host test programs a throwaway home folder and the reference data they compare
 * against. usePrivateHome creates one temporary folder per process, points HOME and the XDG config
 * and data variables at it, and registers its removal at exit. programFolder goes through
 * usePrivateHome, so the folder exists before any path inside it is built. listFiles reads a
 * folder's files, and expectedInitialSet and describe produce the expected MIDI list and a
 * readable dump for failure messages.
 */
#include "HostTestHome.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hosttest
{
    namespace
    {
        // The process's private home. It stays empty until usePrivateHome first succeeds, and
        // removeHome treats empty as nothing to delete.
        std::string home;

        void removeRecursively (const std::string& path)
        {
            // Uses lstat rather than stat, so a symbolic link is removed as a link and the folder
            // it points to is never walked.
            struct stat info {};
            if (::lstat (path.c_str(), &info) != 0)
                return;

            // Children go first because rmdir removes only an empty folder. Errors from any call
            // are ignored, which leaves behind whatever could not be removed.
            if (S_ISDIR (info.st_mode))
            {
                if (auto* dir = ::opendir (path.c_str()))
                {
                    while (auto* entry = ::readdir (dir))
                    {
                        const std::string name = entry->d_name;
                        if (name != "." && name != "..")
                            removeRecursively (path + "/" + name);
                    }
                    ::closedir (dir);
                }
                ::rmdir (path.c_str());
            }
            else
            {
                ::unlink (path.c_str());
            }
        }

        void removeHome()
        {
            if (! home.empty() && std::getenv ("PULSEWRIGHT_KEEP_TEST_HOME") == nullptr)
                removeRecursively (home);
        }
    }

    std::string usePrivateHome()
    {
        // Later calls return the cached folder, so the variables are set and the exit handler
        // registered once per process.
        if (! home.empty())
            return home;

        // mkdtemp replaces the trailing Xs of this writable array in place and creates a folder
        // with that unique name.
        char pattern[] = "/tmp/pulsewright-host-test-XXXXXX";
        if (auto* made = ::mkdtemp (pattern))
            home = made;
        else
            std::abort();   // never fall back to the real home folder

        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        std::atexit (removeHome);
        return home;
    }

    std::string programFolder()
    {
        return usePrivateHome() + "/.config/Kelm AUDIO/Pulsewright";
    }

    // Entries are checked with stat, which follows links, so a link to a regular file is listed. A
    // folder that cannot be opened gives an empty list. Names are sorted by byte value, so the
    // last entry is the greatest.
    std::vector<std::string> listFiles (const std::string& folder)
    {
        std::vector<std::string> names;

        if (auto* dir = ::opendir (folder.c_str()))
        {
            while (auto* entry = ::readdir (dir))
            {
                struct stat info {};
                const std::string name = entry->d_name;
                if (::stat ((folder + "/" + name).c_str(), &info) == 0 && S_ISREG (info.st_mode))
                    names.push_back (name);
            }
            ::closedir (dir);
        }

        std::sort (names.begin(), names.end());
        return names;
    }

    std::vector<MidiEvent> expectedInitialSet (double bpm, double sampleRate, long long totalSamples, int channel)
    {
        // Example at 120 bpm and 48000 Hz: 24000 samples per beat. Loop 0 gives ons at 0, 48000,
        // 96000 and 144000, each with its off 3000 samples later, and loop 1 starts at 192000.
        const auto samplesPerBeat = 60.0 / bpm * sampleRate;
        std::vector<MidiEvent> events;

        for (int loop = 0;; ++loop)
        {
            bool any = false;

            for (const double beat : { 0.0, 2.0, 4.0, 6.0 })
            {
                const auto start = (loop * 8.0 + beat) * samplesPerBeat;
                const auto on = (long long) std::nearbyint (start);
                const auto off = (long long) std::nearbyint (start + 0.125 * samplesPerBeat);

                // An off past totalSamples is dropped while its on stays. The first loop with no
                // on ends the walk, since every later event falls later still.
                if (on < totalSamples)
                {
                    // The channel (1 to 16) goes in the low nibble of the status, so channel 1
                    // gives 0x90 and 0x80.
                    events.push_back ({ on, 0x90 + channel - 1, 36, 90 });
                    any = true;
                }

                if (off < totalSamples)
                    events.push_back ({ off, 0x80 + channel - 1, 36, 0 });
            }

            if (! any)
                break;
        }

        // A stable sort by sample alone keeps the on-before-off insertion order for events at the
        // same sample.
        std::stable_sort (events.begin(), events.end(),
                          [] (const MidiEvent& a, const MidiEvent& b) { return a.sample < b.sample; });
        return events;
    }

    std::string describe (const std::vector<MidiEvent>& events)
    {
        std::ostringstream out;

        // Prints the status in hex and the other fields in decimal, one event per line.
        for (const auto& e : events)
            out << "  @" << e.sample << " " << std::hex << e.status << std::dec << " " << e.data1 << " " << e.data2 << "\n";

        return out.str();
    }
}
