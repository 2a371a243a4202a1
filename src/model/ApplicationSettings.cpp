// The settings file shared by the plug-in and the standalone: default note values,
// MIDI import options and (standalone only) the enabled MIDI inputs.

#include "model/TempelloDocument.h"

#include "model/DocumentFileFormat.h"
#include "engine/MidiDevices.h"
#include "model/FileReplacement.h"

#include <cmath>

namespace
{
    // Child elements are matched without regard to letter case: files written by
    // hand or by older versions spell them differently.
    juce::XmlElement* findSettingsChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (name))
                return child;

        return nullptr;
    }

    // The framework's file parser takes the raw bytes for UTF-8 unchecked and reads
    // past the end of a file that is not, and recurses into any depth of nesting;
    // the checked document parser is used instead (it also refuses DOCTYPE
    // entity declarations and texts beyond the document budget).
    std::unique_ptr<juce::XmlElement> parseSettingsFile (const juce::File& file)
    {
        return documentfile::parseFile (file);
    }

    void removeChildrenIgnoringCase (juce::XmlElement& parent, const juce::String& name)
    {
        for (auto* child = parent.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (child->getTagName().equalsIgnoreCase (name))
                parent.removeChildElement (child, true);
            child = next;
        }
    }
}

void TempelloDocument::readApplicationSettings()
{
    const auto path = getAppSettingFilePath ("Pulsewright");
    if (path.isEmpty())
        return;

    const juce::File file (path);
    if (! file.existsAsFile())
        return;

    auto root = parseSettingsFile (file);
    if (root == nullptr)
        return;   // unreadable: every setting keeps its value, the next write replaces the file

    const int version = root->getIntAttribute ("xmlver", 1);

    if (deviceManager != nullptr)
    {
        if (auto* device = findSettingsChildIgnoringCase (*root, "Device"))
        {
            auto& enabled = deviceManager->enabledInputIdentifiers;
            enabled.clear();

            if (auto* inputs = findSettingsChildIgnoringCase (*device, "InputMidiDevices"))
            {
                for (auto* input : inputs->getChildIterator())
                {
                    const auto id = input->getStringAttribute ("id");

                    if (id.isEmpty())
                        continue;

                    // An input that is not plugged in (or does not open) now stays
                    // enabled: it opens when it appears and the file keeps it.
                    enabled.insert (id);

                    auto& available = deviceManager->midiInputs;

                    for (int i = 0; i < available.size(); ++i)
                    {
                        auto* entry = available.getObjectPointerUnchecked (i);

                        if (entry == nullptr || entry->deviceInfo.identifier != id)
                            continue;

                        if (entry->inDevice == nullptr)
                            deviceManager->openDevice (true, i);

                        break;
                    }
                }
            }
        }
    }

    auto* parameter = findSettingsChildIgnoringCase (*root, "Parameter");
    if (parameter == nullptr)
        return;

    // Version 1 files stored the velocity on another scale.
    if (version != 1)
    {
        // Every new note takes it; one that is not a number could not be written back.
        const auto velocity = (float) parameter->getDoubleAttribute ("defaultVelocity", (double) defaultVelocity);
        if (std::isfinite (velocity))
            defaultVelocity = velocity;
    }

    centreNoteNo = parameter->getIntAttribute ("centreNoteNo", centreNoteNo);
    dissolveByChannelOnImport = parameter->getBoolAttribute ("dissolveByChannelOnImport", dissolveByChannelOnImport);
    ignoreTrackWithoutNoteOnImport = parameter->getBoolAttribute ("ignoreTrackWithoutNoteOnImport",
                                                                  ignoreTrackWithoutNoteOnImport);
    channelAssignmentOnImport = parameter->getIntAttribute ("channelAssignmentOnImport", channelAssignmentOnImport);
    fixedChannelOnImport = parameter->getIntAttribute ("fixedChannelOnImport", fixedChannelOnImport);
    startChannelOnImport = parameter->getIntAttribute ("startChannelOnImport", startChannelOnImport);
}

void TempelloDocument::writeApplicationSettings()
{
    const juce::File file (getAppSettingFilePath ("Pulsewright"));

    std::unique_ptr<juce::XmlElement> root;
    if (file.existsAsFile())
        root = parseSettingsFile (file);

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> ("Pulsewright");

    root->setAttribute ("xmlver", "2");

    if (deviceManager != nullptr)
    {
        removeChildrenIgnoringCase (*root, "Device");

        auto* device = root->createNewChildElement ("Device");
        auto* inputs = device->createNewChildElement ("InputMidiDevices");

        for (auto& id : deviceManager->enabledInputIdentifiers)
            inputs->createNewChildElement ("InputMidiDevice")->setAttribute ("id", id);
    }

    removeChildrenIgnoringCase (*root, "Parameter");

    auto* parameter = root->createNewChildElement ("Parameter");
    // The double overload writes the shortest text that reads back to the same double.
    parameter->setAttribute ("defaultVelocity", (double) defaultVelocity);
    parameter->setAttribute ("centreNoteNo", (int) centreNoteNo);
    parameter->setAttribute ("channelAssignmentOnImport", (int) channelAssignmentOnImport);
    parameter->setAttribute ("dissolveByChannelOnImport", dissolveByChannelOnImport ? 1 : 0);
    parameter->setAttribute ("ignoreTrackWithoutNoteOnImport", ignoreTrackWithoutNoteOnImport ? 1 : 0);
    parameter->setAttribute ("fixedChannelOnImport", (int) fixedChannelOnImport);
    parameter->setAttribute ("startChannelOnImport", (int) startChannelOnImport);

    // A failed write only loses the values for the next start; a settings file
    // the user made read-only is left as it is (its values still read at start).
    filereplacement::replaceFile (file, [&root] (juce::OutputStream& out)
    {
        root->writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}
