/*
 * Builds a hidden copy of the import chooser inside a plain holder the size of the chooser window.
 * The constructor finds the copy's path box, file list and Open button once. Each lookup maps a
 * component's area into the box, whose origin is the window's top-left corner, and then adds the
 * window's screen position. Row lookups first wait for the folder listing to finish, then match
 * files by their raw path bytes.
 */
#include "common/ImportChooserTwin.h"

#include "common/AppDriver.h"
#include "common/AppSteps.h"

#include <string>

ImportChooserTwin::ImportChooserTwin (juce::Rectangle<int> windowOnScreen, const juce::File& folder)
    : window (windowOnScreen),
      browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                   | juce::FileBrowserComponent::canSelectMultipleItems,
               folder, &filter, nullptr)
{
    // Inside a holder rather than on the desktop: the frame is the same.
    holder.setSize (window.getWidth(), window.getHeight());
    // The holder is passed as the dialog's parent. The box is then made to fill the holder, so
    // coordinates inside the box equal the chooser window's coordinates.
    box = std::make_unique<juce::FileChooserDialogBox> ("Import MIDI file", juce::String(), browser, false,
                                                        juce::Colours::black, &holder);
    box->setBounds (holder.getLocalBounds());

    // These pointers are looked up only here, and the accessors dereference them without checking,
    // so the assertion below must hold.
    path = appsteps::findDescendant<juce::ComboBox> (*box);
    list = appsteps::findDescendant<juce::FileListComponent> (*box);

    appsteps::forEachDescendant (*box, [this] (juce::Component& c)
    {
        // The Open button is picked by its text alone; if several buttons read "Open", the last
        // one visited is kept.
        if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == "Open")
            open = b;
    });

    jassert (path != nullptr && list != nullptr && open != nullptr);
}

ImportChooserTwin::~ImportChooserTwin()
{
    // The box, which shows the browser and sits in the holder, is released before either of them.
    box = nullptr;
}

juce::Point<int> ImportChooserTwin::onScreen (juce::Component& component, juce::Rectangle<int> area) const
{
    // For example, a button centred at 300,400 in the box, with the window at 50,60, gives
    // 350,460.
    return window.getPosition() + box->getLocalArea (&component, area).getCentre();
}

juce::Point<int> ImportChooserTwin::pathBox() const
{
    // The left half: the right end holds the box's arrow, which opens its menu.
    return onScreen (*path, path->getLocalBounds().withWidth (path->getWidth() / 2));
}

juce::Point<int> ImportChooserTwin::openButton() const
{
    return onScreen (*open, open->getLocalBounds());
}

std::optional<juce::Rectangle<int>> ImportChooserTwin::rowInWindow (const juce::File& file, int timeoutMs) const
{
    auto& contents = list->directoryContentsList;

    // If the listing is still loading after timeoutMs, no row is reported.
    if (! appdriver::waitFor ([&] { return ! contents.isStillLoading(); }, timeoutMs))
        return std::nullopt;

    // By the bytes: the framework compares two names only up to a byte that is
    // not text.
    const std::string wanted (file.getFullPathName().toRawUTF8());

    // The first entry whose path bytes match is used. Its row is taken relative to the list and
    // mapped into box coordinates, which are window coordinates.
    for (int i = 0; i < contents.getNumFiles(); ++i)
        if (contents.getFile (i).getFullPathName().toRawUTF8() == wanted)
            return box->getLocalArea (list, list->getRowPosition (i, true));

    return std::nullopt;
}

std::optional<juce::Point<int>> ImportChooserTwin::row (const juce::File& file, int timeoutMs) const
{
    if (const auto area = rowInWindow (file, timeoutMs))
        return window.getPosition() + area->getCentre();

    return std::nullopt;
}
