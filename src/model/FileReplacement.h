#pragma once

#include <JuceHeader.h>
#include <functional>

#include "model/LinkSafeFiles.h"

// Writing a file whole or not at all. The content goes to a temporary file beside
// the one it replaces and then takes its place in one rename, so a save that
// fails or is killed halfway never damages what was there. What the replaced
// file was to the user stays as it was: a symbolic link keeps pointing where it
// did (the file it names is the one replaced), and the file keeps its
// permissions. The temporary file's name ends in neither the document nor the
// settings extension, so no listing takes a left-over one for a document.
//
// The file written is exactly the one the path resolves to (linksafe::resolve),
// and the work happens in its folder held open: the temporary file is created
// new, never through a link, and takes the file's place in that same folder.
namespace filereplacement
{
    // Writes what `write` produces in place of `file`, and reports whether all of
    // it arrived. `write` reports its own failures by returning false. On failure
    // the file is as it was and the temporary file is gone.
    //
    // `mayWrite`, when given, is asked about the place the path resolves to before
    // anything is written, and again right before the new content takes the file's
    // place; a refusal (its answer) goes to `refusal` and nothing is replaced. A
    // path that no longer resolves to the same place by then is not replaced either.
    bool replaceFile (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                      size_t bufferSize = 16384, const linksafe::PlaceCheck& mayWrite = {},
                      juce::String* refusal = nullptr);

    // Whether a file name is one that replaceFile gives its temporary files.
    bool isTemporaryName (const juce::String& fileName);

    // The longest file name, in bytes of UTF-8, whose temporary file still fits
    // the file system's limit on a name.
    int longestReplaceableNameBytes();

    // A temporary file of ours that has not changed for this long belongs to a
    // save that died: the next replacement in its folder removes it. A live save
    // writes its file in well under a second.
    constexpr juce::int64 staleTemporaryAgeMs = 10 * 60 * 1000;
}
