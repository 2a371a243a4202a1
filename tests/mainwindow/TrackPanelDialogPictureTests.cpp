// Pictures (scripts/pictures.sh) of what a user opens from a track panel: the
// key-strip menu with two of its submenus open, the "Note range" dialog and the
// track colour dialog, each over the editor showing its track panels.

#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "editors/KeyStripCommands.h"
#include "editors/NoteRangeSettingView.h"
#include "mainwindow/ColorPicker.h"
#include "model/Tempello.h"
#include "widgets/Palette.h"

#include <set>

using namespace mainwindowtest;

namespace
{
    // A busy document in an editor a little larger than the default, its tracks in
    // colours of their own, the second one showing its lanes.
    struct PanelPictureScene
    {
        PanelPictureScene()
        {
            makeBusy (doc);
            const juce::Colour colours[] = { juce::Colours::orange, juce::Colours::limegreen, juce::Colours::deepskyblue,
                                             juce::Colours::hotpink, juce::Colours::gold, juce::Colours::mediumpurple };
            int index = 0;
            for (auto& t : doc.selectedPattern->tracks)
                t->trackColour = colours[index++ % 6];

            auto& second = *doc.selectedPattern->tracks[1];
            second.setNoteRange ({ 36, 79 });
            second.lockedScaleKey = 9;
            second.lockedScale = std::make_unique<Scale> (*ScaleMananger::getInstance().findScale ("Natural Minor"));

            root = makeRoot (doc);
            root->setSize (1000, 700);
            root->getPatternView()->getTrackPanels()[1]->toggleLevelLanes();

            // On the display, in front: a menu stays open only in the foreground.
            // The pointer waits outside, so that no item is drawn hovered.
            window = std::make_unique<guitest::TestWindow> (*root);
            juce::Desktop::setMousePosition ({ 1270, 1010 });
            guitest::pumpMessages();
        }

        ~PanelPictureScene()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            guitest::dismissAllModals();
            window.reset();
            root.reset();
            guitest::pumpMessages();
            PianoRoll::pencilCursor.reset();
            PianoRoll::eraserCursor.reset();
        }

        // The editor with a desktop window drawn over it where it stands.
        juce::Image withWindowOver (juce::Component& window, const juce::String& name)
        {
            auto image = guitest::render (*root, {}, juce::Colours::black);
            const auto windowImage = guitest::render (window);
            {
                juce::Graphics g (image);
                const auto at = window.getScreenPosition() - root->getScreenPosition();
                g.drawImageAt (windowImage, at.x, at.y);
            }
            testsupport::saveImageIfRequested (image, name);
            return image;
        }

        TrackPanel& panel (size_t i) { return *root->getPatternView()->getTrackPanels().at (i); }

        TempelloDocument doc { true };
        std::unique_ptr<TempelloMainComponent> root;
        std::unique_ptr<guitest::TestWindow> window;
    };

    const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return it.getItem().subMenu.get();
        return nullptr;
    }

    // How far below its menu's top an item's row starts, as the look sizes the rows.
    int rowTop (const juce::PopupMenu& menu, const juce::String& text, juce::LookAndFeel& look)
    {
        int y = look.getPopupMenuBorderSize();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().text == text && ! it.getItem().isSeparator)
                return y;

            int w = 0, h = 0;
            look.getIdealPopupMenuItemSize (it.getItem().text, it.getItem().isSeparator, -1, w, h);
            y += h;
        }

        return y;
    }

    // Menus shown inside the editor, so that a picture of the editor holds them.
    juce::Component* showInside (juce::PopupMenu menu, juce::Component& root, juce::Point<int> topLeft)
    {
        const auto before = root.getNumChildComponents();
        menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&root)
                                                      .withTargetScreenArea ({ topLeft.x, topLeft.y, 1, 1 }));
        guitest::pumpMessages (50);
        return root.getNumChildComponents() > before ? root.getChildComponent (root.getNumChildComponents() - 1) : nullptr;
    }
}

TEST (Pictures, KeyStripMenuOverTheTrackPanels)
{
    GUI_TEST_REQUIRES_DISPLAY();

    // Opened at the key strip of a locked, ranged track; then one cascade as a user
    // would open it: "Note range" in one picture, "Add" > "Every 4 step" in another.
    for (bool addCascade : { false, true })
    {
        SCOPED_TRACE (addCascade ? "add" : "note range");
        PanelPictureScene scene;
        auto& roll = *scene.panel (1).pianoRoll;
        auto& look = roll.getLookAndFeel();
        const auto menu = roll.createKeyStripMenu (57);

        const auto strip = scene.root->getLocalPoint (&roll, juce::Point<int> (10, 30));
        auto* top = showInside (menu, *scene.root, strip);
        ASSERT_NE (top, nullptr);
        std::vector<juce::Component*> shown { top };

        const auto cascade = [&] (juce::Component& parent, const juce::PopupMenu& parentMenu, const juce::String& item)
        {
            const auto* sub = subMenuOf (parentMenu, item);
            EXPECT_NE (sub, nullptr) << item;
            auto* opened = sub != nullptr ? showInside (*sub, *scene.root, { parent.getRight() - 2,
                                                                           parent.getY() + rowTop (parentMenu, item, look) })
                                          : nullptr;
            EXPECT_NE (opened, nullptr) << item;
            if (opened != nullptr)
                shown.push_back (opened);
            return std::make_pair (opened, sub);
        };

        if (addCascade)
        {
            auto [add, addMenu] = cascade (*top, menu, "Add");
            ASSERT_NE (add, nullptr);
            cascade (*add, *addMenu, "Every 4 step");
        }
        else
        {
            auto [range, rangeMenu] = cascade (*top, menu, "Note range");
            ASSERT_NE (range, nullptr);

            // The longest text of the range submenu fits its menu.
            int w = 0, h = 0;
            look.getIdealPopupMenuItemSize ("Clear range limit [C1 - G4]", false, -1, w, h);
            EXPECT_GE (range->getWidth(), w);
        }

        const auto image = guitest::render (*scene.root, addCascade ? "trackpanel_keystrip_menu_add"
                                                                    : "trackpanel_keystrip_menu_range",
                                            juce::Colours::black);

        // Each menu is drawn in the look's menu colour, with text on it.
        for (auto* menuWindow : shown)
        {
            const auto area = menuWindow->getBounds().reduced (6);
            EXPECT_FALSE (area.isEmpty());
            const auto background = guitest::countPixels (image, area, juce::Colour (gComponentDefaultBG), 6);
            EXPECT_GT (background, area.getWidth() * area.getHeight() / 2);
            EXPECT_LT (background, area.getWidth() * area.getHeight()) << "the item texts";
        }
    }
}

TEST (Pictures, NoteRangeDialogOverTheTrackPanels)
{
    GUI_TEST_REQUIRES_DISPLAY();
    PanelPictureScene scene;
    auto& track = *scene.doc.selectedPattern->tracks[1];
    auto* window = NoteRangeSettingView::showDialog (scene.doc, track, scene.root.get());
    ASSERT_NE (window, nullptr);
    guitest::pumpMessages();

    const auto image = scene.withWindowOver (*window, "trackpanel_note_range_dialog");
    const auto at = window->getScreenPosition() - scene.root->getScreenPosition();
    auto& view = dynamic_cast<NoteRangeSettingView&> (*window->getContentComponent());

    // The row inside the dialog's background; both editors show their note by name.
    const auto content = view.getBounds() + at + window->getLocalPoint (&view, juce::Point<int>()) - view.getPosition();
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (content.getX() + 3, content.getY() + 3), juce::Colour (gCommonBG), 6));
    EXPECT_EQ (view.lowEditor.editor->getText(), "C1");
    EXPECT_EQ (view.highEditor.editor->getText(), "G4");

    const juce::Font editorFont = view.lowEditor.editor->getFont();
    EXPECT_LE (editorFont.getStringWidth ("G#-2"), view.lowEditor.editor->getWidth()) << "the widest name fits";
}

TEST (Pictures, TrackColourDialogOverTheTrackPanels)
{
    GUI_TEST_REQUIRES_DISPLAY();
    PanelPictureScene scene;
    auto& panel = scene.panel (2);
    const auto over = scene.root->getScreenPosition() + juce::Point<int> (600, 330);

    scene.root->showColorSelector (over, panel.track->trackColour);
    auto* window = guitest::findModal<juce::DialogWindow> ("Select track color");
    ASSERT_NE (window, nullptr);
    guitest::pumpMessages();

    const auto image = scene.withWindowOver (*window, "trackpanel_colour_dialog");
    const auto at = window->getScreenPosition() - scene.root->getScreenPosition();
    auto& picker = scene.root->colorPicker;

    // The hue strip runs through every hue; the OK button spans the bottom.
    const auto pickerArea = picker.getBounds() + at + window->getLocalPoint (&picker, juce::Point<int>());
    std::set<int> hueSixths;
    for (int y = pickerArea.getY(); y < pickerArea.getBottom(); ++y)
    {
        for (int x = pickerArea.getX(); x < pickerArea.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getSaturation() > 0.9f && c.getBrightness() > 0.9f)
                hueSixths.insert ((int) (c.getHue() * 6.0f) % 6);
        }
    }
    EXPECT_EQ (hueSixths.size(), 6u);
    EXPECT_EQ (picker.okButton.getBounds(), juce::Rectangle<int> (0, 280, 300, 20));
}
