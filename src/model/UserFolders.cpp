#include "model/UserFolders.h"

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
    return linksafe::resolve (file);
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

//==============================================================================
namespace
{
    bool userFoldersSameOrInside (const juce::File& file, const juce::File& folder)
    {
        return folder != juce::File() && (file == folder || file.isAChildOf (folder));
    }
}

DocumentStoreRule DocumentStoreRule::ofThisUser()
{
    const juce::File folder (getDefaultDirectory ("Pulsewright"));
    return { folder.getChildFile (USER_SEQUENCE_DIR_NAME), folder.getChildFile (BACKUP_DIR_NAME) };
}

juce::String DocumentStoreRule::whyWriteIsRefused (const juce::File& file) const
{
    if (userFoldersSameOrInside (file, backups))
        return "Backups are read-only.";

    if (! userFoldersSameOrInside (file, userData))
        return "\"" + file.getFileName() + "\" lies outside \"User Data\".";

    return whyPlaceIsRefused (resolvedLocation (file), file.getFileName());
}

juce::String DocumentStoreRule::whyPlaceIsRefused (const juce::File& resolved, const juce::String& shownName) const
{
    const auto realBackups = resolvedLocation (backups);

    if (resolved != juce::File() && realBackups != juce::File() && userFoldersSameOrInside (resolved, realBackups))
        return "Backups are read-only.";

    const auto realUserData = resolvedLocation (userData);

    if (resolved == juce::File() || realUserData == juce::File() || ! userFoldersSameOrInside (resolved, realUserData))
        return "\"" + shownName + "\" leads outside \"User Data\" (it is, or lies in, a link to elsewhere), "
               "so it is not changed from here.";

    return {};
}

linksafe::PlaceCheck DocumentStoreRule::placeCheckFor (const juce::File& file) const
{
    return [rule = *this, shownName = file.getFileName()] (const juce::File& resolved)
    {
        return rule.whyPlaceIsRefused (resolved, shownName);
    };
}
