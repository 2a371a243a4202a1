#include "mainwindow/ColorPicker.h"

#include "model/Action.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "widgets/Palette.h"

ColorPicker::ColorPicker()
{
    selector.setCurrentColour (juce::Colours::white, juce::dontSendNotification);
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (selector);
    addAndMakeVisible (okButton);
}

ColorPicker::~ColorPicker()
{
    // The window shows this picker without owning it: it goes first, with the
    // editor root that holds the picker.
    delete window.getComponent();
    setLookAndFeel (nullptr);
}

void ColorPicker::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto buttonHeight = juce::jmin (h, 20);

    okButton.setBounds (0, h - buttonHeight, w, buttonHeight);
    selector.setBounds (0, 0, w, h - buttonHeight);
}

juce::Colour ColorPicker::getChosenColour() const
{
    return selector.getCurrentColour().withAlpha ((juce::uint8) 0xff);
}

void ColorPicker::show (TempelloDocument& document, juce::Point<int> screenPosition, juce::Colour colour)
{
    // The selector has no alpha control: it shows, and applies, the colour opaque.
    if (colour != selector.getCurrentColour())
        selector.setCurrentColour (colour.withAlpha ((juce::uint8) 0xff), juce::dontSendNotification);

    // One window at a time shows the picker.
    delete window.getComponent();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Select track color";
    options.content.setNonOwned (this);
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;

    // Placed before it is shown (launchAsync would show it centred on the screen
    // first): a window that moves once it is on the screen is drawn in both places.
    auto* dialog = options.create();
    dialog->setTopLeftPosition (screenPosition.x + (int) (-getWidth() * 0.5),
                                screenPosition.y + (int) (-getHeight() * 0.5));
    window = dialog;
    dialog->enterModalState (true, nullptr, true);

    okButton.onClick = [this, &document]
    {
        recolourSelectedTracks (document, getChosenColour());

        if (auto* shown = window.getComponent())
            shown->exitModalState (0);

        document.notifyListeners (DocInfoUpdateListener::PatternPropertiesChanged);
    };
}

void ColorPicker::recolourSelectedTracks (TempelloDocument& document, juce::Colour colour)
{
    auto group = std::make_unique<ActionGroup>();
    bool changed = false;

    // The tracks as the document holds them when "OK" is pressed: whatever was
    // removed or replaced while the dialog stood open is not touched.
    if (auto pattern = document.selectedPattern)
    {
        for (auto& track : pattern->tracks)
        {
            if (! track->selected)
                continue;

            auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
            action->registerPreAction (track.get());
            changed = changed || track->trackColour != colour;
            track->trackColour = colour;
            action->registerPostAction (track.get());
            group->add (action.release());
        }
    }

    document.actionManager.push (group.release());

    // A colour is saved with its track: quitting must not drop it without asking.
    if (changed)
        document.touch();
}
