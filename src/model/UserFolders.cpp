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
