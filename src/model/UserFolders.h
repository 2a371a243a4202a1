#pragma once

#include <JuceHeader.h>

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

// Where a path really lands once every symbolic link in it is followed, the
// last part included; a path that does not exist (yet) lands where its folder
// lands. An empty File when the links go round in a circle.
juce::File resolvedLocation (const juce::File& file);

// Whether the path, resolved, is the folder (resolved too) or lies inside it.
bool landsInside (const juce::File& file, const juce::File& folder);

// Whether the path lands in the plug-in's backup folder. The backups are kept
// read-only: only the plug-in's backup writer puts files there.
bool isInBackupFolder (const juce::File& file);
