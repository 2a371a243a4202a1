#pragma once

#include <JuceHeader.h>
#include <map>

// The fixed table of the editor's keyboard shortcuts. A view that handles keys
// looks a key press up in its own context and performs the action it finds;
// views that list shortcuts in their menus ask for the text of the key bound to
// an action. Built once on first use and never changed; message thread only.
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

    // What findAction returns for a key without an entry.
    static constexpr int noAction = -1;

    struct KeyAction
    {
        int context = 0;
        int keyCode = 0;        // the framework's key code; letters upper case
        bool shift = false;
        bool command = false;   // the framework's command modifier (the control key on Linux)
        bool alt = false;
        int action = 0;
    };

    virtual ~ShortcueKeyManager();

    static ShortcueKeyManager& getInstance();

    // The action bound to the key press in that context, or noAction. Shift,
    // command and alt must match exactly; the control key takes no part apart
    // from being the command key where the framework says so. Letters count
    // alike in either case: the X server reports them in lower case.
    int findAction (int context, const juce::KeyPress& press) const;

    // The framework's description of the key bound to the action in that
    // context ("ctrl + Z" here), or an empty string. Of two keys bound to one
    // action the one with the smaller lookup key is described.
    juce::String getShortcutKeyString (int context, int action) const;

    // The lookup key of a key code with modifiers in a context: the key code
    // above nine bits of inverted context and modifier flags. 64 bits wide: the
    // Linux key codes of named keys (delete) do not fit above them in an int.
    static juce::int64 makeKey (int context, int keyCode, bool shift, bool command, bool alt);
    static juce::int64 makeKey (int context, const juce::KeyPress& press);

    // Every entry, in ascending order of lookup key.
    const std::map<juce::int64, KeyAction>& getEntries() const noexcept     { return entries; }

private:
    ShortcueKeyManager();
    void add (int context, int keyCode, bool shift, bool command, bool alt, int action);

    std::map<juce::int64, KeyAction> entries;

    JUCE_DECLARE_NON_COPYABLE (ShortcueKeyManager)
};
