#include "mainwindow/DocumentFolderRules.h"

#include "model/FileReplacement.h"
#include "model/UserFolders.h"

namespace
{
    bool folderRulesNameIsFree (const juce::File& file)
    {
        // A link whose target is gone does not "exist", but its name is taken.
        return ! file.exists() && ! file.isSymbolicLink();
    }

    // Unicode's format characters (general category Cf, Unicode 15): invisible,
    // yet they change how the text around them shows (U+202E shows it reversed)
    // or hide that two names differ.
    bool folderRulesIsFormatCharacter (juce::juce_wchar c)
    {
        struct Range { juce::juce_wchar first, last; };

        static constexpr Range formatCharacters[] = {
            { 0x00ad, 0x00ad }, { 0x0600, 0x0605 }, { 0x061c, 0x061c }, { 0x06dd, 0x06dd },
            { 0x070f, 0x070f }, { 0x0890, 0x0891 }, { 0x08e2, 0x08e2 }, { 0x180e, 0x180e },
            { 0x200b, 0x200f }, { 0x202a, 0x202e }, { 0x2060, 0x2064 }, { 0x2066, 0x206f },
            { 0xfeff, 0xfeff }, { 0xfff9, 0xfffb }, { 0x110bd, 0x110bd }, { 0x110cd, 0x110cd },
            { 0x13430, 0x1343f }, { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a }, { 0xe0001, 0xe0001 },
            { 0xe0020, 0xe007f },
        };

        for (const auto& range : formatCharacters)
            if (c >= range.first && c <= range.last)
                return true;

        return false;
    }

    juce::String folderRulesCodePoint (juce::juce_wchar c)
    {
        return "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4);
    }
}

namespace documentfolders
{
    juce::String whyNameIsRefused (const juce::String& name)
    {
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            // Unicode's control characters (general category Cc).
            if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
                return "A name cannot hold control characters.";

            if (folderRulesIsFormatCharacter (c))
                return "A name cannot hold invisible characters that change how text shows (it holds "
                       + folderRulesCodePoint (c) + ").";
        }

        if (name.containsChar ('/') || name.containsChar (juce::File::getSeparatorChar()))
            return "A name cannot hold \"/\".";

        if (name.startsWithChar ('~'))
            return "A name cannot begin with \"~\".";

        if (name == "." || name == "..")
            return "\".\" and \"..\" cannot be used as names.";

        return {};
    }

    juce::String whyDocumentNameIsRefused (const juce::String& name)
    {
        if (auto why = whyNameIsRefused (name); why.isNotEmpty())
            return why;

        // Saving writes the file under a longer temporary name first: that name
        // must fit the file system too.
        const auto longest = filereplacement::longestReplaceableNameBytes() - (int) APP_EXTENSION.getNumBytesAsUTF8();
        const auto length = (int) name.getNumBytesAsUTF8();

        if (length > longest)
            return "A name can be at most " + juce::String (longest) + " bytes long, and this one takes "
                   + juce::String (length) + ". Letters A to Z, digits and most signs take one byte each; "
                   "other letters take two to four.";

        return {};
    }

    juce::File childOf (const juce::File& folder, const juce::String& fileName)
    {
        if (folder == juce::File() || fileName.isEmpty())
            return {};

        const auto child = folder.getChildFile (fileName);

        if (child.getParentDirectory() != folder || child.getFileName() != fileName)
            return {};

        return child;
    }

    int countDocuments (const juce::File& folder)
    {
        int count = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto& item = entry.getFile();

            if (entry.isDirectory())
            {
                if (! item.isSymbolicLink())
                    count += countDocuments (item);
            }
            else if (item.getFileExtension() == APP_EXTENSION)
            {
                ++count;
            }
        }

        return count;
    }

    MoveResult moveFileByCopy (const juce::File& from, const juce::File& to, const linksafe::PlaceCheck& mayChange)
    {
        if (from == to)
            return MoveResult::unchanged;

        if (! folderRulesNameIsFree (to))
            return MoveResult::nameTaken;

        // Each copy takes away what it made when it fails.
        const bool copied = from.isSymbolicLink() ? linksafe::copyLink (from, to, mayChange)
                                                  : linksafe::copyFile (from, to, mayChange);

        if (! copied)
            return MoveResult::failed;

        if (! from.deleteFile())
        {
            // Both would now be there: the rename did not happen.
            to.deleteFile();
            return MoveResult::failed;
        }

        return MoveResult::moved;
    }

    MoveResult moveFolderByCopy (const juce::File& from, const juce::File& to, const linksafe::PlaceCheck& mayChange)
    {
        if (from == to)
            return MoveResult::unchanged;

        if (! folderRulesNameIsFree (to))
            return MoveResult::nameTaken;

        // A linked folder: the link moves, what it points at stays.
        if (from.isSymbolicLink())
            return moveFileByCopy (from, to, mayChange);

        if (! from.isDirectory())
            return MoveResult::failed;

        if (! linksafe::copyTree (from, to, mayChange))
            return MoveResult::failed;

        if (! linksafe::removeTree (from, mayChange))
            return from.exists() || from.isSymbolicLink() ? MoveResult::originalKept : MoveResult::moved;

        return MoveResult::moved;
    }
}
