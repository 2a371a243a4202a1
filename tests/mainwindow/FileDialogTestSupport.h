#pragma once

// What the open/save dialog's tests share.

#include <JuceHeader.h>

namespace filedialogtest
{
    // Every path below the folder, sorted: links as links with their target,
    // files with their content. Two equal snapshots mean nothing was added,
    // removed, changed or followed.
    inline juce::StringArray treeSnapshot (const juce::File& folder)
    {
        juce::StringArray lines;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto& f = entry.getFile();
            auto line = f.getRelativePathFrom (folder);

            if (f.isSymbolicLink())
                line << " -> " << f.getNativeLinkedTarget();
            else if (! entry.isDirectory())
                line << " = " << f.loadFileAsString();

            lines.add (line);
        }

        lines.sort (false);
        return lines;
    }
}
