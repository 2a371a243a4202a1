#pragma once

#include <JuceHeader.h>
#include <functional>

// Every alert and question the document puts to the user goes through here, so
// that tests (and any other headless caller) can answer without a person.
//
// Results follow the framework's message boxes: with two buttons the first gives
// 1 and the second 0; with three buttons they give 1, 2 and 0.
struct AlertRequest
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::String title;
    juce::String message;
    juce::StringArray buttons;   // empty: a single "OK"
    juce::Component* associatedComponent = nullptr;   // centred over it when given
};

class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;

    // Shows the alert without blocking and calls onResult once it is answered.
    virtual void show (const AlertRequest& request, std::function<void (int)> onResult) = 0;

    // The presenter in use: the installed one, or the one that shows real alert windows.
    static AlertPresenter& get();

    // Replaces the presenter (null restores the default) and returns the previous one.
    static AlertPresenter* install (AlertPresenter* presenter);
};

// Installs a presenter for the lifetime of a scope, restoring the previous one.
class ScopedAlertPresenter
{
public:
    explicit ScopedAlertPresenter (AlertPresenter& presenter) : previous (AlertPresenter::install (&presenter)) {}
    ~ScopedAlertPresenter() { AlertPresenter::install (previous); }

private:
    AlertPresenter* previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedAlertPresenter)
};

namespace alerts
{
    void showMessage (const juce::String& title, const juce::String& message,
                      std::function<void (int)> onResult = {});
    // "OK" gives 1, "Cancel" 0.
    void askOkCancel (const juce::String& title, const juce::String& message,
                      std::function<void (int)> onResult);
    // "Yes" gives 1, "No" 0.
    void askYesNo (const juce::String& title, const juce::String& message,
                   std::function<void (int)> onResult);
    // "Yes" gives 1, "No" 2, "Cancel" 0.
    void askYesNoCancel (const juce::String& title, const juce::String& message,
                         std::function<void (int)> onResult);
}
