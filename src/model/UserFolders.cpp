/*
 * Locates the program's folders in the user's application-data folder, creating any missing level,
 * and decides whether a save, rename or removal may touch a path. A path is judged both as it is
 * spelled and after resolvedLocation follows its links. DocumentStoreRule holds the user-data and
 * backup folders and answers with a reason, which is empty when the change is allowed.
 * placeCheckFor wraps that same judgement so that a writer can repeat it on the resolved place
 * right before it acts.
 */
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

bool isSameOrInside (const juce::File& file, const juce::File& folder)
{
    // The empty-folder test keeps two empty Files, such as two failed resolutions, from counting
    // as the same place.
    return folder != juce::File() && (file == folder || file.isAChildOf (folder));
}

juce::File resolvedLocation (const juce::File& file)
{
    return linksafe::resolve (file);
}

bool landsInside (const juce::File& file, const juce::File& folder)
{
    const auto where = resolvedLocation (file);
    const auto inside = resolvedLocation (folder);

    // A path whose links go round in a circle resolves to an empty File and never counts as
    // inside.
    return where != juce::File() && isSameOrInside (where, inside);
}

//==============================================================================
namespace
{
    const juce::String backupsAreReadOnly { "Backups are read-only." };
}

DocumentStoreRule DocumentStoreRule::ofThisUser()
{
    const juce::File folder (getDefaultDirectory ("Pulsewright"));
    return { folder.getChildFile (USER_SEQUENCE_DIR_NAME), folder.getChildFile (BACKUP_DIR_NAME) };
}

juce::String DocumentStoreRule::whyWriteIsRefused (const juce::File& file) const
{
    // This is tested on the spelling first, so a path written inside the backups is refused even
    // when it resolves elsewhere.
    if (isSameOrInside (file, backups))
        return backupsAreReadOnly;

    // Where the path lands decides, so a path spelled through a link to "User
    // Data" is as good as the direct one, and one through a link to the backups
    // is refused as they are.
    const auto why = whyPlaceIsRefused (resolvedLocation (file), file.getFileName());

    // A refusal for leading elsewhere is reworded when the path is not even spelled inside User
    // Data.
    if (why.isNotEmpty() && why != backupsAreReadOnly && ! isSameOrInside (file, userData))
        return "\"" + file.getFileName() + "\" lies outside \"User Data\".";

    return why;
}

juce::String DocumentStoreRule::whyPlaceIsRefused (const juce::File& resolved, const juce::String& shownName) const
{
    const auto realBackups = resolvedLocation (backups);

    if (resolved != juce::File() && realBackups != juce::File() && isSameOrInside (resolved, realBackups))
        return backupsAreReadOnly;

    const auto realUserData = resolvedLocation (userData);

    if (resolved == juce::File() || realUserData == juce::File() || ! isSameOrInside (resolved, realUserData))
        return "\"" + shownName + "\" leads outside \"User Data\" (it is, or lies in, a link to elsewhere), "
               "so it is not changed from here.";

    return {};
}

linksafe::PlaceCheck DocumentStoreRule::placeCheckFor (const juce::File& file) const
{
    // The rule is copied into the check by value, so the check stays usable after this object is
    // gone.
    return [rule = *this, shownName = file.getFileName()] (const juce::File& resolved)
    {
        return rule.whyPlaceIsRefused (resolved, shownName);
    };
}
