#include "model/UserFolders.h"

#if ! JUCE_WINDOWS
 #include <climits>
 #include <cstdlib>
#endif

juce::String getDefaultDirectory (const juce::String& name)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    const auto company = appData.getChildFile ("Kelm AUDIO");
    if (! company.isDirectory())
        company.createDirectory();

    const auto folder = company.getChildFile (name);
    if (! folder.isDirectory())
        folder.createDirectory();

    return folder.getFullPathName();
}

juce::String getAppSettingFilePath (const juce::String& appName)
{
    return juce::File (getDefaultDirectory (appName)).getChildFile ("ApplicationSetting.xml").getFullPathName();
}

juce::File resolvedLocation (const juce::File& file)
{
    // Symbolic links met on the way before a path counts as a circle (the
    // system's own limit).
    constexpr int maxLinks = 40;

    auto current = file;

    for (int links = 0; links <= maxLinks; ++links)
    {
        if (current == juce::File())
            return {};

       #if ! JUCE_WINDOWS
        char buffer[PATH_MAX + 1] = {};

        if (::realpath (current.getFullPathName().toRawUTF8(), buffer) != nullptr)
            return juce::File (juce::String (juce::CharPointer_UTF8 (buffer)));
       #endif

        const auto parent = current.getParentDirectory();

        if (parent == current)
            return current;

        if (! current.isSymbolicLink())
        {
            // Not there (yet): where its folder lands, plus its name.
            const auto folder = resolvedLocation (parent);
            return folder == juce::File() ? juce::File() : folder.getChildFile (current.getFileName());
        }

        // A link whose target is missing: follow it by hand.
        const auto target = current.getNativeLinkedTarget();

        if (target.isEmpty())
            return {};

        current = juce::File::isAbsolutePath (target) ? juce::File (target)
                                                      : resolvedLocation (parent).getChildFile (target);
    }

    return {};
}

bool landsInside (const juce::File& file, const juce::File& folder)
{
    const auto where = resolvedLocation (file);
    const auto inside = resolvedLocation (folder);

    return where != juce::File() && inside != juce::File() && (where == inside || where.isAChildOf (inside));
}

bool isInBackupFolder (const juce::File& file)
{
    const auto backups = juce::File (getDefaultDirectory ("Pulsewright")).getChildFile (BACKUP_DIR_NAME);
    return file == backups || file.isAChildOf (backups) || landsInside (file, backups);
}
