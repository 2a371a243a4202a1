#include "mainwindow/ShortcutKey.h"

ShortcueKeyManager::ShortcueKeyManager()
{
    add (mainComponent, juce::KeyPress::spaceKey, false, false, false, playStop);
    add (mainComponent, 'V', false, true, false, paste);
    add (mainComponent, 'Z', false, true, false, undo);
    add (mainComponent, 'Z', true, true, false, redo);
}

ShortcueKeyManager& ShortcueKeyManager::getInstance()
{
    static ShortcueKeyManager instance;
    return instance;
}

juce::int64 ShortcueKeyManager::makeKey (int context, int keyCode, bool shift, bool command, bool alt)
{
    if (keyCode >= 'a' && keyCode <= 'z')
        keyCode -= 'a' - 'A';

    const auto low = (juce::int64) ((context << 3) | (alt ? 4 : 0) | (command ? 2 : 0) | (shift ? 1 : 0));
    return (((juce::int64) keyCode << 9) | low) ^ 0x1FF;
}

void ShortcueKeyManager::add (int context, int keyCode, bool shift, bool command, bool alt, int action)
{
    entries[makeKey (context, keyCode, shift, command, alt)] = { context, keyCode, shift, command, alt, action };
}

int ShortcueKeyManager::findAction (int context, const juce::KeyPress& press) const
{
    const auto mods = press.getModifiers();
    const auto found = entries.find (makeKey (context, press.getKeyCode(), mods.isShiftDown(),
                                              mods.isCommandDown(), mods.isAltDown()));

    return found != entries.end() ? found->second.action : -1;
}
