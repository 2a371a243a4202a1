// The settings dialog: its tabs in both deliverables, the General values shown
// and stored, and the MIDI input list driving the standalone's device manager
// (on the scripted device backend).

#include "MainWindowTestSupport.h"

#include "common/FakeMidiDevices.h"
#include "mainwindow/SettingView.h"
#include "model/Tempello.h"
#include "standalone/DeviceManager.h"
#include "widgets/Palette.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace mainwindowtest;
using SettingRect = juce::Rectangle<int>;

namespace
{
    // Three MIDI inputs behind the real device manager, the second one open.
    struct SettingDevices
    {
        // Plugs three inputs on the scripted backend as "Device id-a", "Device id-b" and "Device
        // id-c", then polls the manager once so that it lists them. The constructor opens none of
        // them; each test calls openDevice for the rows it needs.
        SettingDevices()
        {
            // The plug order sets the row order the tests rely on: id-a is row 0, id-b row 1 and
            // id-c row 2.
            for (auto* id : { "id-a", "id-b", "id-c" })
                backend.plug (true, juce::String ("Device ") + id, id);

            // The manager sees plugged or unplugged devices only when it polls, so every later
            // plug or unplug in these tests is followed by another timerCallback.
            manager.timerCallback();
        }

        // The backend and the callback are declared before the manager, so they are built before
        // it and destroyed after it. The manager keeps the callback's address and works through
        // the backend.
        testsupport::FakeMidiBackend backend;
        struct NullCallback : juce::MidiInputCallback
        {
            // Incoming messages are dropped, because these tests look only at which devices are
            // open and enabled.
            void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
        } callback;
        DeviceManager manager { &callback, backend };
    };

    // The names come back in tab order, and the tests join them with "|" to compare the whole set
    // at once.
    juce::StringArray settingTabNames (SettingView& view)
    {
        return view.tabs.getTabNames();
    }

    GeneralSetting& generalTab (SettingView& view)
    {
        // The cast result is dereferenced without a check, so the first tab of any view passed in
        // must be a GeneralSetting.
        return *dynamic_cast<GeneralSetting*> (view.tabs.getTabContentComponent (0));
    }

    using Rows = std::vector<int>;

    // The rows come back in the order getSelectedRow reports them. This reads what the list box
    // itself shows as selected.
    Rows selectedRows (const juce::ListBox& list)
    {
        Rows rows;
        for (int i = 0; i < list.getNumSelectedRows(); ++i)
            rows.push_back (list.getSelectedRow (i));
        return rows;
    }

    // A SparseSet's operator[] indexes single values across its ranges, so a set holding the range
    // 0..1 yields 0 then 1.
    Rows rowsOf (const juce::SparseSet<int>& set)
    {
        Rows rows;
        for (int i = 0; i < set.size(); ++i)
            rows.push_back (set[i]);
        return rows;
    }

    // Clicks the row as the user would: on the row's own component.
    void clickRow (juce::ListBox& list, int row)
    {
        // The row's bounds are taken relative to the list, and the centre is used so the hit lands
        // well inside that row's component.
        const auto centre = list.getRowPosition (row, true).getCentre();
        auto* rowComponent = list.getComponentAt (centre);
        // This fails when the row is scrolled out of view or the list has no size, because then no
        // row component is under the point.
        ASSERT_NE (rowComponent, nullptr) << "row " << row << " is not shown";
        // This guards against the point landing on a neighbouring row's component.
        ASSERT_EQ (list.getRowNumberOfComponent (rowComponent), row);
        // The click is delivered to the row component itself, so the point is converted to that
        // component's own coordinates.
        const auto local = rowComponent->getLocalPoint (&list, centre).toFloat();
        guitest::click (*rowComponent, local.x, local.y);
    }

    juce::DialogWindow* settingDialog()
    {
        // The modal is looked up by its "Setting" title; once the dialog has closed this returns
        // null.
        return guitest::findModal<juce::DialogWindow> ("Setting");
    }
}

TEST (SettingView, TheSettingButtonOpensGeneralInThePlugInAndGeneralAndMidiInputInTheStandalone)
{
    GUI_TEST_REQUIRES_DISPLAY();
    SettingDevices devices;

    // Runs the same checks first as the plug-in, then as the standalone.
    for (bool plugin : { true, false })
    {
        SCOPED_TRACE (plugin ? "plug-in" : "standalone");
        TempelloDocument doc (plugin);
        // The plug-in gets no device manager; the standalone shares the three scripted inputs.
        doc.deviceManager = plugin ? nullptr : &devices.manager;

        {
            auto root = makeRoot (doc);
            root->commonBar->configButton->triggerClick();
            // Pumping lets any queued work from the click run before the test looks for the
            // dialog.
            guitest::pumpMessages();

            auto* dialog = settingDialog();
            ASSERT_NE (dialog, nullptr);
            auto* view = dynamic_cast<SettingView*> (dialog->getContentComponent());
            ASSERT_NE (view, nullptr);

            // Only a document that has a device manager offers the MIDI Input tab.
            EXPECT_EQ (settingTabNames (*view).joinIntoString ("|"), plugin ? "General" : "General|MIDI Input");
            EXPECT_EQ (view->getWidth(), 400);
            EXPECT_EQ (view->getHeight(), 300);
            EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (gCommonBG));

            for (int tab = 0; tab < view->tabs.getNumTabs(); ++tab)
                EXPECT_EQ (view->tabs.getTabBackgroundColour (tab), juce::Colour (gCommonBG));

            if (! plugin)
            {
                auto* midi = dynamic_cast<MidiSettingView*> (view->tabs.getTabContentComponent (1));
                ASSERT_NE (midi, nullptr);
                // The three rows match the three devices plugged by SettingDevices.
                EXPECT_EQ (midi->inputList.getModel()->getNumRows(), 3);
            }

            // Escape closes it and nothing of it stays.
            juce::Component::SafePointer<SettingView> watch (view);
            // Escape is sent straight to the dialog's Component::keyPressed, as the key handler
            // would deliver it.
            static_cast<juce::Component&> (*dialog).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            guitest::pumpMessages();
            EXPECT_EQ (settingDialog(), nullptr);
            // The SafePointer clears itself when the view is deleted, so a null pointer here shows
            // the content went with the dialog.
            EXPECT_EQ (watch.getComponent(), nullptr);
            // The MIDI tab registers one listener on the manager, so it must remove that listener
            // on destruction. Otherwise the manager would go on calling a deleted view.
            EXPECT_TRUE (devices.manager.inputDeviceUpdateListeners.empty());
        }

        doc.deviceManager = nullptr;
    }

    // A standalone document whose device manager is not attached yet has no inputs to offer.
    TempelloDocument early (false);
    // A standalone document whose device manager is still null gets the General tab only.
    SettingView earlyView (early);
    EXPECT_EQ (settingTabNames (earlyView).joinIntoString ("|"), "General");
}

TEST (SettingView, GeneralTabShowsTheDocumentValuesWithoutWritingThemBack)
{
    // The shown velocity is the stored fraction times 127, rounded. For example, 0.7 × 127 = 88.9
    // shows 89, and 0.5 × 127 = 63.5 shows 64. A value of 2.0 would give 254, which is out of
    // range, so the editor keeps its first value, 90.
    const struct { float velocity; int shown; } cases[] = {
        { 90.0f / 127.0f, 90 }, { 0.7f, 89 }, { 0.5f, 64 }, { 1.0f, 127 }, { 0.0f, 0 },
        // Values the editor cannot take leave its first value.
        { 2.0f, 90 }, { -1.0f, 90 }, { std::numeric_limits<float>::quiet_NaN(), 90 },
        { std::numeric_limits<float>::infinity(), 90 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        TempelloDocument doc (true);
        doc.defaultVelocity = c.velocity;
        doc.centreNoteNo = 48;
        doc.autoCentreNote = false;

        SettingView view (doc);
        auto& general = generalTab (view);

        EXPECT_EQ (general.centreNoteLabel.getName(), "Default Centre Note");
        EXPECT_EQ (general.centreNoteLabel.getText(), "Default centre note : ");
        EXPECT_EQ (general.velocityLabel.getName(), "Default Velocity");
        EXPECT_EQ (general.velocityLabel.getText(), "Default velocity : ");

        EXPECT_EQ (general.velocityEditor.editor->value, c.shown);
        EXPECT_EQ (general.velocityEditor.editor->getText(), juce::String (c.shown));
        EXPECT_EQ (general.centreNoteEditor.editor->value, 48);
        EXPECT_EQ (general.centreNoteEditor.editor->getText(), getNoteString (48, nullptr));
        EXPECT_FALSE (general.autoSwitch.getToggleState());

        // NaN never equals itself, so for that case the check that the document was left unwritten
        // goes through std::isnan.
        EXPECT_TRUE (doc.defaultVelocity == c.velocity || std::isnan (c.velocity));
        EXPECT_EQ (doc.centreNoteNo, 48);
        EXPECT_FALSE (doc.autoCentreNote);
    }

    TempelloDocument outside (true);
    outside.centreNoteNo = 200;
    SettingView view (outside);
    // The centre note 200 is outside the note range, so the editor shows 60 while the document
    // keeps 200.
    EXPECT_EQ (generalTab (view).centreNoteEditor.editor->value, 60);
    EXPECT_EQ (outside.centreNoteNo, 200);
}

TEST (SettingView, GeneralTabEditsReachTheDocumentAtOnce)
{
    TempelloDocument doc (true);
    doc.centreNoteNo = 36;   // the settings file may carry another test's value
    auto view = std::make_unique<SettingView> (doc);
    auto& general = generalTab (*view);

    auto& velocity = *general.velocityEditor.editor;
    velocity.setText ("100", false);
    velocity.commitText();
    // The text 100 is stored as 100/127, computed in double and then narrowed to float.
    EXPECT_EQ (doc.defaultVelocity, (float) (100.0 / 127.0));

    velocity.setText ("127", false);
    velocity.commitText();
    EXPECT_EQ (doc.defaultVelocity, 1.0f);

    velocity.setText ("0", false);
    velocity.commitText();
    EXPECT_EQ (doc.defaultVelocity, 0.0f);

    velocity.setText ("200", false);
    velocity.commitText();
    // The text 200 maps outside 0..127, so the stored value stays at the previous 0.
    EXPECT_EQ (doc.defaultVelocity, 0.0f) << "outside 0..127 nothing is written";

    general.velocityEditor.upDownButtons.onUp();
    // The up button steps from the editor's value 0, not from the rejected text 200, so the stored
    // value becomes 1/127.
    EXPECT_EQ (doc.defaultVelocity, (float) (1.0 / 127.0));

    general.centreNoteEditor.upDownButtons.onUp();
    // The up button steps the centre note from 36 to 37.
    EXPECT_EQ (doc.centreNoteNo, 37);
    auto& centre = *general.centreNoteEditor.editor;
    centre.setText ("C3", false);
    centre.commitText();
    // Note names are parsed in the same convention as getNoteString, where "C3" is note 60.
    EXPECT_EQ (doc.centreNoteNo, 60);

    // sendNotificationSync writes to the document before this call returns, so the next line can
    // check it at once.
    general.autoSwitch.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (doc.autoCentreNote);

    // Closing the dialog keeps what was entered; nothing is marked modified.
    view.reset();
    EXPECT_EQ (doc.centreNoteNo, 60);
    EXPECT_EQ (doc.defaultVelocity, (float) (1.0 / 127.0));
    // Settings edits reach the document without setting its modified flag.
    EXPECT_FALSE (doc.modified);
}

TEST (SettingView, TabsLayTheirControlsOutInsideTheirMargins)
{
    TempelloDocument doc (true);
    GeneralSetting general (doc);

    // With a 2 pixel margin, each row is 20 high with a 2 pixel gap, so the second row starts at y
    // 24. The label is 120 wide and the editor 60 wide. The switch sits at x 188, which is the
    // editor's right edge at 182 plus 6.
    general.setSize (396, 270);
    EXPECT_EQ (general.centreNoteLabel.getBounds(), SettingRect (2, 2, 120, 20));
    EXPECT_EQ (general.centreNoteEditor.getBounds(), SettingRect (122, 2, 60, 20));
    EXPECT_EQ (general.velocityLabel.getBounds(), SettingRect (2, 24, 120, 20));
    EXPECT_EQ (general.velocityEditor.getBounds(), SettingRect (122, 24, 60, 20));
    EXPECT_EQ (general.autoSwitch.getBounds(), SettingRect (188, 2, 60, 20));

    // Too small: every size is what is left, never less than nothing.
    general.setSize (100, 30);
    EXPECT_EQ (general.centreNoteLabel.getBounds(), SettingRect (2, 2, 96, 20));
    EXPECT_EQ (general.centreNoteEditor.getBounds(), SettingRect (98, 2, 0, 20));
    EXPECT_EQ (general.velocityLabel.getBounds(), SettingRect (2, 24, 96, 4));
    EXPECT_EQ (general.velocityEditor.getBounds().getHeight(), 4);

    // At 2 by 3 the inner area is negative, so every size is clamped to 0 at the margin corner (2,
    // 2).
    general.setSize (2, 3);
    EXPECT_EQ (general.centreNoteLabel.getBounds(), SettingRect (2, 2, 0, 0));
    EXPECT_EQ (general.velocityLabel.getBounds(), SettingRect (2, 2, 0, 0));

    SettingDevices devices;
    // The MIDI tab starts at 400 by 300 with a 5 pixel margin. The label takes the top 24 pixels
    // and the button the bottom 24, ending at 300 − 5 = 295. The list gets the 242 pixels between
    // y 29 and y 271.
    MidiSettingView midi (devices.manager);
    EXPECT_EQ (midi.getWidth(), 400);
    EXPECT_EQ (midi.getHeight(), 300);
    EXPECT_EQ (midi.inputLabel.getBounds(), SettingRect (5, 5, 390, 24));
    EXPECT_EQ (midi.inputList.getBounds(), SettingRect (5, 29, 390, 242));
    EXPECT_EQ (midi.bluetoothButton.getBounds(), SettingRect (5, 271, 390, 24));

    // At 200 by 40 the inner height is 30: the label takes 24 and the button takes the remaining
    // 6. The list is left with a height of 0.
    midi.setSize (200, 40);
    EXPECT_EQ (midi.inputLabel.getBounds(), SettingRect (5, 5, 190, 24));
    EXPECT_EQ (midi.bluetoothButton.getBounds(), SettingRect (5, 29, 190, 6));
    EXPECT_EQ (midi.inputList.getBounds(), SettingRect (5, 29, 190, 0));
}

TEST (SettingView, MidiInputListShowsTheOpenInputsAndClicksOpenCloseAndForgetThem)
{
    SettingDevices devices;
    auto& manager = devices.manager;
    auto& backend = devices.backend;
    // This opens id-b, which is row 1.
    manager.openDevice (true, 1);
    const auto opensBefore = backend.opens;

    {
        MidiSettingView view (manager);
        auto& list = view.inputList;

        EXPECT_EQ (view.inputLabel.getName(), "Midi Input Label");
        EXPECT_EQ (view.inputLabel.getText(), "Select MIDI Input Device to enable:");
        EXPECT_EQ (view.inputLabel.getFont().getHeight(), 15.0f);
        EXPECT_FALSE (view.inputLabel.isEditable());
        EXPECT_EQ (view.bluetoothButton.getButtonText(), "MIDI Bluetooth devices...");
        EXPECT_EQ (list.getName(), "Midi Input Selector");
        EXPECT_EQ (list.getOutlineThickness(), 1);
        // Each open MIDI tab adds exactly one update listener to the manager.
        EXPECT_EQ (manager.inputDeviceUpdateListeners.size(), 1u);

        EXPECT_EQ (selectedRows (list), Rows { 1 });
        EXPECT_EQ (rowsOf (list.getKnownSelection()), Rows { 1 });
        // Building the view reads the open state from the manager without reopening any device.
        EXPECT_EQ (backend.opens, opensBefore) << "showing the state opens nothing";

        // A click on a row toggles it: the input opens and is enabled...
        clickRow (list, 0);
        EXPECT_EQ (selectedRows (list), (Rows { 0, 1 }));
        EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a", "id-b" }));
        EXPECT_EQ (backend.countOpen (true, "id-a"), 1);

        // ...and a click on a selected row closes it and forgets it.
        clickRow (list, 1);
        EXPECT_EQ (selectedRows (list), Rows { 0 });
        EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a" }));
        EXPECT_EQ (backend.countOpen (true, "id-b"), 0);
        // The manager keeps the entry for id-b but drops its open device.
        EXPECT_EQ (manager.midiInputs[1]->inDevice, nullptr);
        EXPECT_EQ (backend.countOpen (true, "id-a"), 1) << "the other input stays open";

        // Clicked again it opens again.
        clickRow (list, 1);
        EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a", "id-b" }));
        EXPECT_EQ (backend.countOpen (true, "id-b"), 1);
        EXPECT_EQ (rowsOf (list.getKnownSelection()), (Rows { 0, 1 }));
    }

    // Destroying the view removes its listener, but the enabled set stays as the clicks left it.
    EXPECT_TRUE (manager.inputDeviceUpdateListeners.empty());
    EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a", "id-b" })) << "closing the dialog changes nothing";
}

TEST (SettingView, AnInputThatFailsToOpenStaysSelectedUntilTheDeviceListIsRebuilt)
{
    SettingDevices devices;
    auto& manager = devices.manager;
    auto& backend = devices.backend;
    // This opens id-a, which is row 0.
    manager.openDevice (true, 0);

    MidiSettingView view (manager);
    auto& list = view.inputList;
    // From here on the backend refuses to open id-c.
    backend.failingIdentifiers.add ("id-c");

    // flipRowSelection toggles the row as a click would. The row shows as selected even though the
    // open failed, and id-c is not added to the enabled set.
    list.flipRowSelection (2);
    EXPECT_EQ (selectedRows (list), (Rows { 0, 2 }));
    EXPECT_EQ (rowsOf (list.getKnownSelection()), (Rows { 0, 2 }));
    EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a" }));
    EXPECT_EQ (manager.midiInputs[2]->inDevice, nullptr);

    // Deselecting it has nothing to close and leaves every other entry alone.
    const auto closesBefore = backend.closes;
    list.flipRowSelection (2);
    // Since id-c never opened, deselecting it makes no close call on the backend.
    EXPECT_EQ (backend.closes, closesBefore);
    EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a" }));
    EXPECT_EQ (backend.countOpen (true, "id-a"), 1);

    // Selected again, it shows selected until the device manager rebuilds its
    // list, which shows the inputs that are really open.
    list.flipRowSelection (2);
    EXPECT_TRUE (list.isRowSelected (2));
    backend.plug (true, "Device id-d", "id-d");
    // Plugging id-d and polling makes the manager rebuild its list. The view then shows 4 rows,
    // with only the really open id-a selected.
    manager.timerCallback();

    EXPECT_EQ (list.getModel()->getNumRows(), 4);
    EXPECT_EQ (selectedRows (list), Rows { 0 });
    EXPECT_EQ (rowsOf (list.getKnownSelection()), Rows { 0 });
}

TEST (SettingView, RowsFollowUnplugAndReplugAtTheNextPoll)
{
    SettingDevices devices;
    auto& manager = devices.manager;
    auto& backend = devices.backend;
    // These open id-b and id-c, which are rows 1 and 2.
    manager.openDevice (true, 1);
    manager.openDevice (true, 2);

    MidiSettingView view (manager);
    auto& list = view.inputList;
    EXPECT_EQ (selectedRows (list), (Rows { 1, 2 }));

    // Unplugged while the dialog is open: its row goes at the next poll, the
    // other rows keep their state, and the input stays enabled for its return.
    backend.unplug (true, "id-b");
    // Until the manager polls, the view still shows the unplugged device.
    EXPECT_EQ (list.getModel()->getNumRows(), 3) << "nothing changes before the poll";
    manager.timerCallback();

    EXPECT_EQ (list.getModel()->getNumRows(), 2);
    EXPECT_EQ (selectedRows (list), Rows { 1 });
    // After id-b leaves, id-c moves up from row 2 to row 1 and stays open.
    EXPECT_EQ (manager.midiInputs[1]->deviceInfo.identifier, "id-c");
    EXPECT_EQ (backend.countOpen (true, "id-c"), 1);
    EXPECT_EQ (backend.countOpen (true, "id-a"), 0);
    // The unplugged id-b stays in the enabled set, so it is opened again when it returns.
    EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-b", "id-c" }));

    // Plugged in again, it opens again and shows selected.
    backend.plug (true, "Device id-b", "id-b", 1);
    manager.timerCallback();

    EXPECT_EQ (list.getModel()->getNumRows(), 3);
    // After the poll id-b is back at row 1 and open, and both enabled rows show as selected.
    EXPECT_EQ (selectedRows (list), (Rows { 1, 2 }));
    EXPECT_EQ (backend.countOpen (true, "id-b"), 1);
    EXPECT_EQ (backend.countOpen (true, "id-c"), 1);
}

TEST (SettingView, ListRowsShowTheInputNameAndASelectedRowHalfWayToTheBackground)
{
    SettingDevices devices;
    devices.manager.openDevice (true, 1);

    MidiSettingView view (devices.manager);
    auto& list = view.inputList;
    // The list is drawn with only row 1 (id-b) open.
    const auto image = guitest::render (list);

    const auto text = list.findColour (juce::ListBox::textColourId, true);
    const auto background = list.findColour (juce::ListBox::backgroundColourId, true);
    const int rowHeight = list.getRowHeight();

    // Right of any text: the selected row is filled with the mix, the others not.
    const int x = list.getWidth() - 10;
    // The point is taken 10 pixels from the list's right edge, clear of any name. It is the middle
    // of row 1, which must be filled with a half-way mix of the text and background colours.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (x, rowHeight + rowHeight / 2),
                                      text.interpolatedWith (background, 0.5f), 3));
    // Row 0 is not selected, so the same point in its middle must not show the mix.
    EXPECT_FALSE (guitest::colourNear (image.getPixelAt (x, rowHeight / 2), text.interpolatedWith (background, 0.5f), 3));

    // Each row's name is drawn from x 5.
    for (int row = 0; row < 3; ++row)
    {
        const auto rowArea = SettingRect (0, row * rowHeight, 120, rowHeight);
        EXPECT_GT (guitest::countPixels (image, rowArea.withTrimmedLeft (5), text, 40), 10) << "row " << row;
        // Columns 1 to 3 of each row, with 2 pixels trimmed from the top and bottom, must hold no
        // text-coloured pixel. The name therefore starts at x 5 or later.
        EXPECT_EQ (guitest::countPixels (image, rowArea.withWidth (4).withTrimmedLeft (1).reduced (0, 2), text, 40), 0)
            << "row " << row;
    }
}

//==============================================================================
TEST (Pictures, SettingDialogBothTabs)
{
    SettingDevices devices;
    // A name too long for its row is added, to show how the list draws it.
    devices.backend.plug (true, "USB Keyboard with a rather long name that does not fit the row", "id-long");
    // A poll is needed for the manager to list the new device before any row can be opened.
    devices.manager.timerCallback();
    devices.manager.openDevice (true, 0);
    devices.manager.openDevice (true, 2);

    TempelloDocument doc (false);
    doc.deviceManager = &devices.manager;
    doc.defaultVelocity = 0.7f;
    doc.centreNoteNo = 48;

    {
        SettingView view (doc);
        ASSERT_EQ (view.tabs.getNumTabs(), 2);

        for (int tab = 0; tab < 2; ++tab)
        {
            // The tab is switched without notification, so only the shown page changes.
            view.tabs.setCurrentTabIndex (tab, false);
            const auto image = guitest::render (view, tab == 0 ? "setting_general" : "setting_midi_input",
                                                juce::Colour (gCommonBG));

            // Below the tab bar the tab's own background, with its controls drawn on it.
            auto* content = view.tabs.getTabContentComponent (tab);
            // The content's bounds inside the tab component are shifted by the tab component's own
            // position, which puts them in the view's coordinates used by the image.
            const auto area = content->getBoundsInParent() + view.tabs.getPosition();
            EXPECT_GT (area.getHeight(), 200);
            // The point 2 pixels inside the content's left edge must show the tab's own background
            // colour.
            EXPECT_TRUE (guitest::colourNear (image.getPixelAt (area.getX() + 2, area.getCentreY()),
                                              juce::Colour (gCommonBG), 2))
                << "tab " << tab;

            for (auto* child : content->getChildren())
            {
                // Hidden children and those under 8 pixels on a side are skipped, since they are
                // too small to hold more than 10 drawn pixels.
                if (! child->isVisible() || child->getWidth() < 8 || child->getHeight() < 8)
                    continue;

                int drawn = 0;
                const auto childArea = child->getBoundsInParent() + area.getPosition();
                for (int y = childArea.getY(); y < childArea.getBottom(); ++y)
                    for (int x = childArea.getX(); x < childArea.getRight(); ++x)
                        drawn += image.getPixelAt (x, y).getBrightness() > 0.35f ? 1 : 0;

                EXPECT_GT (drawn, 10) << "nothing drawn for " << child->getName() << " in tab " << tab;
            }
        }
    }

    doc.deviceManager = nullptr;
}
