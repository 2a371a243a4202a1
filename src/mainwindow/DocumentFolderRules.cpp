#include "mainwindow/DocumentFolderRules.h"

#include "model/UserFolders.h"

#include <cstring>
#include <vector>

namespace
{
    // Whether two files hold the same bytes.
    bool folderRulesSameContent (const juce::File& a, const juce::File& b)
    {
        juce::FileInputStream first (a), second (b);

        if (! first.openedOk() || ! second.openedOk() || first.getTotalLength() != second.getTotalLength())
            return false;

        constexpr int chunk = 65536;
        std::vector<char> bufferA (chunk), bufferB (chunk);

        for (;;)
        {
            const auto readA = first.read (bufferA.data(), chunk);
            const auto readB = second.read (bufferB.data(), chunk);

            if (readA != readB || readA < 0)
                return false;

            if (readA == 0)
                return first.isExhausted() && second.isExhausted();

            if (std::memcmp (bufferA.data(), bufferB.data(), (size_t) readA) != 0)
                return false;
        }
    }

    bool folderRulesNameIsFree (const juce::File& file)
    {
        // A link whose target is gone does not "exist", but its name is taken.
        return ! file.exists() && ! file.isSymbolicLink();
    }

    bool folderRulesCopyLink (const juce::File& from, const juce::File& to)
    {
        const auto target = from.getNativeLinkedTarget();

        return target.isNotEmpty()
               && juce::File::createSymbolicLink (to, target, false)
               && to.getNativeLinkedTarget() == target;
    }

    // A file copied and read back; it keeps its modification time.
    bool folderRulesCopyFile (const juce::File& from, const juce::File& to)
    {
        if (! folderRulesNameIsFree (to) || ! from.copyFileTo (to))
            return false;

        if (! folderRulesSameContent (from, to))
            return false;

        to.setLastModificationTime (from.getLastModificationTime());
        return true;
    }

    bool folderRulesCopyTree (const juce::File& from, const juce::File& to)
    {
        if (! folderRulesNameIsFree (to) || ! to.createDirectory().wasOk())
            return false;

        for (const auto& entry : juce::RangedDirectoryIterator (from, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto& item = entry.getFile();
            const auto destination = to.getChildFile (item.getFileName());

            const bool copied = item.isSymbolicLink() ? folderRulesCopyLink (item, destination)
                              : entry.isDirectory()   ? folderRulesCopyTree (item, destination)
                                                      : folderRulesCopyFile (item, destination);

            if (! copied)
                return false;
        }

        return true;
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

    MoveResult moveFileByCopy (const juce::File& from, const juce::File& to)
    {
        if (from == to)
            return MoveResult::unchanged;

        if (! folderRulesNameIsFree (to))
            return MoveResult::nameTaken;

        const bool copied = from.isSymbolicLink() ? folderRulesCopyLink (from, to)
                                                  : folderRulesCopyFile (from, to);

        if (! copied)
        {
            to.deleteFile();
            return MoveResult::failed;
        }

        if (! from.deleteFile())
        {
            // Both would now be there: the rename did not happen.
            to.deleteFile();
            return MoveResult::failed;
        }

        return MoveResult::moved;
    }

    MoveResult moveFolderByCopy (const juce::File& from, const juce::File& to)
    {
        if (from == to)
            return MoveResult::unchanged;

        if (! folderRulesNameIsFree (to))
            return MoveResult::nameTaken;

        // A linked folder: the link moves, what it points at stays.
        if (from.isSymbolicLink())
            return moveFileByCopy (from, to);

        if (! from.isDirectory())
            return MoveResult::failed;

        if (! folderRulesCopyTree (from, to))
        {
            to.deleteRecursively (false);
            return MoveResult::failed;
        }

        if (! from.deleteRecursively (false))
            return from.exists() ? MoveResult::originalKept : MoveResult::moved;

        return MoveResult::moved;
    }
}
