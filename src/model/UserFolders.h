#pragma once

#include <JuceHeader.h>

#include "model/LinkSafeFiles.h"

// Names shared by the document, its dialogs and the plug-in's backups.
inline const juce::String unnamedFileName { "Unnamed" };
inline const juce::String APP_EXTENSION { ".sng" };
inline const juce::String USER_SEQUENCE_DIR_NAME { "userdata" };
inline const juce::String BACKUP_DIR_NAME { "backup" };

// The program's folder "Kelm AUDIO"/name inside the user's application-data
// folder, created level by level when missing. The path is returned even when a
// level cannot be created (later writes then simply fail).
juce::String getDefaultDirectory (const juce::String& name);

// Full path of "ApplicationSetting.xml" inside getDefaultDirectory (appName).
juce::String getAppSettingFilePath (const juce::String& appName);

// By the paths alone: the file is the folder or lies below it.
bool isSameOrInside (const juce::File& file, const juce::File& folder);

// Where a path really lands once every symbolic link in it is followed, the
// last part included; a path that does not exist (yet) lands where its folder
// lands. An empty File when the links go round in a circle. The same resolution
// the writers use (linksafe::resolve), so what is checked is what is written.
juce::File resolvedLocation (const juce::File& file);

// Whether the path, resolved, is the folder (resolved too) or lies inside it.
bool landsInside (const juce::File& file, const juce::File& folder);

// What the program's own saves, renames and removals may change: places in the
// document store ("User Data"), also once every link on the way is followed, and
// never anything among the backups, which only the plug-in's backup writer fills.
struct DocumentStoreRule
{
    juce::File userData;
    juce::File backups;

    // The folders inside getDefaultDirectory ("Pulsewright").
    static DocumentStoreRule ofThisUser();

    // Why nothing may be written, renamed or removed at the path; empty when it may.
    // Judged by where the path lands once its links are followed, however it is
    // spelled; a path spelled inside the backups is refused in any case.
    juce::String whyWriteIsRefused (const juce::File& file) const;

    // The same for a place already resolved (linksafe::resolve); a refusal calls
    // it `shownName`.
    juce::String whyPlaceIsRefused (const juce::File& resolved, const juce::String& shownName) const;

    // whyPlaceIsRefused as the check the writers make right before they act on
    // the place a path resolved to.
    linksafe::PlaceCheck placeCheckFor (const juce::File& file) const;
};
