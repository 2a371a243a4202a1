#pragma once

#include <JuceHeader.h>

// Opens a web page in the user's browser. On Linux the framework's own launch
// builds a shell command line from the address; here the opener program is
// started directly, with the address as one argument of its own, so no text of
// the address is ever read by a shell. Tests install a launcher that records the
// arguments instead of starting anything.
class BrowserLauncher
{
public:
    virtual ~BrowserLauncher() = default;

    // Starts the program arguments[0] (found on the PATH) with the arguments.
    virtual bool startProcess (const juce::StringArray& arguments) = 0;

    // The arguments that open the address: the desktop's opener and the address.
    static juce::StringArray argumentsFor (const juce::String& address);

    // Opens the address; false when nothing could be started.
    static bool openInBrowser (const juce::String& address);

    // Replaces the launcher (null restores the real one) and returns the previous one.
    static BrowserLauncher* install (BrowserLauncher* launcher);

    // The real start: the program runs detached (in a session of its own, not
    // waited for; its exit is collected so it leaves no zombie). No shell is
    // involved. False when it could not be started.
    static bool startDetachedProcess (const juce::StringArray& arguments);
};
