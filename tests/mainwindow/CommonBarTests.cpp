// The common bar: its layout for the elements asked for, the update button, and
// what its buttons tell the model and the listener.

#include "common/FakeUpdateFeed.h"
#include "common/GuiTestSupport.h"

#include "mainwindow/CommonBar.h"
#include "resources/KelmBinaryData.h"
#include "model/TempelloDocument.h"

#include <vector>

using Rect = juce::Rectangle<int>;

namespace
{
    // Every bypass write is appended to writes in order, so a test can tell whether hovering wrote
    // anything and what it wrote.
    struct FakeModel : public CommonBarModel
    {
        bool getBypassed() const override       { return bypassed; }
        void setBypassed (bool b) override      { bypassed = b; writes.push_back (b); }
        int getScalePercent() const override    { return scale; }
        void setScalePercent (int s) override   { scale = s; }

        bool bypassed = false;
        int scale = 100;
        std::vector<bool> writes;
    };

    // Each call is stored as its kind and the button's component name, or help:on / help:off for
    // the toggle.
    struct FakeListener : public CommonBar::Listener
    {
        void onConfigButton (juce::Component& b) override { calls.push_back ("config:" + b.getName()); }
        void onUndoButton (juce::Component& b) override   { calls.push_back ("undo:" + b.getName()); }
        void onRedoButton (juce::Component& b) override   { calls.push_back ("redo:" + b.getName()); }
        void onSpotHelpButton (bool on) override          { calls.push_back (on ? "help:on" : "help:off"); }

        std::vector<juce::String> calls;
    };

    constexpr auto editorElements = CommonBar::Power | CommonBar::Config | CommonBar::UndoRedo;

    struct Bar
    {
        // The members are declared model, listener, bar, so the model and listener are built
        // before the bar that takes them and are destroyed after it.
        explicit Bar (CommonBar::CommonBarElement elements = editorElements, int width = 880, int height = 24)
            : bar (model, listener, "Pulsewright", "1.6.1", elements)
        {
            bar.setBounds (0, 0, width, height);
        }

        FakeModel model;
        FakeListener listener;
        CommonBar bar;
    };

    void click (juce::Button& button)
    {
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        guitest::click (button, centre.x, centre.y);
    }
}

TEST (CommonBar, LaysOutTheEditorsElementsWithAndWithoutTheUpdateButton)
{
    Bar b;

    // From the left: power 0..22, then the logo span up to 155, undo at 155 and redo at 177, each
    // 22 wide; config sits at the right end, 880 - 22 = 858.
    EXPECT_EQ (b.bar.bypassButton->getBounds(), Rect (0, 0, 22, 24));
    EXPECT_EQ (b.bar.undoButton->getBounds(), Rect (155, 0, 22, 24));
    EXPECT_EQ (b.bar.redoButton->getBounds(), Rect (177, 0, 22, 24));
    EXPECT_EQ (b.bar.configButton->getBounds(), Rect (858, 0, 22, 24));
    // The label fills the space between redo and config: 858 - 199 = 659.
    EXPECT_EQ (b.bar.nameLabel.getBounds(), Rect (199, 0, 659, 24));
    EXPECT_EQ (b.bar.updateButton.getBounds(), Rect());
    EXPECT_EQ (b.bar.spotHelpButton->getBounds(), Rect()) << "not asked for";
    EXPECT_EQ (b.bar.scaleButton.getBounds(), Rect());

    b.bar.enableUpdateNotifier ("Update available", "https://example.invalid/download");
    // The update button is 100 wide right against config (858 - 100 = 758), inset 2 pixels top and
    // bottom, and the label shrinks by those 100 pixels to 559.
    EXPECT_EQ (b.bar.updateButton.getBounds(), Rect (758, 2, 100, 20));
    EXPECT_EQ (b.bar.nameLabel.getBounds(), Rect (199, 0, 559, 24));
    EXPECT_EQ (b.bar.updateButton.getButtonText(), "Update available");
}

TEST (CommonBar, ElementsAreCutInLayoutOrderWhenTheBarIsNarrow)
{
    struct Case
    {
        const char* what;
        CommonBar::CommonBarElement elements;
        int width;
        bool withUpdate;
        Rect label, update, config;
    };

    // With config at width - 22 and the label starting at 199: at 299 wide only 78 pixels remain,
    // so there is no update button; at 322 wide, 101 pixels fit the button at 200..300 but the 1
    // pixel left is too little for the label; at 272 wide, 51 pixels keep the label, and at 271
    // wide, 50 pixels lose it.
    const Case cases[] = {
        { "no elements: the label starts after the logo span", CommonBar::CommonBarElement (0), 400, false,
          { 133, 0, 267, 24 }, {}, {} },
        { "the update button needs more than 100 px left", editorElements, 299, true,
          { 199, 0, 78, 24 }, {}, { 277, 0, 22, 24 } },
        { "with 101 px left it shows and the label goes", editorElements, 322, true,
          {}, { 200, 2, 100, 20 }, { 300, 0, 22, 24 } },
        { "the label needs 51 px", editorElements, 272, false,
          { 199, 0, 51, 24 }, {}, { 250, 0, 22, 24 } },
        { "50 px are not enough for the label", editorElements, 271, false,
          {}, {}, { 249, 0, 22, 24 } },
        { "a bar narrower than power and logo", editorElements, 100, false,
          {}, {}, { 100, 0, 0, 24 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bar b (c.elements, c.width);

        if (c.withUpdate)
            b.bar.enableUpdateNotifier ("Update available", "https://example.invalid");

        EXPECT_EQ (b.bar.nameLabel.getBounds(), c.label);
        EXPECT_EQ (b.bar.updateButton.getBounds(), c.update);

        // Config bounds are checked only for cases that ask for the config element.
        if ((c.elements & CommonBar::Config) != 0)
            EXPECT_EQ (b.bar.configButton->getBounds(), c.config);
    }
}

TEST (CommonBar, SpotHelpAndScaleButtonsTakeTheirPlaceRightOfTheLabelWhenAskedFor)
{
    Bar b (editorElements | CommonBar::SpotHelp | CommonBar::UIScale);

    EXPECT_EQ (b.bar.configButton->getBounds(), Rect (858, 0, 22, 24));
    // Spot-help sits 22 pixels left of config and scale 48 pixels left of that, so the label ends
    // at 788: 788 - 199 = 589.
    EXPECT_EQ (b.bar.spotHelpButton->getBounds(), Rect (836, 0, 22, 24));
    EXPECT_EQ (b.bar.scaleButton.getBounds(), Rect (788, 0, 48, 24));
    EXPECT_EQ (b.bar.nameLabel.getBounds(), Rect (199, 0, 589, 24));
    EXPECT_EQ (b.bar.scaleButton.getButtonText(), "100%");
}

TEST (CommonBar, ShowsTheNameAVAndTheVersion)
{
    Bar b;
    EXPECT_EQ (b.bar.nameLabel.getText(), "Pulsewright v1.6.1");
    EXPECT_EQ (b.bar.nameLabel.getJustificationType(), juce::Justification (juce::Justification::centredRight));
}

TEST (CommonBar, PowerClicksSwitchTheBypassAndHoveringChangesNothing)
{
    Bar b;
    auto& power = *b.bar.bypassButton;
    // The power toggle is on when the plug-in is not bypassed, the inverse of the model's flag.
    EXPECT_TRUE (power.getToggleState()) << "on while not bypassed";

    power.mouseEnter (guitest::mouseAt (power, 5, 5));
    power.mouseExit (guitest::mouseAt (power, 50, 50));
    // Hovering may write to the model, but only the value it already holds, false.
    for (auto written : b.model.writes)
        EXPECT_FALSE (written);
    EXPECT_FALSE (b.model.bypassed);

    click (power);
    EXPECT_TRUE (b.model.bypassed);
    EXPECT_FALSE (power.getToggleState());

    click (power);
    EXPECT_FALSE (b.model.bypassed);

    FakeModel off;
    off.bypassed = true;
    FakeListener listener;
    // A bar built over an already-bypassed model starts with its power toggle off.
    CommonBar bypassedBar (off, listener, "P", "1", editorElements);
    EXPECT_FALSE (bypassedBar.bypassButton->getToggleState());
}

TEST (CommonBar, PowerDrivesTheDocumentsBypassWithoutMarkingItModified)
{
    TempelloDocument doc (true);
    // The document serves as both the model and the listener; its bypass lives in the atomic on,
    // which is false while bypassed.
    CommonBar bar (doc, doc, "Pulsewright", "1.6.1", editorElements);
    bar.setBounds (0, 0, 880, 24);

    click (*bar.bypassButton);
    EXPECT_FALSE (doc.on.load());
    EXPECT_TRUE (doc.getBypassed());

    click (*bar.bypassButton);
    EXPECT_TRUE (doc.on.load());
    // Bypass is not part of the saved document, so two switches leave modified clear.
    EXPECT_FALSE (doc.modified);
}

TEST (CommonBar, IconButtonsReportThemselvesToTheListener)
{
    Bar b (editorElements | CommonBar::SpotHelp);

    click (*b.bar.undoButton);
    click (*b.bar.redoButton);
    click (*b.bar.configButton);
    click (*b.bar.spotHelpButton);

    // The spot-help toggle reports on every state change (hover and press too);
    // after the click it reports on.
    std::vector<juce::String> buttons;
    juce::String lastHelp;
    for (auto& call : b.listener.calls)
        (call.startsWith ("help") ? lastHelp : buttons.emplace_back()) = call;

    EXPECT_EQ (buttons, (std::vector<juce::String> { "undo:Undo", "redo:Redo", "config:Config" }));
    EXPECT_EQ (lastHelp, "help:on");

    EXPECT_EQ (b.bar.undoButton->getTooltip(), "Undo");
    EXPECT_EQ (b.bar.redoButton->getTooltip(), "Redo");
    EXPECT_EQ (b.bar.configButton->getTooltip(), "Configuration");
    EXPECT_EQ (b.bar.bypassButton->getTooltip(), "Bypass");
}

TEST (CommonBar, UndoAndRedoButtonsStepTheDocumentsHistory)
{
    // Each Step moves the shared value by one, so value counts how many steps are currently
    // applied.
    struct Step : public Action
    {
        explicit Step (int& v) : value (v) {}
        void undo() override { --value; }
        void redo() override { ++value; }
        int& value;
    };

    TempelloDocument doc (true);
    CommonBar bar (doc, doc, "Pulsewright", "1.6.1", editorElements);
    bar.setBounds (0, 0, 880, 24);

    int value = 2;
    doc.actionManager.clear();
    doc.actionManager.push (new Step (value));
    doc.actionManager.push (new Step (value));

    // Cleared after the pushes, so each click's effect on the flag can be read on its own.
    doc.modified = false;

    click (*bar.undoButton);
    EXPECT_EQ (value, 1);
    EXPECT_TRUE (doc.modified);
    click (*bar.undoButton);
    EXPECT_EQ (value, 0);

    // Past either end of the history a button changes nothing, the flag included.
    doc.modified = false;
    // With both steps undone, a third undo leaves both value and flag as they were.
    click (*bar.undoButton);
    EXPECT_EQ (value, 0);
    EXPECT_FALSE (doc.modified);

    click (*bar.redoButton);
    EXPECT_EQ (value, 1);
    EXPECT_TRUE (doc.modified);
    click (*bar.redoButton);

    doc.modified = false;
    // Both steps are redone by now, so this extra redo leaves value at 2 and the flag clear.
    click (*bar.redoButton);
    EXPECT_EQ (value, 2);
    EXPECT_FALSE (doc.modified);
}

TEST (CommonBar, AnEmptyUpdateTextKeepsTheButtonHiddenButReplacesItsTarget)
{
    Bar b;
    // Cleared first, so the check below shows that enableUpdateNotifier set a handler even for
    // empty text.
    b.bar.updateButton.onClick = nullptr;

    b.bar.enableUpdateNotifier ({}, "https://example.invalid/a");
    EXPECT_EQ (b.bar.updateButton.getBounds(), Rect());
    EXPECT_TRUE (b.bar.updateButton.onClick != nullptr);
    EXPECT_EQ (b.bar.nameLabel.getBounds(), Rect (199, 0, 659, 24));
}

TEST (CommonBar, TheUpdateButtonOpensOnlyPlainWebAddressesAndNeverThroughAShell)
{
    // The address comes from a downloaded feed. The desktop's opener gets it as
    // an argument of its own; anything but a plain absolute web address is not
    // handed over at all.
    const struct { const char* url; bool opened; } cases[] = {
        { "https://example.com/download/pulsewright-1.7.0", true },
        { "http://example.com/a?b=c&d=e#top", true },
        { "", false },
        { "file:///usr/bin/xterm", false },
        { "/usr/bin/xterm", false },
        { "https://example.com/$(touch /tmp/owned)", false },
        { "https://example.com/`id`", false },
        { "https://example.com/\"; rm -rf ~; \"", false },
        { "https:///no-host", false },
    };

    // The recording launcher, made current by the scoped object, logs each process start instead
    // of running it.
    testsupport::RecordingBrowserLauncher launcher;
    testsupport::ScopedBrowserLauncher launching (launcher);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        Bar b;
        b.bar.enableUpdateNotifier ("Update available", c.url);
        EXPECT_EQ (CommonBar::mayOpenInBrowser (c.url), c.opened);

        click (b.bar.updateButton);

        const auto started = launcher.takeStarted();
        // An accepted address gives exactly one start whose arguments are the opener and the
        // address as two separate elements, with no command line to parse.
        if (c.opened)
            EXPECT_EQ (started, (std::vector<juce::StringArray> { { "xdg-open", c.url } }));
        else
            EXPECT_TRUE (started.empty());
    }
}

TEST (CommonBar, TheProcessStartTakesEachArgumentAsItStands)
{
    // Started for real, with a harmless program: text a shell would run is
    // only a file name here.
    const auto folder = testsupport::getTestHome().getChildFile ("launch-check");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    // The file name holds command substitution, backticks and a semicolon, which a shell would run
    // as commands.
    const auto literal = folder.getChildFile ("page$(touch ran)`touch ran2`;touch ran3");
    ASSERT_TRUE (BrowserLauncher::startDetachedProcess ({ "touch", literal.getFullPathName() }));
    // Polls for up to 5000 ms for touch to create the file under its literal name.
    EXPECT_TRUE (guitest::runUntil ([&literal] { return literal.existsAsFile(); }, 5000));

    guitest::pumpMessages (100);
    // After a further pump, exactly one file exists, the literal one, and no ran file appears in
    // the working directory.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("ran").existsAsFile());
    // Starting fails, returning false, both for a program that cannot be found and for an empty
    // argument list.
    EXPECT_FALSE (BrowserLauncher::startDetachedProcess ({ "pulsewright-no-such-program-here" }));
    EXPECT_FALSE (BrowserLauncher::startDetachedProcess ({}));

    EXPECT_EQ (BrowserLauncher::argumentsFor ("https://example.com/x"), juce::StringArray ("xdg-open", "https://example.com/x"));
    folder.deleteRecursively();
}

TEST (CommonBar, PaintsTheLogoFittedToTheBarRightOfThePowerButton)
{
    Bar b;
    const auto image = guitest::render (b.bar, "commonbar_880");

    // Black everywhere the logo is not.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (23, 12), juce::Colours::black, 0));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (150, 12), juce::Colours::black, 0));

    const auto logo = juce::ImageCache::getFromMemory (KelmBinaryData::logohorizontal_png,
                                                       KelmBinaryData::logohorizontal_pngSize);
    ASSERT_TRUE (logo.isValid());
    // The 341 by 50 source image is scaled down to fit a box about 124 by 19 pixels inside the
    // 24-pixel bar.
    EXPECT_EQ (logo.getWidth(), 341);
    EXPECT_EQ (logo.getHeight(), 50);

    // Something of the logo lands inside x 25..148, y 3..21 and nothing outside it
    // in the logo span.
    int inside = 0, outside = 0;
    // The scan covers the logo span, x 22 to 154, and counts any pixel more than 8 away from black
    // as drawn, either inside the logo's box or outside it.
    for (int y = 0; y < 24; ++y)
        for (int x = 22; x < 155; ++x)
            if (! guitest::colourNear (image.getPixelAt (x, y), juce::Colours::black, 8))
                (x >= 25 && x <= 148 && y >= 3 && y <= 21 ? inside : outside)++;

    EXPECT_GT (inside, 100);
    EXPECT_EQ (outside, 0);
}
