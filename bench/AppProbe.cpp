// The running app's own cost: the built program started on a private virtual
// display with a home folder of its own, the heavy document opened through its
// "File" dialog as a user opens it, and the process measured from outside
// (/proc/<pid>/task/*/schedstat, /proc/<pid>/stat and /proc/<pid>/status): its
// share of one core over 10 s in pattern view, idle and playing, and its resident
// memory; then idle in song view, stopped, before and after the song played on
// from the shown pattern's entry into the next one.
//
//   pulsewright_bench_app <Pulsewright program> <heavy document file> [--threads] [--idle-seconds N]
//
// With --threads each thread's share and wake-ups go to standard error, and the
// app's process id when each measurement starts (to attach a profiler or a
// tracer to it); --idle-seconds makes the idle measurement longer.
// Prints "key value" lines: idle_cpu_percent, playing_cpu_percent, rss_kb,
// tracks_shown, song_idle_cpu_percent, after_song_idle_cpu_percent; when a step failed, "failed: " and the reason instead, and the
// exit code is 1.

#include "common/AppDriver.h"
#include "common/AppSteps.h"
#include "common/LayoutTwin.h"

#include "editors/SongGeometry.h"
#include "editors/SongStructureView.h"
#include "editors/SongView.h"
#include "mainwindow/MainWindowDocumentUi.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"
#include "mainwindow/UpperBarButtons.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <unistd.h>

namespace
{
    juce::int64 residentKilobytesOf (pid_t pid)
    {
        for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString()))
            if (line.startsWith ("VmRSS:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        return -1;
    }

    // Per thread: milliseconds on a processor and voluntary switches (wake-ups).
    struct ThreadUse
    {
        double cpuMs = 0.0;
        double wakeUps = 0.0;
    };

    std::map<juce::String, ThreadUse> threadUseOf (pid_t pid)
    {
        std::map<juce::String, ThreadUse> use;

        for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto name = task.getChildFile ("comm").loadFileAsString().trim() + " (" + task.getFileName() + ")";
            auto& u = use[name];
            u.cpuMs = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue() / 1.0e6;

            for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
                if (line.startsWith ("voluntary_ctxt_switches:"))
                    u.wakeUps = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        }

        return use;
    }

    bool showThreads = false;
    double idleSeconds = 10.0;

    // The share of one core the process took over the next `seconds`, in percent.
    // With --threads, each thread's part goes to standard error.
    double cpuShareOver (pid_t pid, double seconds, const char* what)
    {
        if (showThreads)
            std::fprintf (stderr, "%s: measuring process %d for %.0f s\n", what, (int) pid, seconds);

        const auto threadsBefore = threadUseOf (pid);
        const auto startCpu = appdriver::processCpuSeconds (pid);
        const auto startWall = juce::Time::getMillisecondCounterHiRes();

        juce::Thread::sleep ((int) (seconds * 1000.0));

        const auto cpu = appdriver::processCpuSeconds (pid) - startCpu;
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - startWall) / 1000.0;

        if (showThreads)
        {
            for (const auto& [name, after] : threadUseOf (pid))
            {
                const auto found = threadsBefore.find (name);
                const auto before = found != threadsBefore.end() ? found->second : ThreadUse {};
                std::fprintf (stderr, "%s: %-28s %8.1f ms %8.0f wake-ups/s\n", what, name.toRawUTF8(),
                              after.cpuMs - before.cpuMs, (after.wakeUps - before.wakeUps) / wall);
            }
        }

        return cpu / wall * 100.0;
    }

    // The reason goes to both outputs: the benchmark that runs this program
    // reads only the standard output.
    int fail (const juce::String& why)
    {
        std::fprintf (stderr, "pulsewright_bench_app: %s\n", why.toRawUTF8());
        std::printf ("failed: %s\n", why.toRawUTF8());
        return 1;
    }

    int measure (appdriver::VirtualDisplay& display, const juce::File& program, const juce::File& heavy)
    {
        appdriver::Input input (display);

        if (! input.isWorking())
            return fail ("xdotool is not installed (scripts/setup.sh installs it)");

        const auto home = juce::File::createTempFile ("pulsewright-app-bench");
        home.createDirectory();

        // The document goes where the app's File dialog lists the user's documents.
        const auto userdata = appdriver::programFolderIn (home).getChildFile (USER_SEQUENCE_DIR_NAME);
        userdata.createDirectory();

        if (! heavy.copyFileTo (userdata.getChildFile ("heavy" + APP_EXTENSION)))
            return fail ("could not copy the heavy document");

        int result = 0;

        {
            appdriver::AppSession app (display, program, home);
            juce::String why;

            if (! app.start (120000, why))
                return fail (why);

            LayoutTwin twin (app.getBounds());
            auto& editor = twin.editor();

            if (! input.click (twin.screenCentre (editor.upperBar->fileNameButton))
                || ! appsteps::useFileDialog (display, input, app, twin, "heavy", "Load", why))
                return fail ("opening the heavy document: " + why);

            if (! appdriver::waitFor ([&] { return app.title().endsWith ("/heavy" + APP_EXTENSION); }, 120000))
                return fail ("the heavy document did not open (title " + app.title() + ")");

            // The twin opens it too, to know where the transport is.
            twin.document().loadFromFile (userdata.getChildFile ("heavy" + APP_EXTENSION).getFullPathName());
            twin.settle();

            // The file may say song view; the figures are taken in pattern view,
            // switched to as a user does.
            if (! twin.document().patternMode.load())
            {
                const auto songShown = app.shot();
                input.click (appsteps::cellCentre (twin, editor.upperBar->modeButton, 0));
                input.moveTo ({ 2, 2 });
                editor.upperBar->modeButton.clickCell (0, 0);
                twin.settle();

                if (! twin.document().patternMode.load()
                    || ! appdriver::waitFor ([&] { return appdriver::countDifferentPixels (songShown, app.shot(),
                                                                                          twin.windowBounds (*editor.trackViewport)) > 1000; },
                                             30000))
                    return fail ("the pattern view did not come up");
            }

            // Whatever the load left to do is done once the window holds still.
            app.waitForStillImage (60000);

            const auto pid = app.program.getPid();
            const auto idle = cpuShareOver (pid, idleSeconds, "idle");
            const auto rss = residentKilobytesOf (pid);

            // Playing shows: the transport's play cell lights up.
            auto& transport = *editor.upperBar->playControlButtons;
            const auto playArea = twin.windowBounds (transport);
            const auto stopped = app.shot();

            input.click (appsteps::cellCentre (twin, transport, PlayControlButtons::playCell));
            input.moveTo ({ 2, 2 });

            if (! appdriver::waitFor ([&] { return appdriver::countDifferentPixels (stopped, app.shot(), playArea) > 0; }, 10000))
                return fail ("Play did not start");

            const auto playing = cpuShareOver (pid, 10.0, "playing");

            const auto playingShot = app.shot();
            input.click (appsteps::cellCentre (twin, transport, PlayControlButtons::stopCell));
            input.moveTo ({ 2, 2 });

            if (! appdriver::waitFor ([&] { return appdriver::countDifferentPixels (playingShot, app.shot(), playArea) > 0; }, 10000))
                return fail ("Stop did not stop");

            // Song view, stopped where the shown pattern's entry played.
            const auto patternShown = app.waitForStillImage (60000);
            input.click (appsteps::cellCentre (twin, editor.upperBar->modeButton, 1));
            input.moveTo ({ 2, 2 });
            editor.upperBar->modeButton.clickCell (1, 0);
            twin.settle();

            auto& lane = *editor.songView->structureView;

            if (! editor.songView->isVisible()
                || ! appdriver::waitFor ([&] { return appdriver::countDifferentPixels (patternShown, app.shot(),
                                                                                      twin.windowBounds (lane)) > 1000; },
                                         30000))
                return fail ("the song view did not come up");

            app.waitForStillImage (60000);
            const auto songIdle = cpuShareOver (pid, idleSeconds, "song view idle");

            // The song from shortly before the end of the shown pattern's entry on,
            // located with a click in the song's ruler, until its cursor is well into
            // the next entry, then Stop.
            const auto& song = *twin.document().song;

            if (song.entries.size() < 2 || song.entries.front().pattern != twin.document().selectedPattern
                || std::next (song.entries.begin())->pattern == song.entries.front().pattern)
                return fail ("the song does not start with the shown pattern followed by another one");

            const auto nextStart = std::next (song.entries.begin())->start;
            const auto beatX = [&] (double beat) { return lane.originX() + (int) (beat * lane.pixelsPerBeat()); };
            const auto locateX = beatX (nextStart - 3.0);
            const juce::Rectangle<int> passed (beatX (nextStart + 0.5), songgeometry::rulerHeight,
                                               juce::jmax (1, beatX (nextStart + 2.0) - beatX (nextStart + 0.5)),
                                               lane.getHeight() - songgeometry::rulerHeight);

            if (locateX < 0 || passed.getRight() > lane.getWidth())
                return fail ("the end of the song's first entry is out of view");

            input.click (twin.screenPoint (lane, { locateX, songgeometry::rulerHeight / 2 }));
            input.moveTo ({ 2, 2 });
            const auto located = app.waitForStillImage (10000);

            input.click (appsteps::cellCentre (twin, transport, PlayControlButtons::playCell));
            input.moveTo ({ 2, 2 });

            const auto passedInWindow = passed + twin.windowBounds (lane).getPosition();

            if (! appdriver::waitFor ([&] { return appdriver::countDifferentPixels (located, app.shot(), passedInWindow) > 0; }, 20000))
                return fail ("the song did not play into its second entry");

            input.click (appsteps::cellCentre (twin, transport, PlayControlButtons::stopCell));
            input.moveTo ({ 2, 2 });

            // A second to come to rest, as a user would leave it.
            juce::Thread::sleep (1000);
            const auto afterSongIdle = cpuShareOver (pid, idleSeconds, "song view idle after the song played on");

            app.requestClose();

            if (! app.waitForExit (30000))
                app.program.kill();

            std::printf ("idle_cpu_percent %.3f\nplaying_cpu_percent %.3f\nrss_kb %lld\ntracks_shown %d\n"
                         "song_idle_cpu_percent %.3f\nafter_song_idle_cpu_percent %.3f\n",
                         idle, playing, (long long) rss,
                         editor.getPatternView() != nullptr ? (int) editor.getPatternView()->getTrackPanels().size() : 0,
                         songIdle, afterSongIdle);
        }

        home.deleteRecursively();
        return result;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <Pulsewright program> <heavy document> [--threads] [--idle-seconds N]\n", argv[0]);
        return 2;
    }

    for (int i = 3; i < argc; ++i)
    {
        const juce::String option (argv[i]);

        if (option == "--threads")
            showThreads = true;
        else if (option == "--idle-seconds" && i + 1 < argc)
            idleSeconds = juce::jlimit (1.0, 3600.0, juce::String (argv[++i]).getDoubleValue());
    }

    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto program = here.getChildFile (juce::String (argv[1]));
    const auto heavy = here.getChildFile (juce::String (argv[2]));

    // The display outlives the framework in this process, which connects to it
    // too (the twin's fonts and components): a display that went away under the
    // framework would end the process.
    appdriver::VirtualDisplay display;

    if (! display.isRunning())
        return fail ("no virtual display: " + display.getProblem());

    ::setenv ("DISPLAY", display.getName().toRawUTF8(), 1);

    // The twin's document lives in a home of its own as well.
    const auto twinHome = juce::File::createTempFile ("pulsewright-app-bench-twin");
    twinHome.createDirectory();
    ::setenv ("HOME", twinHome.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", twinHome.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI framework;
        MainWindowDocumentUi::install();
        result = measure (display, program, heavy);
        juce::DeletedAtShutdown::deleteAll();
    }

    twinHome.deleteRecursively();
    return result;
}
