#include "mainwindow/DocumentFolderRules.h"

#include "model/UserFolders.h"

namespace
{
    bool folderRulesNameIsFree (const juce::File& file)
    {
        // A link whose target is gone does not "exist", but its name is taken.
        return ! file.exists() && ! file.isSymbolicLink();
    }
}

namespace documentfolders
{
    juce::String whyNameIsRefused (const juce::String& name)
    {
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c < 0x20 || c == 0x7f)
                return "A name cannot hold control characters.";
        }

        if (name.containsChar ('/') || name.containsChar (juce::File::getSeparatorChar()))
            return "A name cannot hold \"/\".";

        if (name.startsWithChar ('~'))
            return "A name cannot begin with \"~\".";

        if (name == "." || name == "..")
            return "\".\" and \"..\" cannot be used as names.";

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

    bool isSameOrInside (const juce::File& file, const juce::File& folder)
    {
        return folder != juce::File() && (file == folder || file.isAChildOf (folder));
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
