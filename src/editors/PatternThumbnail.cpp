/*
 * A pattern-strip tile that shows its pattern's name and turns mouse gestures into document edits
 * through the patternstrip functions. mouseDown records the pattern's current index and the button
 * and starts the drag into the song. mouseDrag moves the pattern while Cmd is held, and mouseUp
 * selects the pattern when there was no drag and then opens the menu after a right press. It
 * listens to the document to refresh its label and face, and renames run through the label's
 * editor into commitRename.
 */
#include "editors/PatternThumbnail.h"

#include "editors/PatternStripEdits.h"
#include "mainwindow/MessageThreadNotification.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

PatternThumbnail::PatternThumbnail (TempelloDocument& doc, const std::shared_ptr<Pattern>& shown)
    : document (doc), pattern (shown)
{
    document.addListener (this);

    addAndMakeVisible (nameLabel);
    nameLabel.setText (pattern->name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    // The tile takes the clicks: they select, drag and reorder.
    nameLabel.setInterceptsMouseClicks (false, false);
    // Only an edit committed in the label's editor reaches commitRename; the setText calls in this
    // class pass dontSendNotification.
    nameLabel.onTextChange = [this] { commitRename(); };

    setOpaque (true);
}

PatternThumbnail::~PatternThumbnail()
{
    document.removeListener (this);
    pattern.reset();
}

void PatternThumbnail::onDocInfoUpdate (UpdateCategory category)
{
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    // Only name, selection and file-name updates change what the tile shows; other updates leave
    // it untouched.
    if ((category & (PatternPropertiesChanged | PatternSelectionChanged | FileNameChanged)) == 0)
        return;

    nameLabel.setText (pattern->name, juce::dontSendNotification);
    repaint();
}

bool PatternThumbnail::isSelectedPattern() const
{
    // Compares the shared pointers themselves, not uuids as indexOf does.
    return pattern != nullptr && pattern == document.selectedPattern;
}

juce::Colour PatternThumbnail::faceColour (bool selected)
{
    const auto face = juce::Colour (gCommonBG).brighter (0.1f);
    // The selected face is one further 0.1 step brighter than the ordinary face.
    return selected ? face.brighter (0.1f) : face;
}

void PatternThumbnail::paint (juce::Graphics& g)
{
    const bool selected = isSelectedPattern();

    g.fillAll (juce::Colour (gCommonBG));
    g.setColour (faceColour (selected));
    // A one-pixel rim of background colour is left around the face, and the selected tile also
    // gets a 2 px border-coloured line across its top.
    g.fillRect (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));

    if (selected)
    {
        g.setColour (juce::Colour (gPatternSelBorder));
        g.drawLine (0.0f, 1.0f, (float) getWidth(), 1.0f, 2.0f);
    }
}

void PatternThumbnail::resized()
{
    nameLabel.setBounds (getLocalBounds());
}

//==============================================================================
void PatternThumbnail::mouseDown (const juce::MouseEvent& e)
{
    // This is -1 when the pattern is no longer in the list, and mouseDrag then ignores the
    // gesture.
    dragStartIndex = patternstrip::indexOf (document, *pattern);
    pressedWithRightButton = e.mods.isRightButtonDown();

    // The drag that carries the pattern into the song. The framework follows a
    // press that is really under way; a press replayed without one (a test
    // calling this handler) has nothing to drag with.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // The pattern's uuid is the drag description, so a drop target identifies the pattern by it.
    if (container != nullptr && e.source.isDragging())
        container->startDragging (pattern->uuid, this, juce::ScaledImage(), false, nullptr, &e.source);
}

void PatternThumbnail::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStartIndex < 0 || ! e.mods.isCommandDown())
        return;

    // The target comes from the start index and the total offset since the press, so successive
    // drag events agree. Once the pattern sits at the target, movePattern returns false and
    // nothing changes.
    const auto target = patternstrip::reorderTarget (dragStartIndex, e.position.x - e.mouseDownPosition.x);
    patternstrip::movePattern (document, *pattern, target);
}

void PatternThumbnail::mouseUp (const juce::MouseEvent& e)
{
    // A drag (plain, reordering or towards the song) never selects.
    if (e.mouseWasDraggedSinceMouseDown())
    {
        dragStartIndex = -1;
        return;
    }

    // A right click selects the pattern before its menu opens.
    document.selectPattern (pattern);

    // withDeletionCheck lets the menu close if this tile is deleted while the menu is open.
    if (pressedWithRightButton)
        createMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this));
}

void PatternThumbnail::mouseDoubleClick (const juce::MouseEvent&)
{
    startRename();
}

//==============================================================================
juce::PopupMenu PatternThumbnail::createMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // The items run after the menu has closed, when the tile may already be gone; the SafePointer
    // then turns each call into nothing.
    const juce::Component::SafePointer<PatternThumbnail> safeThis (this);

    menu.addItem ("Remove", [safeThis] { if (safeThis != nullptr) safeThis->removePattern(); });
    menu.addItem ("Duplicate", [safeThis] { if (safeThis != nullptr) safeThis->duplicatePattern(); });
    menu.addItem ("Rename", [safeThis] { if (safeThis != nullptr) safeThis->startRename(); });
    return menu;
}

void PatternThumbnail::removePattern()
{
    // The pattern list change arrives later, so this tile lives to the end.
    const auto keep = pattern;
    patternstrip::removePattern (document, keep);
}

void PatternThumbnail::duplicatePattern()
{
    const auto keep = pattern;
    // keep holds the pattern for the length of the call, as it does in removePattern.
    patternstrip::duplicatePattern (document, *keep);
}

void PatternThumbnail::startRename()
{
    nameLabel.showEditor();
}

void PatternThumbnail::commitRename()
{
    const auto text = nameLabel.getText();

    // Only a zero-length name is refused; a name made of spaces is accepted.
    if (text.isEmpty())
    {
        nameLabel.setText (pattern->name, juce::dontSendNotification);
        return;
    }

    pattern->setName (text);
}
