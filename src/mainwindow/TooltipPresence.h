#pragma once

#include <JuceHeader.h>

#include <optional>

// The editor's tooltip window, kept only while the pointer is over the editor or
// another of the program's windows is shown. The framework's tooltip window
// looks at the pointer every 123 ms and keeps the desktop's own pointer poll
// running as long as it exists; with the pointer elsewhere and only the editor
// open, nothing could show a tip, and an idle program need not wake for it.
// Likewise once the pointer has rested restMs over the editor: a tip shown
// then goes with the window (as tips vanish after a few seconds elsewhere), and
// the next move of the pointer brings the window back.
// Message thread.
class TooltipPresence : private juce::MouseListener,
                        private juce::FocusChangeListener,
                        private juce::AsyncUpdater,
                        private juce::Timer
{
public:
    static constexpr int delayMs = 700;
    static constexpr int defaultRestMs = 5000;

    // Watches the editor and everything in it; the tooltip window is there from
    // the start.
    explicit TooltipPresence (juce::Component& editor, int restMs = defaultRestMs);
    ~TooltipPresence() override;

    bool hasTooltipWindow() const noexcept { return window.has_value(); }

    // What the pointer leaving the editor, or the keyboard focus moving (a window
    // of the program closing hands it back), leads to a moment later: the window
    // goes unless the pointer is over the editor again or another window of the
    // program is shown.
    void settle();

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;
    void handleAsyncUpdate() override;

    // The window, there for restMs from now.
    void ensureWindow();
    bool anotherWindowShown() const;

    juce::Component& editor;
    const int restMs;
    std::optional<juce::TooltipWindow> window;
};
