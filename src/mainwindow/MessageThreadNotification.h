#pragma once

#include <JuceHeader.h>

#include "model/DocumentInterfaces.h"

// A document notification can arrive on a host's thread: a plug-in state restore
// that the message thread did not take up in time runs on the host's thread.
// Views are touched on the message thread only: there the notification is
// handled at once (false is returned); on any other thread it is posted and
// handled once the message loop runs, if the view still exists then.
template <typename View>
bool postUnlessOnMessageThread (const juce::Component::SafePointer<View>& view,
                                DocInfoUpdateListener::UpdateCategory category)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;

    juce::MessageManager::callAsync ([view, category]
    {
        if (auto* v = view.getComponent())
            v->onDocInfoUpdate (category);
    });

    return true;
}
