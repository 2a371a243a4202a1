#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

class TempelloDocument;

// The content of the document's open/save dialog. The document owns one for its
// whole life; the "File" window shows it without owning it.
class SaveLoadDialogContent : public juce::Component
{
public:
    enum DialogType
    {
        SaveAndLoad = 0,
        SaveAndDiscard = 1,
        NameEditorOnly = 2,
        NameOnly = NameEditorOnly
    };

    // Full path of the chosen file to save to.
    std::function<void (const juce::String&)> onSave;
    // Full path of an existing file to load.
    std::function<void (const juce::String&)> onLoad;
    std::function<void()> onDiscard;

    // Selects the listed file of that name, or clears the selection and puts the
    // name into the name field.
    virtual void setSelectionByName (const juce::String& name) = 0;

    // Prepares the dialog for `type` and for the document's file (empty: none yet)
    // and shows it in a modal "File" window drawn with `look`, centred on the
    // editor root above `origin`. The window deletes itself when it is closed and
    // then calls onClose with the modal result. Returns the window.
    virtual juce::Component* showInModalWindow (juce::Component* origin, DialogType type,
                                                const juce::String& documentPath, juce::LookAndFeel* look,
                                                std::function<void (int)> onClose) = 0;
};

// The few pieces of user interface that the document owns or opens: its look, its
// open/save dialog and the settings dialog. They are written with the main window;
// the document reaches them only through this interface, which the plug-in's entry
// point, the application and the test runner install before they build a document.
// Without one the document has no look of its own and shows no dialog.
class DocumentUi
{
public:
    virtual ~DocumentUi() = default;

    // The look the document installs as the framework default while it lives.
    virtual std::unique_ptr<juce::LookAndFeel> createLookAndFeel() = 0;

    virtual std::unique_ptr<SaveLoadDialogContent> createSaveLoadDialogContent (TempelloDocument& document) = 0;

    // Shows the modal "Setting" window for the document, drawn with `look` and
    // centred on the editor root above `origin`. The window owns its content and
    // deletes itself when it is closed. Returns the window.
    virtual juce::Component* showSettingWindow (TempelloDocument& document, juce::Component& origin,
                                                juce::LookAndFeel* look) = 0;

    // The installed one, or null.
    static DocumentUi* get();

    // Replaces the installed one (null removes it) and returns the previous one.
    static DocumentUi* install (DocumentUi* ui);
};
