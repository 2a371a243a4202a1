#pragma once

#include <JuceHeader.h>
#include <functional>
#include <string>
#include <vector>

#include "model/FileDescriptor.h"

// File-system steps that a symbolic link put in place by someone else cannot
// redirect. A path is resolved once, with the system's own rules, that place is
// checked, and the work is then done relative to its folder, held open: a link
// swapped in on the way afterwards changes nothing about where it happens.
// Inside a folder nothing follows a link: links are copied and removed as links,
// and new files are only ever created where no name exists yet.
namespace linksafe
{
    // Where a path lands: the real path of its folder plus its own name, with a
    // symbolic link as its last part followed (to at most 40 links) and resolved
    // the same way. ".." in a link's target is resolved as the system resolves it,
    // after the links before it. A path whose folder is not there (yet) lands
    // where that folder lands. An empty File when the links go round in a circle
    // or name nothing the system could follow.
    juce::File resolve (const juce::File& file);

    // Why the place a path resolved to may not be changed; empty when it may.
    using PlaceCheck = std::function<juce::String (const juce::File& resolved)>;

    // Opens a folder given by its real path (as resolve gives it) one part at a
    // time, following no link: a link placed anywhere on that path since it was
    // resolved makes this fail rather than lead elsewhere.
    FileDescriptor openRealFolder (const juce::File& realFolder);

    // The names in the open folder, "." and ".." left out; none when it cannot be
    // read.
    std::vector<std::string> namesIn (int folderDescriptor);

    // Whether the open folder is still the one its real path names.
    bool isStillAt (int folderDescriptor, const juce::File& realFolder);

    // Removes a folder and everything in it. A link is removed as a link and never
    // entered, also one that takes the place of a folder while the removal runs. A
    // folder that is itself a link loses the link only. `mayChange`, when given, is
    // asked first about the place removed (the real path of the folder it lies in,
    // and its name); its answer goes to `refusal`. Returns whether nothing of the
    // folder is left.
    bool removeTree (const juce::File& folder, const PlaceCheck& mayChange = {}, juce::String* refusal = nullptr);

    // Copies a regular file to a name that must be free. The copy is created new
    // (never through a link, never over something that appeared meanwhile), read
    // back equal, and keeps the original's modification time. A copy that fails
    // goes again. `mayChange` is asked about the destination's place (the real
    // path of its folder, and its name).
    bool copyFile (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange = {});

    // Makes a symbolic link at a name that must be free, pointing where the link
    // `from` points (its target text, unchanged).
    bool copyLink (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange = {});

    // Copies a folder and everything in it to a folder that must not exist yet,
    // the same way: links as links (never followed), files as copyFile copies
    // them. Anything that is neither a file, a folder nor a link fails the copy.
    // A copy that fails is removed again, as removeTree removes.
    bool copyTree (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange = {});

    // Tests only: when set, called with an entry's path between looking at it and
    // acting on it (entering a folder to empty it, creating a copy), so a test can
    // change the file system at the worst moment.
    void setRaceWindowForTests (std::function<void (const juce::File&)> callback);
}
