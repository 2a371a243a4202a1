// Shared entry point of every test executable: gives the run a private home
// folder (nothing a test does may reach the real user's settings), brings up the
// framework's message manager and runs the tests.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/FakeUpdateFeed.h"
#include "common/TestSupport.h"
#include "engine/PluginProcessor.h"
#include "mainwindow/MainWindowDocumentUi.h"
#include "mainwindow/PluginEditor.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace
{
    std::string makeTemporaryHome()
    {
        char pattern[] = "/tmp/pulsewright-test-home-XXXXXX";
        if (auto* made = ::mkdtemp (pattern))
            return made;
        return "/tmp";
    }

   #if JUCE_LINUX
    // Under a bare X server an unhandled protocol error would end the process.
    // The framework loads the X library at run time, so the handler is set
    // through the same shared object rather than by linking it.
    int ignoreXErrors (void*, void*) { return 0; }

    void installQuietXErrorHandler()
    {
        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using Handler = int (*) (void*, void*);
            using SetHandler = Handler (*) (Handler);
            if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
                set (ignoreXErrors);
        }
    }
   #endif
}

namespace
{
    // Under scripts/ctest-displays.sh each test is given a virtual display of its
    // own as a ctest resource ("id:<display number>,slots:1"); everything the test
    // shows, and every program it starts, uses that display.
    void useTheDisplayCtestGave()
    {
        const auto* groups = std::getenv ("CTEST_RESOURCE_GROUP_COUNT");
        const auto* given = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAYS");

        if (groups == nullptr || given == nullptr)
            return;

        const std::string text (given);
        const auto start = text.find ("id:");

        if (start == std::string::npos)
            return;

        const auto end = text.find (',', start);
        const auto number = text.substr (start + 3, end == std::string::npos ? std::string::npos : end - start - 3);

        if (! number.empty() && number.find_first_not_of ("0123456789") == std::string::npos)
            ::setenv ("DISPLAY", (":" + number).c_str(), 1);
    }
}

int main (int argc, char** argv)
{
    useTheDisplayCtestGave();

    const auto home = makeTemporaryHome();
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

   #if JUCE_LINUX
    installQuietXErrorHandler();
   #endif

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        testsupport::installAssertionFailureHandler();
        // As the deliverables' entry points do before they build a document.
        MainWindowDocumentUi::install();
        // No test reaches a network or starts a browser.
        testsupport::installOfflineUpdateFeedAndBrowser();
        TempelloPluginAudioProcessor::installEditorFactory (&TempelloPluginAudioProcessorEditor::create);
        result = RUN_ALL_TESTS();
        testsupport::removeAssertionFailureHandler();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        juce::DeletedAtShutdown::deleteAll();
    }

    if (::getenv ("PULSEWRIGHT_KEEP_TEST_HOME") == nullptr)
        juce::File (home).deleteRecursively();

    return result;
}
