// The standalone application: for now a main window that shows the product's
// name in place of the editor.

#include <JuceHeader.h>

#include "mainwindow/MainWindowDocumentUi.h"

namespace
{
    class PlaceholderContent : public juce::Component
    {
    public:
        PlaceholderContent() { setSize (880, 600); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1f1f1f));
            g.setColour (juce::Colours::white);
            g.setFont (20.0f);
            g.drawText ("Pulsewright", getLocalBounds(), juce::Justification::centred);
        }
    };

    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow()
            : juce::DocumentWindow ("Pulsewright", juce::Colour (0xff1f1f1f), juce::DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new PlaceholderContent(), true);
            setResizable (true, false);
            setResizeLimits (880, 150, 10000, 10000);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }
    };
}

class Application : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return "Pulsewright"; }
    const juce::String getApplicationVersion() override    { return PULSEWRIGHT_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String&) override
    {
        // Before any document is built: it takes its look and dialogs from here.
        MainWindowDocumentUi::install();
        mainWindow = std::make_unique<MainWindow>();
    }

    void shutdown() override                               { mainWindow = nullptr; }
    void systemRequestedQuit() override                    { quit(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (Application)
