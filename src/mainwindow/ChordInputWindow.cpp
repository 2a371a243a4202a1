/*
 * A floating window that holds a ChordInputView of the document and is drawn with the given look.
 * A bounds constrainer keeps it within its parent, and its close button only hides it.
 * showCentredIn brings it back centred in the editor root.
 */
#include "mainwindow/ChordInputWindow.h"

#include "moduleditors/ChordView.h"

ChordInputWindow::ChordInputWindow (TempelloDocument& document, juce::LookAndFeel& look)
    : juce::DocumentWindow ("Chord",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton,
                            false)
{
    setContentOwned (new ChordInputView (document), true);
    setLookAndFeel (&look);

    // Measured after setContentOwned has sized the window to its content, so two thirds is of that
    // width.
    const auto twoThirds = getWidth() * 2 / 3;
    constrainer.setMinimumOnscreenAmounts (getHeight(), twoThirds, getTitleBarHeight(), twoThirds);
    setConstrainer (&constrainer);
}

ChordInputWindow::~ChordInputWindow()
{
    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
    clearContentComponent();
}

void ChordInputWindow::moved()
{
}

void ChordInputWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
}

void ChordInputWindow::closeButtonPressed()
{
    setVisible (false);
}

void ChordInputWindow::showCentredIn (juce::Component& editorRoot)
{
    setCentrePosition (editorRoot.getLocalBounds().getCentre());
    setVisible (true);
    setAlwaysOnTop (true);
    toFront (true);
}
