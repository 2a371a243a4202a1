#pragma once

#include <JuceHeader.h>
#include <memory>

#include "model/DocumentInterfaces.h"
#include "widgets/SVGButton.h"

// The strip along the top edge of the editor, the same in both deliverables:
// power, the maker's logo, undo and redo, the program's name and version, the
// "Update available" button once the update check found a newer version, and
// the configuration button. It knows nothing of the document: it reads and
// writes through its model and reports its buttons to its listener.
class CommonBar : public juce::Component
{
public:
    using Listener = CommonBarListener;

    // Which optional elements are laid out (a bit set).
    enum CommonBarElement : int
    {
        Power    = 0x2,
        Config   = 0x8,
        UndoRedo = 0x10,
        SpotHelp = 0x20,
        UIScale  = 0x40
    };

    // Draws the update button's caption at most 16 px high.
    class UpdateButtonLaF : public juce::LookAndFeel_V4
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    CommonBar (CommonBarModel& model, Listener& listener, const juce::String& name,
               const juce::String& version, CommonBarElement elements);
    ~CommonBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the update button with `text`; a click opens `url` in the browser.
    void enableUpdateNotifier (const juce::String& text, const juce::String& url);

    // The update address comes from a downloaded feed: only plain web addresses
    // are opened, and never through a shell.
    static bool mayOpenInBrowser (const juce::String& url);

    std::unique_ptr<SVGButton> configButton, undoButton, redoButton;
    int buttonWidth = 22;
    int updateButtonWidth = 100;
    CommonBarModel& model;
    Listener& listener;
    juce::String productName, versionText;
    std::unique_ptr<SVGButton> bypassButton, spotHelpButton;
    CommonBarElement elements;
    juce::Label nameLabel;
    juce::TextButton updateButton;
    juce::TextButton scaleButton;
    UpdateButtonLaF updateButtonLaF;

    // The maker's logo, decoded once per bar rather than kept in the framework's
    // image cache: the cache's timer would outlive the message thread of a
    // plug-in that a host unloads.
    const juce::Image logo;

private:
    void showScaleMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommonBar)
};

constexpr CommonBar::CommonBarElement operator| (CommonBar::CommonBarElement a, CommonBar::CommonBarElement b) noexcept
{
    return static_cast<CommonBar::CommonBarElement> (static_cast<int> (a) | static_cast<int> (b));
}
