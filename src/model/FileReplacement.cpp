#include "model/FileReplacement.h"

#include <thread>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // ".<name of the replaced file>.<8 hex digits>.saving": hidden, and ending in
    // an extension nothing else of ours lists.
    const juce::String temporaryExtension { ".saving" };
    constexpr int randomDigits = 8;

    // Symbolic links followed before a path counts as a circle (the system's own limit).
    constexpr int maxLinksFollowed = 40;

    void removeStaleTemporaries (const juce::File& folder)
    {
        const auto now = juce::Time::currentTimeMillis();

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + temporaryExtension,
                                                                juce::File::findFiles))
        {
            const auto& file = entry.getFile();

            if (filereplacement::isTemporaryName (file.getFileName())
                && ! file.isSymbolicLink()
                && now - entry.getModificationTime().toMilliseconds() > filereplacement::staleTemporaryAgeMs)
                file.deleteFile();
        }
    }

    // Creates a new, empty temporary file beside the target, never wider in its
    // permissions than the target (which it then takes exactly), so the content
    // is never readable by anyone the target keeps out.
    juce::File createTemporary (const juce::File& target)
    {
        juce::Random random;

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto digits = juce::String::toHexString (random.nextInt()).paddedLeft ('0', randomDigits);
            const auto temporary = target.getSiblingFile ("." + target.getFileName() + "." + digits + temporaryExtension);

           #if JUCE_WINDOWS
            if (! temporary.exists() && temporary.create().wasOk())
                return temporary;
           #else
            struct stat targetInfo {};
            const bool targetExists = ::stat (target.getFullPathName().toRawUTF8(), &targetInfo) == 0;
            const auto mode = targetExists ? (mode_t) (targetInfo.st_mode & 0777) : (mode_t) 0666;

            const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;

                return {};
            }

            // The umask may have taken bits away that the target has.
            const bool permissionsKept = ! targetExists || ::fchmod (fd, mode) == 0;
            ::close (fd);

            if (permissionsKept)
                return temporary;

            temporary.deleteFile();
            return {};
           #endif
        }

        return {};
    }

    // Replacing a large file gives back its pages when its last name goes, which
    // for a large document takes a good part of the time its text takes to write.
    // A second name made for it beforehand (a hard link, named as a temporary of
    // ours) keeps the rename from doing that; the name goes afterwards, on a thread
    // of its own. One left behind (the program ended in between) is an old
    // temporary that a later replacement in the folder removes.
    constexpr juce::int64 sizeWorthRemovingAside = (juce::int64) 8 << 20;

    juce::File nameForLaterRemoval (const juce::File& target)
    {
       #if JUCE_WINDOWS
        juce::ignoreUnused (target);
        return {};
       #else
        if (target.getSize() < sizeWorthRemovingAside)
            return {};

        juce::Random random;

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto digits = juce::String::toHexString (random.nextInt()).paddedLeft ('0', randomDigits);
            const auto name = target.getSiblingFile ("." + target.getFileName() + "." + digits + temporaryExtension);

            if (::link (target.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0)
                return name;

            if (errno != EEXIST)
                return {};
        }

        return {};
       #endif
    }

    void removeAside (const juce::File& name)
    {
        try
        {
            std::thread ([name] { name.deleteFile(); }).detach();
        }
        catch (...)
        {
            name.deleteFile();
        }
    }
}

namespace filereplacement
{
    juce::File followLinks (const juce::File& file)
    {
        auto current = file;

        for (int i = 0; i <= maxLinksFollowed; ++i)
        {
            if (! current.isSymbolicLink())
                return current;

            current = current.getLinkedTarget();
        }

        return {};
    }

    bool isTemporaryName (const juce::String& fileName)
    {
        if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporaryExtension))
            return false;

        const auto stem = fileName.dropLastCharacters (temporaryExtension.length());
        const auto digits = stem.getLastCharacters (randomDigits);

        return stem.length() > randomDigits + 2
               && stem[stem.length() - randomDigits - 1] == '.'
               && digits.containsOnly ("0123456789abcdef");
    }

    bool replaceFile (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write, size_t bufferSize)
    {
        const auto target = followLinks (file);

        if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
            return false;

        removeStaleTemporaries (target.getParentDirectory());

        const auto temporary = createTemporary (target);

        if (temporary == juce::File())
            return false;

        bool written = false;

        {
            juce::FileOutputStream out (temporary, bufferSize);

            if (out.openedOk())
            {
                written = write (out);
                out.flush();
                written = written && out.getStatus().wasOk();
            }
        }

        const auto oldName = written ? nameForLaterRemoval (target) : juce::File();

        if (written && temporary.replaceFileIn (target))
        {
            if (oldName != juce::File())
                removeAside (oldName);

            return true;
        }

        // The file is still there under its own name: its second name goes at once.
        if (oldName != juce::File())
            oldName.deleteFile();

        temporary.deleteFile();
        return false;
    }
}
