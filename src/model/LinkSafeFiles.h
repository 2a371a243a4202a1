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
    // read. These are the file system's bytes, whatever they are: only for steps
    // that act on them as bytes (removing or copying a whole tree). Anything that
    // shows, counts or chooses by name lists with entriesIn instead.
    std::vector<std::string> namesIn (int folderDescriptor);

    // Whether bytes read from the file system (a name, a link's target, a real
    // path) may become framework text: UTF-8 in the strict sense, with no overlong
    // form, no surrogate, nothing past U+10FFFF and no zero byte. The framework's
    // string takes anything else wrongly (an overlong zero stops its count of the
    // text while the copy runs on past the end), so a name that is not is never
    // made into a string or a File at all.
    bool isUsableName (const std::string& bytes);

    // The system's words for an error number, as strerror words them.
    juce::String systemWords (int error);

    // One entry of a folder listing.
    struct Entry
    {
        juce::String name;
        bool isLink = false;            // the entry itself is a symbolic link
        bool isFolder = false;          // it is a folder, or a link that leads to one
        bool isFile = false;            // it is a regular file, or a link that leads to one
        juce::int64 modifiedMs = 0;     // of what it leads to; 0 when that cannot be read
    };

    // The entries of the open folder whose names are usable (isUsableName), "."
    // and ".." left out, in the order the file system gives them. Names that are
    // not usable are left out: they cannot be shown, opened or counted.
    std::vector<Entry> entriesIn (int folderDescriptor);

    // Opens a folder to read it, the links on its path followed as resolve
    // follows them; closed (isOpen() false) when it is no folder or cannot be
    // opened.
    FileDescriptor openFolderToRead (const juce::File& folder);

    // The File of an entry listed in `folder`: exactly folder/name. (The
    // framework's getChildFile would read a name starting with "~" as a path
    // from a home folder.)
    juce::File entryFile (const juce::File& folder, const juce::String& name);

    // entriesIn over openFolderToRead: none when the folder cannot be opened.
    std::vector<Entry> entriesOf (const juce::File& folder);

    // Opens the folder of that name inside an open folder, following no link;
    // closed when it is not a folder (a link to one included).
    FileDescriptor openSubFolder (int folderDescriptor, const juce::String& name);

    // Opens a folder whose own name must not be a link: the path to it is
    // resolved (as resolve does), then the folder itself is opened without
    // following a link. `realFolder`, when given, receives the real path that was
    // opened. Closed when the folder is missing, is a link or is no folder.
    FileDescriptor openFolderItself (const juce::File& folder, juce::File* realFolder = nullptr);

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

    // Removes one file (or link, as a link) in a folder held open: the path's
    // folder is resolved once, `mayChange` is asked about the place (the real
    // path of the folder plus the name), the folder is opened without following a
    // link, and right before the removal both are checked again: the folder held
    // open must still be the one its real path names and the place must still be
    // allowed. A folder is not removed. `refusal` receives why nothing was
    // removed (the check's answer, or the system's reason).
    bool removeFile (const juce::File& file, const PlaceCheck& mayChange = {}, juce::String* refusal = nullptr);

    // Makes a new folder the same way (mkdirat in its parent held open, after
    // the same checks). Fails when anything of that name is there already.
    bool makeFolder (const juce::File& folder, const PlaceCheck& mayChange = {}, juce::String* refusal = nullptr);

    enum class RenameResult
    {
        renamed,
        nameTaken,          // something of the new name is there: nothing was done
        failed              // nothing changed: a copy made is taken away again
    };

    // Renames a file or a link within one folder by copying: the copy is made
    // under the new name in the folder held open (created new, read back equal;
    // a link is copied as a link), and the original is removed from that same
    // folder once the folder and the place have been checked again. When the
    // check fails the copy is taken away again and nothing has changed. `from`
    // and `to` must lie in the same folder.
    RenameResult renameByCopy (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange = {},
                               juce::String* refusal = nullptr);

    // Tests only: when set, called with an entry's path between looking at it and
    // acting on it (entering a folder to empty it, creating a copy), so a test can
    // change the file system at the worst moment.
    void setRaceWindowForTests (std::function<void (const juce::File&)> callback);
}
