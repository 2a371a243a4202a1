// The shortcut table, fed with key presses as the Linux framework delivers them:
// letters in lower case, the control key as the command modifier, and the
// extended key codes of named keys.

#include "common/GuiTestSupport.h"

#include "mainwindow/ShortcutKey.h"

#include <gtest/gtest.h>

namespace
{
    using SKM = ShortcueKeyManager;

    const auto none = juce::ModifierKeys();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const auto shiftCtrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    struct Binding
    {
        const char* name;
        int context;
        int keyCode;
        juce::ModifierKeys mods;
        int action;
    };

    // Every entry of the table, with the key code an X11 keyboard produces.
    const Binding bindings[] = {
        { "MainSpacePlays",             SKM::mainComponent, juce::KeyPress::spaceKey,     none,      SKM::playStop },
        { "MainCtrlVPastes",            SKM::mainComponent, 'v',                          ctrl,      SKM::paste },
        { "MainCtrlZUndoes",            SKM::mainComponent, 'z',                          ctrl,      SKM::undo },
        { "MainShiftCtrlZRedoes",       SKM::mainComponent, 'z',                          shiftCtrl, SKM::redo },
        { "TrackPanelATogglesLanes",    SKM::trackPanel,    'a',                          none,      SKM::toggleDetailView },
        { "TrackPanelCtrlASelectsAll",  SKM::trackPanel,    'a',                          ctrl,      SKM::selectAll },
        { "PianoRollCtrlASelectsAll",   SKM::pianoRoll,     'a',                          ctrl,      SKM::selectAll },
        { "PianoRollCtrlCCopies",       SKM::pianoRoll,     'c',                          ctrl,      SKM::copy },
        { "PianoRollCtrlXCuts",         SKM::pianoRoll,     'x',                          ctrl,      SKM::cut },
        { "PianoRollCtrlVPastes",       SKM::pianoRoll,     'v',                          ctrl,      SKM::paste },
        { "PianoRollCtrlDRepeats",      SKM::pianoRoll,     'd',                          ctrl,      SKM::repeat },
        { "PianoRollCtrlMSwitchesMute", SKM::pianoRoll,     'm',                          ctrl,      SKM::muteSwitch },
        { "PianoRollCtrlGCombines",     SKM::pianoRoll,     'g',                          ctrl,      SKM::combine },
        { "PianoRollDeleteDeletes",     SKM::pianoRoll,     juce::KeyPress::deleteKey,    none,      SKM::deleteSelected },
        { "PianoRollBackspaceDeletes",  SKM::pianoRoll,     juce::KeyPress::backspaceKey, none,      SKM::deleteSelected },
        { "SongCtrlDDuplicates",        SKM::songView,      'd',                          ctrl,      SKM::repeat },
        { "SongDeleteDeletes",          SKM::songView,      juce::KeyPress::deleteKey,    none,      SKM::deleteSelected },
        { "SongBackspaceDeletes",       SKM::songView,      juce::KeyPress::backspaceKey, none,      SKM::deleteSelected },
    };

    // What the table above binds to a key, or noAction.
    int boundAction (int context, int keyCode, juce::ModifierKeys mods)
    {
        for (const auto& b : bindings)
            if (b.context == context && b.keyCode == keyCode && b.mods == mods)
                return b.action;

        return SKM::noAction;
    }

    void PrintTo (const Binding& b, std::ostream* os)     { *os << b.name; }

    class ShortcutBinding : public ::testing::TestWithParam<Binding> {};
}

TEST_P (ShortcutBinding, TheKeyPressFindsItsActionInItsContextOnly)
{
    const auto& b = GetParam();
    const auto& table = SKM::getInstance();

    EXPECT_EQ (table.findAction (b.context, guitest::key (b.keyCode, b.mods)), b.action);

    // Other contexts bind some of the same keys, each to its own action.
    for (auto other : { SKM::mainComponent, SKM::trackPanel, SKM::pianoRoll, SKM::songView })
        EXPECT_EQ (table.findAction (other, guitest::key (b.keyCode, b.mods)), boundAction (other, b.keyCode, b.mods))
            << "context " << other;
}

TEST_P (ShortcutBinding, AnUpperCaseLetterFindsTheSameEntry)
{
    const auto& b = GetParam();
    const auto upper = (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) b.keyCode);

    EXPECT_EQ (SKM::getInstance().findAction (b.context, juce::KeyPress (upper, b.mods, 0)), b.action);
}

TEST_P (ShortcutBinding, AnExtraOrMissingModifierFindsOnlyWhatIsBoundToThatSet)
{
    const auto& b = GetParam();
    const auto& table = SKM::getInstance();

    for (auto flag : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::altModifier,
                       juce::ModifierKeys::commandModifier })
    {
        // Z (undo, redo) and A in a track panel are bound with two modifier sets.
        const auto toggled = juce::ModifierKeys (b.mods.getRawFlags() ^ flag);
        EXPECT_EQ (table.findAction (b.context, guitest::key (b.keyCode, toggled)),
                   boundAction (b.context, b.keyCode, toggled)) << "modifier flag " << flag;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ShortcutBinding, ::testing::ValuesIn (bindings),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ShortcutTable, HoldsEighteenEntriesUnderDistinctKeys)
{
    const auto& entries = SKM::getInstance().getEntries();
    EXPECT_EQ (entries.size(), std::size (bindings));

    for (const auto& [key, entry] : entries)
        EXPECT_EQ (key, SKM::makeKey (entry.context, entry.keyCode, entry.shift, entry.command, entry.alt));
}

TEST (ShortcutTable, LookupKeysOfPrintableKeysAreThoseOfTheLayout)
{
    // The key codes of letters and space are the same on every platform, so
    // their lookup keys are fixed numbers.
    EXPECT_EQ (SKM::makeKey (SKM::mainComponent, ' ', false, false, false), 0x41FF);
    EXPECT_EQ (SKM::makeKey (SKM::mainComponent, 'Z', true, true, false), 0xB5FC);
    EXPECT_EQ (SKM::makeKey (SKM::trackPanel, 'A', false, false, false), 0x83F7);
    EXPECT_EQ (SKM::makeKey (SKM::pianoRoll, 'M', false, true, false), 0x9BED);
    EXPECT_EQ (SKM::makeKey (SKM::songView, 'D', false, true, false), 0x89DD);
    EXPECT_EQ (SKM::makeKey (SKM::songView, 'd', false, true, false), 0x89DD);
}

TEST (ShortcutTable, TheDeleteKeysCodeKeepsItsDistanceFromOtherKeys)
{
    // The X11 delete key code lies above bit 22: shifted by nine it leaves an
    // int. Its key must neither wrap onto another key nor lose its high bits.
    const auto deleteKey = SKM::makeKey (SKM::pianoRoll, juce::KeyPress::deleteKey, false, false, false);

    EXPECT_EQ (deleteKey >> 9, (juce::int64) juce::KeyPress::deleteKey);
    EXPECT_NE (deleteKey, SKM::makeKey (SKM::songView, juce::KeyPress::deleteKey, false, false, false));
    EXPECT_EQ (SKM::getInstance().findAction (SKM::pianoRoll, guitest::key (juce::KeyPress::deleteKey)),
               SKM::deleteSelected);
}

TEST (ShortcutTable, KeysWithoutEntryFindNothing)
{
    const auto& table = SKM::getInstance();

    // 'A' alone in a piano roll goes on to the track panel around it.
    EXPECT_EQ (table.findAction (SKM::pianoRoll, guitest::key ('a')), SKM::noAction);
    EXPECT_EQ (table.findAction (SKM::trackPanel, guitest::key ('a')), SKM::toggleDetailView);

    // Ctrl+D repeats in a piano roll and in the song view, and is nothing to the main component.
    EXPECT_EQ (table.findAction (SKM::mainComponent, guitest::commandKey ('D')), SKM::noAction);

    // A context that does not exist, and keys of no entry.
    EXPECT_EQ (table.findAction (3, guitest::commandKey ('C')), SKM::noAction);
    EXPECT_EQ (table.findAction (SKM::mainComponent, guitest::key ('q')), SKM::noAction);
    EXPECT_EQ (table.findAction (SKM::songView, guitest::key (juce::KeyPress::escapeKey)), SKM::noAction);
}

TEST (ShortcutTable, TextsAreTheFrameworksDescriptions)
{
    const auto& table = SKM::getInstance();

    struct Case { int context, action; const char* text; };

    for (const auto& c : { Case { SKM::pianoRoll,     SKM::muteSwitch,       "ctrl + M" },
                           Case { SKM::pianoRoll,     SKM::repeat,           "ctrl + D" },
                           Case { SKM::pianoRoll,     SKM::combine,          "ctrl + G" },
                           Case { SKM::songView,      SKM::repeat,           "ctrl + D" },
                           Case { SKM::mainComponent, SKM::redo,             "ctrl + shift + Z" },
                           Case { SKM::mainComponent, SKM::playStop,         "spacebar" },
                           // Of the two keys bound to deleting, the smaller lookup key wins:
                           // backspace here as elsewhere.
                           Case { SKM::pianoRoll,     SKM::deleteSelected,   "backspace" },
                           Case { SKM::songView,      SKM::deleteSelected,   "backspace" },
                           // No entry.
                           Case { SKM::mainComponent, SKM::toggleDetailView, "" },
                           Case { 3,                  SKM::copy,             "" } })
    {
        EXPECT_EQ (table.getShortcutKeyString (c.context, c.action), juce::String (c.text))
            << "context " << c.context << ", action " << c.action;
    }
}
