// The plug-in's state block and the backups written with it.
//
// Threads: hosts save and restore the state on a thread of their choosing (an
// LV2 host on Linux uses its own main thread, which is not the plug-in's message
// thread). The document belongs to the message thread: its editors read it
// there without locks and its listeners are components. So every read and
// write of the document is handed to the message thread while the host's
// thread waits; only the backup files are written on the host's thread.

#include "engine/PluginProcessor.h"

#include "model/AlertSeam.h"
#include "model/DocumentFileFormat.h"
#include "model/FileReplacement.h"
#include "model/LinkSafeFiles.h"
#include "model/UserFolders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The block comes from outside. A path that is not well-formed UTF-8 keeps
    // its well-formed characters and gets U+FFFD for each broken byte, so that
    // the document's path is always text, as every path the program writes is.
    juce::String readPath (const char* bytes, size_t length)
    {
        if (documentfile::isWellFormedUtf8 (bytes, length))
            return juce::String::fromUTF8 (bytes, (int) length);

        juce::MemoryOutputStream repaired (length + 16);

        for (size_t i = 0; i < length;)
        {
            const auto lead = (juce::uint8) bytes[i];
            const size_t size = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3
                              : (lead & 0xf8) == 0xf0 ? 4 : 0;

            if (size > 0 && i + size <= length && documentfile::isWellFormedUtf8 (bytes + i, size))
            {
                repaired.write (bytes + i, size);
                i += size;
            }
            else
            {
                repaired.write ("\xef\xbf\xbd", 3);
                ++i;
            }
        }

        return juce::String::fromUTF8 (static_cast<const char*> (repaired.getData()), (int) repaired.getDataSize());
    }

    // The moment a backup's name holds (compact ISO 8601 with milliseconds and
    // the offset, as getBackupFileName writes it), or -1 for a name of another form.
    juce::int64 timeInBackupName (const juce::String& fileName)
    {
        if (! fileName.endsWith (APP_EXTENSION))
            return -1;

        const auto stamp = fileName.dropLastCharacters (APP_EXTENSION.length());

        // The shortest stamp ends in "Z", the longest in an offset of five.
        if (stamp.length() != 20 && stamp.length() != 24)
            return -1;

        const auto isDigitAt = [&stamp] (int i) { return juce::CharacterFunctions::isDigit (stamp[i]); };

        // yyyymmddThhmmss.mmm, then Z or +hhmm / -hhmm
        for (int i : { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 16, 17, 18 })
            if (! isDigitAt (i))
                return -1;

        if (stamp[8] != 'T' || stamp[15] != '.')
            return -1;

        const auto zone = stamp.substring (19);
        const bool validZone = zone == "Z"
                               || (zone.length() == 5 && (zone[0] == '+' || zone[0] == '-')
                                   && zone.substring (1).containsOnly ("0123456789"));

        return validZone ? juce::Time::fromISO8601 (stamp).toMilliseconds() : -1;
    }

    // Backups of every instance in this process go through here one at a time, so
    // two of them never take the same name.
    std::mutex backupMutex;

    // Makes room for one more backup in the open backup folder. Only files named
    // as the backup writer names them are backups: anything else, whatever its
    // extension, is never counted or removed. The time in the name orders them
    // to the millisecond (file times read in whole seconds here, and a host may
    // save several times a second).
    void pruneBackupsIn (int folder, int keep)
    {
        std::vector<std::pair<juce::int64, juce::String>> byAge;

        for (const auto& entry : linksafe::entriesIn (folder))
            if (! entry.isLink && entry.isFile)
                if (const auto named = timeInBackupName (entry.name); named >= 0)
                    byAge.emplace_back (named, entry.name);

        std::stable_sort (byAge.begin(), byAge.end(),
                          [] (const auto& a, const auto& b) { return a.first > b.first; });

        const auto survivors = (size_t) juce::jmax (0, keep - 1);

        for (size_t i = survivors; i < byAge.size(); ++i)
            ::unlinkat (folder, byAge[i].second.toRawUTF8(), 0);
    }
}

//==============================================================================
void TempelloPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::String path;
    bool modified = false;
    juce::MemoryBlock documentText;

    runOnMessageThreadAndWait ([&]
    {
        path = document.filePath;
        modified = document.modified;

        juce::MemoryOutputStream text (documentText, false);
        document.exportAsXML (text);
    }, messageThreadHandOverTimeoutMs);

    {
        // Replaces the host's block; closing the stream cuts it to what was written.
        juce::MemoryOutputStream out (destData, false);
        out.writeString (path);
        out.writeByte (modified ? 1 : 0);
        out.write (documentText.getData(), documentText.getSize());
    }

    writeBackup (documentText);
}

void TempelloPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto size = data != nullptr && sizeInBytes > 0 ? (size_t) sizeInBytes : (size_t) 0;

    runOnMessageThreadAndWait ([this, data, size] { restoreState (data, size); },
                               messageThreadHandOverTimeoutMs);
}

// Message thread (see runOnMessageThreadAndWait).
void TempelloPluginAudioProcessor::restoreState (const void* data, size_t size)
{
    static const char empty = 0;
    const auto* bytes = size > 0 ? static_cast<const char*> (data) : &empty;

    juce::MemoryInputStream in (bytes, size, false);

    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto pathLength = zero != nullptr ? (size_t) (zero - bytes) : size;

    const auto restoredPath = readPath (bytes, pathLength);
    in.setPosition ((juce::int64) std::min (size, pathLength + 1));

    const bool restoredModified = ! in.isExhausted() && in.readByte() != 0;

    // A block whose document cannot be read leaves everything as it was: taking
    // its path alone would let a later save write this content over that file.
    auto problem = documentfile::ReadProblem::unreadable;
    documentbudget::Verdict verdict;

    if (! document.importFromXML (in, &problem, &verdict))
    {
        // The one refusal that is no damage: the user is told what was not
        // restored, and why.
        if (problem == documentfile::ReadProblem::tooLarge)
            alerts::showMessage ("Restore", "The sequence saved in this project could not be restored.\n\n"
                                                + verdict.describe() + " The current sequence is unchanged.");
        return;
    }

    document.filePath = restoredPath;
    document.filePathFromHostState = restoredPath;
    document.modified = restoredModified;

    document.notifyListeners (DocInfoUpdateListener::AllCategories, false);
}

//==============================================================================
juce::File TempelloPluginAudioProcessor::getBackupFolder()
{
    return juce::File (getDefaultDirectory ("Pulsewright")).getChildFile (BACKUP_DIR_NAME);
}

juce::String TempelloPluginAudioProcessor::getBackupFileName (juce::Time time)
{
    return time.toISO8601 (false) + APP_EXTENSION;
}

void TempelloPluginAudioProcessor::pruneBackups (const juce::File& backupFolder, int keep)
{
    const auto folder = linksafe::openFolderItself (backupFolder);

    if (folder.isOpen())
        pruneBackupsIn (folder.get(), keep);
}

juce::File TempelloPluginAudioProcessor::writeBackupFile (const juce::File& backupFolder, juce::Time now,
                                                          const juce::MemoryBlock& documentText)
{
    const std::lock_guard<std::mutex> lock (backupMutex);

    // The backup folder itself, never a link in its place: a link would lead the
    // pruning to someone's songs.
    juce::File realFolder;
    const auto folder = linksafe::openFolderItself (backupFolder, &realFolder);

    if (! folder.isOpen())
        return {};

    pruneBackupsIn (folder.get(), maximumBackups);

    // Two backups within one millisecond: the later one is named a millisecond
    // on, so neither replaces the other and the names keep their order.
    const auto taken = [&folder] (const juce::String& name)
    {
        struct stat info {};
        return ::fstatat (folder.get(), name.toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };

    auto name = getBackupFileName (now);

    for (int step = 1; taken (name) && step < 1000; ++step)
        name = getBackupFileName (now + juce::RelativeTime::milliseconds (step));

    if (taken (name))
        return {};

    // Written by the real path of the folder opened, and only while that path
    // still leads there without a link.
    const bool written = filereplacement::replaceFile (realFolder.getChildFile (name),
                                                       [&documentText] (juce::OutputStream& out)
                                                       {
                                                           return out.write (documentText.getData(), documentText.getSize());
                                                       },
                                                       16384,
                                                       [realFolder] (const juce::File& resolved)
                                                       {
                                                           return resolved.getParentDirectory() == realFolder
                                                                      ? juce::String()
                                                                      : juce::String ("Not the backup folder.");
                                                       });

    return written ? backupFolder.getChildFile (name) : juce::File();
}

// Host's thread: every failure here is silent, and the state block has already
// been produced whatever happens.
void TempelloPluginAudioProcessor::writeBackup (const juce::MemoryBlock& documentText)
{
    const juce::File userFolder (getDefaultDirectory ("Pulsewright"));

    // Made when missing; a link or anything else in their place is left alone.
    for (const auto& name : { USER_SEQUENCE_DIR_NAME, BACKUP_DIR_NAME })
        if (const auto folder = userFolder.getChildFile (name); ! folder.exists() && ! folder.isSymbolicLink())
            linksafe::makeFolder (folder);

    // The backup is the document text the state block carries: the same bytes a
    // save of the document writes, taken from the same moment.
    writeBackupFile (userFolder.getChildFile (BACKUP_DIR_NAME), juce::Time::getCurrentTime(), documentText);
}

//==============================================================================
bool TempelloDocument::mayOverwriteFilePath() const
{
    if (filePath.isEmpty() || ! juce::File::isAbsolutePath (filePath))
        return false;

    // A path a save in place would refuse, only to tell the user to save under
    // another name, is saved under a new name straight away: a backup that was
    // opened, a path outside "User Data" (one a host handed back), a file that has
    // become a link to elsewhere, a document the user made read-only, one whose
    // name is too long to save.
    const juce::File file (filePath);
    using Kind = filereplacement::Failure::Kind;

    if (DocumentStoreRule::ofThisUser().whyWriteIsRefused (file).isNotEmpty())
        return false;

    if (const auto obstacle = filereplacement::whyReplacingIsRefused (file).kind;
        obstacle == Kind::readOnly || obstacle == Kind::nameTooLong)
        return false;

    if (filePath != filePathFromHostState)
        return true;

    return file.existsAsFile() && glanceFile (filePath);
}
