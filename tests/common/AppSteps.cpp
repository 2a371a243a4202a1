/*
 * Carries out on-screen steps that several end-to-end drivers share. It finds windows by polling
 * the virtual display's window list. It locates widgets by walking the twin's component tree and
 * turns their local centres into screen points for Input to click. useFileDialog chains these:
 * wait for a framed window named "File", find its name field and button in the twin's chooser
 * content, wait for it to hold still, type, click, and wait for the window to vanish. Each failure
 * sets the problem text and returns false.
 */
#include "common/AppSteps.h"

#include "common/ImportChooserTwin.h"

#include "model/TempelloDocument.h"
#include "widgets/ConitguousButton.h"

namespace appsteps
{
    // Depth-first and pre-order: a child and all of its descendants are visited before its next
    // sibling; the parent itself is never visited.
    void forEachDescendant (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
    {
        for (auto* child : parent.getChildren())
        {
            visit (*child);
            forEachDescendant (*child, visit);
        }
    }

    juce::Point<int> cellCentre (const LayoutTwin& twin, const ConitguousButton& grid, int col, int row)
    {
        // Cell sizes are kept as floats so uneven widths spread evenly; e.g. width 300 and 7
        // columns give w ≈ 42.86, so column 2's centre is x = round(42.86 × 2.5) = 107 in grid
        // coordinates before the twin maps it to the screen.
        const auto w = (float) grid.getWidth() / (float) grid.cols;
        const auto h = (float) grid.getHeight() / (float) grid.rows;
        return twin.screenPoint (grid, { juce::roundToInt (w * ((float) col + 0.5f)), juce::roundToInt (h * ((float) row + 0.5f)) });
    }

    std::optional<xserver::WindowInfo> waitForOtherWindow (appdriver::VirtualDisplay& display, appdriver::AppSession& app,
                                                           bool menu, int timeoutMs)
    {
        std::optional<xserver::WindowInfo> found;
        // The main window is looked up once, before polling; when none is found, every other size
        // check still applies and any matching window counts.
        const auto main = app.findMainWindow();

        appdriver::waitFor ([&]
        {
            // menu = true picks override-redirect windows (menus, tooltips), false picks framed
            // ones; 1-pixel windows are skipped, and with several matches the last one listed
            // wins.
            for (const auto& w : display.windows())
                if (w.overrideRedirect == menu && (! main.has_value() || w.id != main->id) && w.width > 1 && w.height > 1)
                    found = w;

            return found.has_value();
        }, timeoutMs);

        return found;
    }

    bool waitForWindowGone (appdriver::VirtualDisplay& display, unsigned long window, int timeoutMs)
    {
        // Also true at once for an id that was never on the display.
        return appdriver::waitFor ([&]
        {
            for (const auto& w : display.windows())
                if (w.id == window)
                    return false;

            return true;
        }, timeoutMs);
    }

    bool openFolderInImportChooser (appdriver::Input& input, unsigned long window, const ImportChooserTwin& twin,
                                    const juce::File& folder)
    {
        // Each step runs only if the one before it worked; ctrl+a selects the old path so the
        // typed one replaces it.
        return input.click (twin.pathBox()) && input.press ("ctrl+a", window)
                 && input.type (folder.getFullPathName(), window) && input.press ("Return", window);
    }

    bool useFileDialog (appdriver::VirtualDisplay& display, appdriver::Input& input, appdriver::AppSession& app,
                        LayoutTwin& twin, const juce::String& name, const juce::String& buttonText,
                        juce::String& problem, const std::function<void (const juce::Image&)>& beforeClick,
                        bool pointerStays)
    {
        const auto dialog = waitForOtherWindow (display, app, false);

        if (! dialog.has_value() || dialog->name != "File")
        {
            problem = "the File dialog did not open";
            return false;
        }

        // The content comes from the twin's document, so screen positions hold only while the
        // twin's layout matches the running program's.
        auto* content = dynamic_cast<juce::Component*> (twin.document().fileChooserSaver.get());

        if (content == nullptr)
        {
            problem = "the twin has no dialog content";
            return false;
        }

        // The framework's dialog frame: a title bar, resizable with a corner resizer.
        const juce::Rectangle<int> dialogBounds (dialog->x, dialog->y, dialog->width, dialog->height);
        const auto contentOnScreen = LayoutTwin::dialogContentOnScreen (dialogBounds, *content, true, true);
        const auto at = [&] (juce::Component& c)
        {
            // The component's centre, mapped into the content's coordinates and shifted by the
            // content's screen position.
            return contentOnScreen.getPosition() + content->getLocalArea (&c, c.getLocalBounds()).getCentre();
        };

        auto* nameField = findDescendant<juce::TextEditor> (*content);
        juce::Button* button = nullptr;

        forEachDescendant (*content, [&] (juce::Component& c)
        {
            // When several buttons carry the text, the last one visited is used.
            if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == buttonText)
                button = b;
        });

        if (nameField == nullptr || button == nullptr)
        {
            problem = "the dialog has no name field or no " + buttonText + " button";
            return false;
        }

        // Typing starts once the dialog is drawn.
        appdriver::waitFor ([&]
        {
            // Still means two captures 30 ms apart are equal; the wait's result is ignored, so
            // typing goes ahead after 10 s regardless.
            const auto a = display.capture (dialogBounds);
            juce::Thread::sleep (30);
            return appdriver::imagesEqual (a, display.capture (dialogBounds));
        }, 10000);

        if (! input.click (at (*nameField)) || ! input.press ("ctrl+a", dialog->id) || ! input.type (name, dialog->id))
        {
            problem = "could not type the name";
            return false;
        }

        if (beforeClick != nullptr)
            beforeClick (display.capture (app.getBounds().getUnion (dialogBounds)));

        if (! input.click (at (*button)))
        {
            problem = "could not click " + buttonText;
            return false;
        }

        if (! pointerStays)
            input.moveTo ({ 2, 2 });

        if (! waitForWindowGone (display, dialog->id))
        {
            problem = "the File dialog stayed open";
            return false;
        }

        return true;
    }
}
