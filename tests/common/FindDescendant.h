#pragma once

// Finding a component inside another by its type: the component tests and the
// drivers of the running program both look into the framework's own dialogs
// (its file chooser, its alert windows) for parts they do not name.

#include <JuceHeader.h>

namespace guitest
{
    // The first descendant of that type, depth first.
    template <typename ComponentType>
    ComponentType* findDescendant (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;

            if (auto* found = findDescendant<ComponentType> (*child))
                return found;
        }

        return nullptr;
    }
}
