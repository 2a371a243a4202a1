#pragma once

#include <JuceHeader.h>

#include "model/LinkSafeFiles.h"

// How the open/save dialog turns what a user types into paths, and the careful
// file-system steps it takes with them. A name typed into the dialog only ever
// becomes the name of a file or folder directly inside the folder it is meant
// for: never a path that climbs out of it, starts at the home folder or the
// root, or carries control characters, the invisible bidirectional controls
// that make the text around them show as something it is not, or bytes that are
// not characters at all (text pasted from elsewhere can be). These rules are
// for new names only: a document already listed is opened whatever its name.
namespace documentfolders
{
    // Why the name cannot be used for a document or a folder; empty when it can.
    // Whether a blank name means anything is the caller's matter.
    juce::String whyNameIsRefused (const juce::String& name);

    // As whyNameIsRefused, for the name of a document about to be written (saved
    // or renamed to): also too long a name, one whose file could not be saved
    // under the temporary name a save writes first. Loading does not ask this: a
    // document named so by other means can still be opened.
    juce::String whyDocumentNameIsRefused (const juce::String& name);

    // A name as a one-line field or row shows it: a control character (a line
    // feed in a name someone else gave a file) as U+FFFD, the rest as it is.
    juce::String oneLineName (const juce::String& name);

    // folder / fileName when that is a direct child of the folder, otherwise an
    // empty File.
    juce::File childOf (const juce::File& folder, const juce::String& fileName);

    // The documents (".sng" files) at every level below the folder. Linked folders
    // are not entered: removing the folder removes the link, not what it points at.
    // Names that are no usable text (linksafe::isUsableName) are not counted.
    int countDocuments (const juce::File& folder);

    enum class MoveResult
    {
        moved,
        unchanged,          // the new name is the old one: nothing was done
        nameTaken,          // something of the new name is already there: nothing was done
        failed,             // the copy could not be made complete: nothing changed
        originalKept        // the complete copy is there, but the original could not all go
    };

    // Renames by copying. The original goes only once its copy is complete and
    // read back equal; a copy that fails halfway is taken away again, so the
    // document is never lost. A file keeps its modification time; a symbolic
    // link stays a link to the same place. The copy is created new, never through
    // a link that appeared at the new name. Both names lie in one folder, which
    // is held open while the copy is made and the original removed, and checked
    // again right before the removal (linksafe::renameByCopy). `mayChange` is
    // asked about the places written and removed right before they are; why a
    // rename failed goes to `refusal`.
    MoveResult moveFileByCopy (const juce::File& from, const juce::File& to,
                               const linksafe::PlaceCheck& mayChange = {}, juce::String* refusal = nullptr);

    // The same for a folder and everything in it. Symbolic links inside are copied
    // as links, never followed, so a link can neither pull outside files in nor
    // make the copy go round in a circle; the old folder is removed the same way,
    // a link inside it as a link.
    MoveResult moveFolderByCopy (const juce::File& from, const juce::File& to,
                                 const linksafe::PlaceCheck& mayChange = {}, juce::String* refusal = nullptr);
}
