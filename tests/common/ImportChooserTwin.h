#pragma once

// Where the parts of the import button's chooser lie on the screen. Where the
// desktop offers no dialog of its own, the program shows the framework's chooser
// ("Import MIDI file"); the same chooser built in this process at the size of
// its window, over the same folder, lays out and orders its rows alike. Never
// shown. No window manager frames the chooser's window, so its content fills it.

#include <JuceHeader.h>

#include <memory>
#include <optional>

class ImportChooserTwin
{
public:
    ImportChooserTwin (juce::Rectangle<int> windowOnScreen, const juce::File& folder);
    ~ImportChooserTwin();

    // In the text of the box that holds the folder's path (a folder typed there
    // and Return opens it), and on "Open".
    juce::Point<int> pathBox() const;
    juce::Point<int> openButton() const;

    // The middle of the file's row once the twin has listed the folder; none when
    // the listing holds no such file or has not ended in time.
    std::optional<juce::Point<int>> row (const juce::File& file, int timeoutMs = 10000) const;

    // The file's row, in the chooser window's coordinates.
    std::optional<juce::Rectangle<int>> rowInWindow (const juce::File& file, int timeoutMs = 10000) const;

private:
    juce::Point<int> onScreen (juce::Component& component, juce::Rectangle<int> area) const;

    const juce::Rectangle<int> window;
    // What the upper bar's chooser asks the framework for.
    juce::WildcardFileFilter filter { "*.mid", {}, {} };
    juce::FileBrowserComponent browser;
    juce::Component holder;
    std::unique_ptr<juce::FileChooserDialogBox> box;
    juce::ComboBox* path = nullptr;
    juce::FileListComponent* list = nullptr;
    juce::Button* open = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ImportChooserTwin)
};
