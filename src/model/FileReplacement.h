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
//
// A file the user may not write by its own permissions is never replaced, even
// though its folder would allow the rename: what the user made read-only stays
// as it is.
namespace filereplacement
{
    // What kept a file from being replaced, for the caller to put in words.
    struct Failure
    {
        enum class Kind
        {
            none,
            refused,            // the place check said no, or the path changed meanwhile (`detail`)
            unresolvable,       // the path's links go round in a circle or lead nowhere to follow
            notRegularFile,     // a folder, a pipe, a device or a socket has the name
            readOnly,           // the file's own permissions keep this user from writing it
            nameTooLong,        // the name leaves no room for the temporary file's
            system,             // a step failed for a reason of the system (`step`, `error`)
            notWritten          // the content's writer reported a failure of its own
        };

        Kind kind = Kind::none;
        juce::String detail;    // refused: the refusal; notRegularFile, readOnly, nameTooLong: the file's name
        juce::String step;      // system: what failed, as "Creating the new file in its folder"
        int error = 0;          // system: errno, captured at the call that failed (0 when it gave none)

        // A system failure in words: "<step> failed: <the system's words for the error>."
        juce::String describeSystemError() const;
    };

    // Writes what `write` produces in place of `file`, and reports whether all of
    // it arrived. `write` reports its own failures by returning false. On failure
    // the file is as it was and the temporary file is gone; `failure`, when given,
    // says why.
    //
    // `mayWrite`, when given, is asked about the place the path resolves to before
    // anything is written, and again right before the new content takes the file's
    // place; on a refusal (its answer, in the failure's `detail`) nothing is
    // replaced. A path that no longer resolves to the same place by then is not
    // replaced either.
    bool replaceFile (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                      size_t bufferSize = 16384, const linksafe::PlaceCheck& mayWrite = {},
                      Failure* failure = nullptr);

    // Why replaceFile would refuse the file the path resolves to before writing
    // anything (Kind::unresolvable, notRegularFile, readOnly or nameTooLong), as far
    // as the path alone tells; Kind::none when nothing stands in the way yet. A
    // missing file is no obstacle: it is made.
    Failure whyReplacingIsRefused (const juce::File& file);

    // Whether a file name is one that replaceFile gives its temporary files.
    bool isTemporaryName (const juce::String& fileName);

    // The longest file name, in bytes of UTF-8, whose temporary file still fits
    // the file system's limit on a name.
    int longestReplaceableNameBytes();

    // A temporary file of ours that has not changed for this long belongs to a
    // save that died: the next replacement in its folder removes it. A live save
    // writes its file in well under a second.
    constexpr juce::int64 staleTemporaryAgeMs = 10 * 60 * 1000;

    // For tests: while one lives, making the new content durable fails in every
    // replacement with this error number, as a disk that reports a fault fails it.
    // No file system here can be made to fail it on demand.
    class ScopedSyncFailure
    {
    public:
        explicit ScopedSyncFailure (int error);
        ~ScopedSyncFailure();

        ScopedSyncFailure (const ScopedSyncFailure&) = delete;
        ScopedSyncFailure& operator= (const ScopedSyncFailure&) = delete;

    private:
        int previous;
    };
}
