/*
 * Supplies the default alert presenter, which shows a framework alert window without blocking, and
 * the process-wide slot that lets another presenter replace it. AlertPresenter::get reads that
 * slot atomically and falls back to the window presenter when it is null. install swaps the slot
 * and hands back the previous presenter, so a scope can put it back. The alerts helpers fill an
 * AlertRequest with fixed button labels and pass it to whichever presenter is current.
 */
#include "model/AlertSeam.h"

#include <atomic>

namespace
{
    class WindowAlertPresenter : public AlertPresenter
    {
    public:
        void show (const AlertRequest& request, std::function<void (int)> onResult) override
        {
            auto options = juce::MessageBoxOptions()
                               .withIconType (request.icon)
                               .withTitle (request.title)
                               .withMessage (request.message)
                               .withAssociatedComponent (request.associatedComponent);

            // A request with no buttons still gets one "OK" button, so the window can be answered
            // and closed.
            if (request.buttons.isEmpty())
                options = options.withButton ("OK");

            for (auto& text : request.buttons)
                options = options.withButton (text);

            // The callback is captured by copy into the completion lambda; an empty std::function
            // is skipped rather than called.
            juce::AlertWindow::showAsync (options, [onResult] (int result)
            {
                if (onResult)
                    onResult (result);
            });
        }
    };

    std::atomic<AlertPresenter*> installedPresenter { nullptr };
}

AlertPresenter& AlertPresenter::get()
{
    if (auto* presenter = installedPresenter.load())
        return *presenter;

    // Created on first use, only when no presenter is installed; it lives until the program ends.
    static WindowAlertPresenter windowPresenter;
    return windowPresenter;
}

AlertPresenter* AlertPresenter::install (AlertPresenter* presenter)
{
    return installedPresenter.exchange (presenter);
}

namespace alerts
{
    static void ask (const juce::String& title, const juce::String& message, juce::StringArray buttons,
                     std::function<void (int)> onResult)
    {
        AlertRequest request;
        request.title = title;
        request.message = message;
        request.buttons = std::move (buttons);
        AlertPresenter::get().show (request, std::move (onResult));
    }

    void showMessage (const juce::String& title, const juce::String& message, std::function<void (int)> onResult)
    {
        ask (title, message, { "OK" }, std::move (onResult));
    }

    void askOkCancel (const juce::String& title, const juce::String& message, std::function<void (int)> onResult)
    {
        ask (title, message, { "OK", "Cancel" }, std::move (onResult));
    }

    void askYesNo (const juce::String& title, const juce::String& message, std::function<void (int)> onResult)
    {
        ask (title, message, { "Yes", "No" }, std::move (onResult));
    }

    void askYesNoCancel (const juce::String& title, const juce::String& message, std::function<void (int)> onResult)
    {
        ask (title, message, { "Yes", "No", "Cancel" }, std::move (onResult));
    }
}
