#pragma once

#include <JuceHeader.h>
#include <map>

// The fixed table of the editor's keyboard shortcuts. A view that handles keys
// looks a key press up in its own context and performs the action it finds.
class ShortcueKeyManager
{
public:
    enum ShortcutContext
    {
        mainComponent = 0,
        trackPanel = 1,
        pianoRoll = 2,
        songView = 4
    };

    enum ShortcutCommand
    {
        copy = 0,
        cut = 1,
        paste = 2,
        undo = 3,
        redo = 4,
        selectAll = 5,
        repeat = 6,
        muteSwitch = 7,
        combine = 8,
        toggleDetailView = 9,
        playStop = 10,
        deleteSelected = 11
    };

    struct KeyAction
    {
        int context = 0;
        int keyCode = 0;
        bool shift = false;
        bool command = false;
        bool alt = false;
        int action = 0;
    };

    virtual ~ShortcueKeyManager() = default;

    static ShortcueKeyManager& getInstance();

    // The action bound to the key press in that context, or -1. Shift, command
    // and alt must match exactly; on Linux command is the control key. Letters
    // count alike in either case (the X server reports them in lower case).
    int findAction (int context, const juce::KeyPress& press) const;

    // The lookup key of a key code with modifiers in a context. 64 bits wide:
    // Linux key codes of named keys do not fit below the modifier bits of an int.
    static juce::int64 makeKey (int context, int keyCode, bool shift, bool command, bool alt);

private:
    ShortcueKeyManager();
    void add (int context, int keyCode, bool shift, bool command, bool alt, int action);

    std::map<juce::int64, KeyAction> entries;

    JUCE_DECLARE_NON_COPYABLE (ShortcueKeyManager)
};
