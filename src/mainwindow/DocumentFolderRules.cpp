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

    // Unicode's control characters (general category Cc).
    bool folderRulesIsControl (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }

    // The bidirectional embeddings, overrides and isolates: invisible, they make
    // the text around them show as something it is not (U+202E shows it
    // reversed). Other invisible format characters (joiners, the soft hyphen) are
    // parts of real names in many scripts and are kept.
    bool folderRulesIsBidiControl (juce::juce_wchar c)
    {
        return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    }

    // The documents at every level below an open folder; links are not entered.
    int folderRulesCountDocumentsIn (int folder)
    {
        int count = 0;

        for (const auto& entry : linksafe::entriesIn (folder))
        {
            if (entry.isFolder && ! entry.isLink)
            {
                const auto inner = linksafe::openSubFolder (folder, entry.name);

                if (inner.isOpen())
                    count += folderRulesCountDocumentsIn (inner.get());
            }
            else if (! entry.isFolder && entry.name.endsWith (APP_EXTENSION))
            {
                ++count;
            }
        }

        return count;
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
        // Text pasted from another program comes as its bytes and can hold what is
        // no character (an encoded surrogate, a value past U+10FFFF): a file of
        // that name would never be listed again, and the file steps refuse it.
        if (! linksafe::isUsableName (name.toStdString()))
            return "A name cannot hold bytes that are not characters.";

        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (folderRulesIsControl (c))
                return "A name cannot hold control characters.";

            if (folderRulesIsBidiControl (c))
                return "A name cannot hold invisible characters that change the direction text shows in (it holds "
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

    juce::String oneLineName (const juce::String& name)
    {
        juce::String shown;
        shown.preallocateBytes (name.getNumBytesAsUTF8());

        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
            shown += folderRulesIsControl (*p) ? (juce::juce_wchar) 0xfffd : *p;

        return shown;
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
        const auto open = linksafe::openFolderToRead (folder);
        return open.isOpen() ? folderRulesCountDocumentsIn (open.get()) : 0;
    }

    MoveResult moveFileByCopy (const juce::File& from, const juce::File& to, const linksafe::PlaceCheck& mayChange,
                               juce::String* refusal)
    {
        if (from == to)
            return MoveResult::unchanged;

        if (! folderRulesNameIsFree (to))
            return MoveResult::nameTaken;

        switch (linksafe::renameByCopy (from, to, mayChange, refusal))
        {
            case linksafe::RenameResult::renamed:    return MoveResult::moved;
            case linksafe::RenameResult::nameTaken:  return MoveResult::nameTaken;
            case linksafe::RenameResult::failed:     break;
        }

        return MoveResult::failed;
    }

    MoveResult moveFolderByCopy (const juce::File& from, const juce::File& to, const linksafe::PlaceCheck& mayChange,
                                 juce::String* refusal)
    {
        if (from == to)
            return MoveResult::unchanged;

        if (! folderRulesNameIsFree (to))
            return MoveResult::nameTaken;

        // A linked folder: the link moves, what it points at stays.
        if (from.isSymbolicLink())
            return moveFileByCopy (from, to, mayChange, refusal);

        if (! from.isDirectory())
            return MoveResult::failed;

        if (! linksafe::copyTree (from, to, mayChange))
            return MoveResult::failed;

        if (! linksafe::removeTree (from, mayChange, refusal))
            return from.exists() || from.isSymbolicLink() ? MoveResult::originalKept : MoveResult::moved;

        return MoveResult::moved;
    }
}
