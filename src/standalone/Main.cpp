// The program entry of the standalone app: the framework's start-up with the
// application's factory. It runs the event loop until a quit, then shuts down.

#include "standalone/Application.h"
#include "standalone/WindowManagerAtoms.h"

extern "C" int main (int argc, char* argv[])
{
    const WindowManagerAtoms windowManagerAtoms;
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
