/*
 * Builds the fixed shortcut table once and answers lookups against it. Each entry is stored under
 * a 64-bit key that makeKey builds from the context, the normalised key code and the three
 * modifier flags, so findAction is a single map lookup. getShortcutKeyString instead scans the
 * table for the first entry with the wanted context and action.
 */
#include "mainwindow/ShortcutKey.h"

namespace
{
    constexpr bool bare = false;   // the modifier is not held
    constexpr bool held = true;

    int normaliseKeyCode (int keyCode) noexcept
    {
        // Lower-case letters map to upper case ('a' becomes 'A'); every other code passes
        // unchanged.
        return (keyCode >= 'a' && keyCode <= 'z') ? keyCode - ('a' - 'A') : keyCode;
    }
}

ShortcueKeyManager::ShortcueKeyManager()
{
    //   context        key                          shift  command alt   action
    add (mainComponent, juce::KeyPress::spaceKey,    bare,  bare,   bare, playStop);
    // Letters are written in upper case, the form normaliseKeyCode produces, so a press and its
    // table entry compare equal.
    add (mainComponent, 'V',                         bare,  held,   bare, paste);
    add (mainComponent, 'Z',                         bare,  held,   bare, undo);
    // Redo differs from undo only by shift, which is why shift has to match exactly for undo to be
    // found.
    add (mainComponent, 'Z',                         held,  held,   bare, redo);

    // One key can mean different things in different contexts: here bare A toggles the detail
    // view, while command A selects all.
    add (trackPanel,    'A',                         bare,  bare,   bare, toggleDetailView);
    add (trackPanel,    'A',                         bare,  held,   bare, selectAll);

    add (pianoRoll,     'A',                         bare,  held,   bare, selectAll);
    add (pianoRoll,     'C',                         bare,  held,   bare, copy);
    add (pianoRoll,     'X',                         bare,  held,   bare, cut);
    add (pianoRoll,     'V',                         bare,  held,   bare, paste);
    add (pianoRoll,     'D',                         bare,  held,   bare, repeat);
    add (pianoRoll,     'M',                         bare,  held,   bare, muteSwitch);
    add (pianoRoll,     'G',                         bare,  held,   bare, combine);
    add (pianoRoll,     juce::KeyPress::deleteKey,   bare,  bare,   bare, deleteSelected);
    add (pianoRoll,     juce::KeyPress::backspaceKey, bare, bare,   bare, deleteSelected);

    add (songView,      'D',                         bare,  held,   bare, repeat);
    add (songView,      juce::KeyPress::deleteKey,   bare,  bare,   bare, deleteSelected);
    add (songView,      juce::KeyPress::backspaceKey, bare, bare,   bare, deleteSelected);
}

ShortcueKeyManager::~ShortcueKeyManager() = default;

ShortcueKeyManager& ShortcueKeyManager::getInstance()
{
    static ShortcueKeyManager instance;
    return instance;
}

juce::int64 ShortcueKeyManager::makeKey (int context, int keyCode, bool shift, bool command, bool alt)
{
    // The context sits above three flag bits: alt 4, command 2, shift 1. For example, pianoRoll
    // with command gives (2 << 3) | 2 = 18. Contexts up to songView (4 << 3 = 32) stay within the
    // nine low bits.
    const auto low = (juce::int64) ((context << 3) | (alt ? 4 : 0) | (command ? 2 : 0) | (shift ? 1 : 0));
    // The key code goes above bit 9, and the XOR inverts the low nine bits. For command-A in
    // pianoRoll, 'A' (65) << 9 = 33280 and 18 becomes 493, giving 33773.
    return (((juce::int64) normaliseKeyCode (keyCode) << 9) | low) ^ 0x1FF;
}

juce::int64 ShortcueKeyManager::makeKey (int context, const juce::KeyPress& press)
{
    const auto mods = press.getModifiers();
    return makeKey (context, press.getKeyCode(), mods.isShiftDown(), mods.isCommandDown(), mods.isAltDown());
}

void ShortcueKeyManager::add (int context, int keyCode, bool shift, bool command, bool alt, int action)
{
    const auto key = makeKey (context, keyCode, shift, command, alt);
    // Duplicates are caught only in debug builds; in a release build a later add replaces the
    // earlier entry.
    jassert (entries.count (key) == 0);
    entries[key] = { context, normaliseKeyCode (keyCode), shift, command, alt, action };
}

int ShortcueKeyManager::findAction (int context, const juce::KeyPress& press) const
{
    const auto found = entries.find (makeKey (context, press));
    return found != entries.end() ? found->second.action : noAction;
}

juce::String ShortcueKeyManager::getShortcutKeyString (int context, int action) const
{
    for (const auto& [key, entry] : entries)
    {
        if (entry.context != context || entry.action != action)
            continue;

        const auto flags = (entry.shift ? juce::ModifierKeys::shiftModifier : 0)
                         | (entry.alt ? juce::ModifierKeys::altModifier : 0)
                         | (entry.command ? juce::ModifierKeys::commandModifier : 0);

        // Rebuilt as a KeyPress so the framework formats the modifiers and the key; the character
        // argument is 0.
        return juce::KeyPress (entry.keyCode, juce::ModifierKeys (flags), 0).getTextDescriptionWithIcons();
    }

    return {};
}
