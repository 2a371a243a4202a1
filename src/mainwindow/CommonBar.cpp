/*
 * A bar of controls: bypass, undo/redo, configuration, spot help, a UI-scale menu, the product
 * name, and an update button that appears once enableUpdateNotifier gives it text. Clicks go to
 * the Listener; bypass and the scale percentage are read from and written to the CommonBarModel.
 * resized lays the controls out from both ends of one shrinking strip, each width multiplied by
 * the scale and clamped to the space left. paint draws the logo into the span reserved for it.
 */
#include "mainwindow/CommonBar.h"

#include "mainwindow/BrowserLauncher.h"
#include "mainwindow/UpdateFeed.h"

#include "resources/IconPathData.h"
#include "resources/KelmBinaryData.h"

namespace
{
    constexpr juce::uint32 commonBarClear = 0x00000000;
    constexpr juce::uint32 commonBarWhite = 0xFFFFFFFF;

    std::unique_ptr<SVGButton> makeIconButton (const char* name, const unsigned char* data, int size,
                                               const char* tooltip)
    {
        auto button = std::make_unique<SVGButton> (name, data, size, juce::Colour (commonBarClear), juce::Colour (commonBarClear),
                                                   juce::Colour (commonBarWhite));
        button->setTooltip (tooltip);
        return button;
    }

    constexpr int scaleChoices[] = { 100, 125, 150, 175, 200 };
}

//==============================================================================
juce::Font CommonBar::UpdateButtonLaF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 80% of the button height, capped at 16: a 15-pixel button gets a 12-point font and a
    // 30-pixel one gets 16.
    return juce::Font (juce::jmin (0.8f * (float) buttonHeight, 16.0f));
}

//==============================================================================
CommonBar::CommonBar (CommonBarModel& m, Listener& l, const juce::String& name,
                      const juce::String& version, CommonBarElement elementsToShow)
    : configButton (makeIconButton ("Config", configSVGData, (int) sizeof (configSVGData), "Configuration")),
      undoButton (makeIconButton ("Undo", undoIconSVGData, (int) sizeof (undoIconSVGData), "Undo")),
      redoButton (makeIconButton ("Redo", redoIconSVGData, (int) sizeof (redoIconSVGData), "Redo")),
      model (m),
      listener (l),
      productName (name),
      versionText (version),
      bypassButton (makeIconButton ("BypassTotal", powerButtonSVGData, (int) sizeof (powerButtonSVGData), "Bypass")),
      spotHelpButton (makeIconButton ("SpotHelp", cursorWithHelpIconSVGData, (int) sizeof (cursorWithHelpIconSVGData),
                                      "Spot help")),
      elements (elementsToShow),
      logo (juce::ImageFileFormat::loadFrom (KelmBinaryData::logohorizontal_png, (size_t) KelmBinaryData::logohorizontal_pngSize))
{
    configButton->onClick = [this] { listener.onConfigButton (*configButton); };
    undoButton->onClick = [this] { listener.onUndoButton (*undoButton); };
    redoButton->onClick = [this] { listener.onRedoButton (*redoButton); };

    // The state-change callback also fires on hover; it then writes the value
    // the model already holds.
    bypassButton->setClickingTogglesState (true);
    // The toggle is lit when the model is not bypassed, so the state is inverted both here and in
    // the callback.
    bypassButton->setToggleState (! model.getBypassed(), juce::dontSendNotification);
    bypassButton->onStateChange = [this] { model.setBypassed (! bypassButton->getToggleState()); };

    spotHelpButton->setClickingTogglesState (true);
    spotHelpButton->setToggleState (false, juce::dontSendNotification);
    spotHelpButton->onStateChange = [this] { listener.onSpotHelpButton (spotHelpButton->getToggleState()); };

    nameLabel.setText (productName + " v" + versionText, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredRight);

    scaleButton.setColour (juce::TextButton::buttonColourId, juce::Colour (commonBarClear));
    scaleButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (commonBarClear));
    scaleButton.setColour (juce::TextButton::textColourOnId, juce::Colour (commonBarWhite));
    scaleButton.setButtonText (juce::String (model.getScalePercent()) + "%");
    scaleButton.onClick = [this] { showScaleMenu(); };

    // The destructor removes this look again, so the button never refers to updateButtonLaF after
    // the bar is gone.
    updateButton.setLookAndFeel (&updateButtonLaF);
    updateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFFF0000));
    // The version-4 look reads button outlines through the combo-box outline id.
    updateButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (commonBarClear));

    // Buttons left out of `elements` are added too, but resized never sets their bounds, so they
    // keep their initial empty size.
    addAndMakeVisible (*configButton);
    addAndMakeVisible (*undoButton);
    addAndMakeVisible (*redoButton);
    addAndMakeVisible (*bypassButton);
    addAndMakeVisible (*spotHelpButton);
    addAndMakeVisible (scaleButton);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (updateButton);
}

CommonBar::~CommonBar()
{
    updateButton.setLookAndFeel (nullptr);
}

//==============================================================================
void CommonBar::enableUpdateNotifier (const juce::String& text, const juce::String& url)
{
    if (updateButton.getButtonText() != text)
    {
        updateButton.setButtonText (text);
        updateButton.repaint();
    }

    // The address is copied into the handler and checked again on each click before anything is
    // launched.
    updateButton.onClick = [url]
    {
        if (mayOpenInBrowser (url))
            BrowserLauncher::openInBrowser (url);
    };

    resized();
}

bool CommonBar::mayOpenInBrowser (const juce::String& url)
{
    return updatefeed::isSafeDownloadAddress (url);
}

void CommonBar::showScaleMenu()
{
    juce::PopupMenu menu;

    for (int i = 0; i < (int) std::size (scaleChoices); ++i)
        menu.addItem (i + 1, juce::String (scaleChoices[i]) + "%");

    // The menu answers later, and by then the bar may have been deleted; the callback checks this
    // pointer first.
    juce::Component::SafePointer<CommonBar> safeThis (this);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&scaleButton), [safeThis] (int chosen)
    {
        // A dismissed menu reports 0, which is why the item IDs are the index plus one and the
        // range is checked.
        if (safeThis == nullptr || chosen < 1 || chosen > (int) std::size (scaleChoices))
            return;

        safeThis->model.setScalePercent (scaleChoices[chosen - 1]);
        // Reads the percentage back from the model, so the button shows what the model kept.
        safeThis->scaleButton.setButtonText (juce::String (safeThis->model.getScalePercent()) + "%");
    });
}

//==============================================================================
void CommonBar::resized()
{
    const int height = getHeight();
    // The scale as a factor: 150% gives 1.5, so each icon button is 1.5 times buttonWidth when
    // there is room.
    const float s = (float) model.getScalePercent() / 100.0f;
    const int b = buttonWidth;
    const int u = updateButtonWidth;

    // left is where the free strip begins and rest is its width. Left-anchored items move left
    // forward, and right-anchored ones sit at left + rest - w.
    int left = 0;
    int rest = getWidth();

    const auto has = [this] (CommonBarElement bit) { return (elements & bit) != 0; };

    if (has (Power))
    {
        const int w = juce::jmin (rest, (int) ((float) b * s));
        bypassButton->setBounds (0, 0, w, height);
        left = w;
        rest -= w;
    }

    // The logo's span; paint draws it.
    const int logoSpan = juce::jmin (rest, (int) (133.0f * s));
    left += logoSpan;
    rest -= logoSpan;

    if (has (Config))
    {
        const int w = juce::jmin (rest, (int) ((float) b * s));
        configButton->setBounds (left + rest - w, 0, w, height);
        rest -= w;
    }

    if (has (UndoRedo))
    {
        int w = juce::jmin (rest, (int) ((float) b * s));
        undoButton->setBounds (left, 0, w, height);
        left += w;
        rest -= w;

        w = juce::jmin (rest, (int) ((float) b * s));
        redoButton->setBounds (left, 0, w, height);
        left += w;
        rest -= w;
    }

    if (has (SpotHelp))
    {
        const int w = juce::jmin (rest, (int) ((float) b * s));
        spotHelpButton->setBounds (left + rest - w, 0, w, height);
        rest -= w;
    }

    if (has (UIScale))
    {
        const int w = juce::jmin (rest, (int) ((double) s * ((double) b * 2.2)));
        scaleButton.setBounds (left + rest - w, 0, w, height);
        rest -= w;
    }

    // Shown only with text and when more than the unscaled updateButtonWidth remains. Above 100%
    // the scaled width can still be cut down to rest.
    if (updateButton.getButtonText().isNotEmpty() && rest > u)
    {
        const int w = juce::jmin (rest, (int) ((float) u * s));
        // Inset 2 pixels at top and bottom; jmax keeps the sizes non-negative on a bar under 4
        // pixels high.
        updateButton.setBounds (left + rest - w, 2, juce::jmax (w, 0), juce::jmax (height - 4, 0));
        rest -= w;
    }
    else
    {
        updateButton.setBounds (0, 0, 0, 0);
    }

    // The name label fills the middle that is left, or gets empty bounds when under 51 pixels
    // remain.
    nameLabel.setBounds (rest >= 51 ? juce::Rectangle<int> (left, 0, rest, height) : juce::Rectangle<int>());
}

void CommonBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF000000));

    const float s = (float) model.getScalePercent() / 100.0f;
    const float x0 = (elements & Power) != 0 ? (float) buttonWidth : 0.0f;

    // A logo image that failed to load leaves only the black fill.
    if (! logo.isValid())
        return;

    const float margin = 3.0f * s;
    // k fits the logo's height to the bar less two margins and scales its width alike. A 30-pixel
    // bar at 100% leaves 24 pixels, so a 48-pixel-high logo is drawn at half size.
    const float k = ((float) getHeight() - 2.0f * margin) / (float) logo.getHeight();

    g.drawImage (logo, { x0 * s + margin, margin, (float) logo.getWidth() * k, (float) logo.getHeight() * k },
                 juce::RectanglePlacement::stretchToFit);
}
