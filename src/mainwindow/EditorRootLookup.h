#pragma once

#include <JuceHeader.h>

// The editor root that holds `from` (`from` itself included), found by its
// component name, or null when `from` does not sit inside one. Dialogs centre
// on it; a dialog opened from outside any editor centres on the screen.
inline juce::Component* findEditorRoot (juce::Component* from)
{
    for (auto* c = from; c != nullptr; c = c->getParentComponent())
        if (c->getName() == "TempelloMainComponent")
            return c;

    return nullptr;
}
