#pragma once

// Steps a person takes in the running program that more than one driver needs:
// finding what opened on the screen, the "File" dialog, and where the cells of
// the button grids are. Each returns whether it worked; why it did not goes to
// the problem text.

#include <JuceHeader.h>

#include "common/AppDriver.h"
#include "common/FindDescendant.h"
#include "common/LayoutTwin.h"

#include <functional>
#include <optional>

class ConitguousButton;
class ImportChooserTwin;

namespace appsteps
{
    using guitest::findDescendant;

    void forEachDescendant (juce::Component& parent, const std::function<void (juce::Component&)>& visit);

    // The middle of a cell of a grid of equal cells (the transport, the tools, the
    // pattern/song switch), on the screen.
    juce::Point<int> cellCentre (const LayoutTwin& twin, const ConitguousButton& grid, int col, int row = 0);

    // A window that came up besides the program's main window: a menu or tooltip
    // (a window no manager frames) or a dialog.
    std::optional<xserver::WindowInfo> waitForOtherWindow (appdriver::VirtualDisplay& display, appdriver::AppSession& app,
                                                           bool menu, int timeoutMs = 15000);

    bool waitForWindowGone (appdriver::VirtualDisplay& display, unsigned long window, int timeoutMs = 30000);

    // The import button's chooser, in its window, shows the folder: its path typed
    // into the path box, then Return. The chooser takes several files, so its name
    // box is read-only and cannot take a path.
    bool openFolderInImportChooser (appdriver::Input& input, unsigned long window, const ImportChooserTwin& twin,
                                    const juce::File& folder);

    // The "File" dialog that a click on the file-name button opened: the name typed
    // into its name field, then the button with that text clicked, and the dialog
    // gone. beforeClick, when given, sees the screen just before the button. The
    // pointer then leaves the window, unless it is to stay on the button.
    bool useFileDialog (appdriver::VirtualDisplay& display, appdriver::Input& input, appdriver::AppSession& app,
                        LayoutTwin& twin, const juce::String& name, const juce::String& buttonText,
                        juce::String& problem, const std::function<void (const juce::Image&)>& beforeClick = {},
                        bool pointerStays = false);
}
