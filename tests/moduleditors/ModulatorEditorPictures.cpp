// Pictures of the editor of every modulator kind, of an editor window and of the
// modulator button, at the sizes the program uses (scripts/pictures.sh writes them).

#include "ModEditorTestSupport.h"
#include "moduleditors/PluginButton.h"
#include "moduleditors/PluginWindow.h"
#include "widgets/Palette.h"

using namespace modedit;

namespace
{
    // Compares only the red, green and blue channels and ignores alpha; each channel may differ by
    // up to `tolerance` inclusive, so with 6 a channel 6 away still matches but one 7 away does
    // not.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
            && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
    }

    // Rows of the picture that hold something besides the background, and pixels
    // that are (nearly) white: text, knob pointers and value bars.
    struct Coverage { int paintedRows = 0; int whitePixels = 0; };

    // Visits every pixel once. A row counts as painted when any of its pixels is more than 6 off
    // gCommonBG in some channel. The white count uses the wider tolerance of 60 so that
    // antialiased text edges count too, and one pixel can count towards both.
    Coverage coverageOf (const juce::Image& image)
    {
        Coverage c;
        const auto background = juce::Colour (gCommonBG);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            bool painted = false;

            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto colour = pixels.getPixelColour (x, y);
                // Once a row is known to be painted, the `||` skips the background test for the
                // rest of the row, but the white test still runs on every pixel.
                painted = painted || ! near (colour, background, 6);
                c.whitePixels += near (colour, juce::Colours::white, 60) ? 1 : 0;
            }

            c.paintedRows += painted ? 1 : 0;
        }

        return c;
    }
}

TEST_F (Pictures, EditorOfEveryKind)
{
    const std::pair<const char*, const char*> kinds[] = {
        { "ShiftModulator", "shift" }, { "SwingModulator", "swing" }, { "HumanizeTiming", "timing_humanize" },
        { "TransformationTiming", "timing_transformation" }, { "Strum", "strum" }, { "Cycle", "cycle" },
        { "AccentModulator", "accent" }, { "HumanizeVelocity", "velocity_humanize" }, { "GainVelocity", "gain" },
        { "TransformationVelocity", "velocity_transformation" }, { "Gate", "gate" },
    };

    // Each kind gets a fresh TrackRig, so one kind's intensity or cycle settings never show up in
    // the next picture.
    for (auto [kind, name] : kinds)
    {
        SCOPED_TRACE (kind);
        TrackRig rig;
        auto& modulator = rig.byId (kind);
        // Kinds whose range goes below zero are drawn at -0.25, the others at 0.4, so no picture
        // shows a zero intensity.
        modulator.setIntensity (modulator.intensityMin < 0.0 ? -0.25 : 0.4);

        // Only the kind that casts to ArbitralDrawModulator gets drawn cycles, and its cycles must
        // already hold at least 16 steps. Velocity follows sin(i × 0.7) × 0.8 and so stays within
        // ±0.8 (step 0 gives 0, step 2 gives about 0.79); timing is 0.5 on every fourth step and
        // -0.2 elsewhere.
        if (auto* cycle = dynamic_cast<ArbitralDrawModulator*> (&modulator))
        {
            for (size_t i = 0; i < 16; ++i)
            {
                cycle->velocityCycle[i] = std::sin ((double) i * 0.7) * 0.8;
                cycle->timingCycle[i] = (i % 4 == 0) ? 0.5 : -0.2;
            }
            cycle->timingEnd = 12;
        }

        // The test owns the editor that getEditor returns and deletes it at the end of each pass.
        std::unique_ptr<ModulatorComponent> editor (modulator.getEditor());

        // Puts the pointer over the velocity drawing before the picture is taken, at x = 3.5 ×
        // 23.75 = 83.125 and y = 50.
        if (auto* cycleEditor = dynamic_cast<ArbitralDrawModulator::ArbitralDrawModulatorEditor*> (editor.get()))
            cycleEditor->velocityComp->mouseMove (guitest::mouseAt (*cycleEditor->velocityComp, 3.5f * 23.75f, 50.0f));

        // The name passed to render also names the saved picture.
        const auto image = guitest::render (*editor, juce::String ("moduleditors_editor_") + name);

        // The pixel 2 in from the left and 2 up from the bottom must stay the background colour.
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (2, image.getHeight() - 2), juce::Colour (gCommonBG)));
        const auto coverage = coverageOf (image);
        // More than half of the rows must be painted and more than 100 pixels near white, so an
        // empty or unstyled editor fails.
        EXPECT_GT (coverage.paintedRows, image.getHeight() / 2);
        EXPECT_GT (coverage.whitePixels, 100);
    }
}

TEST_F (Pictures, EditorWindow)
{
    TrackRig rig;
    auto& accent = rig.find<AccentModulator>();
    PluginWindow::WindowList list;
    auto* window = new PluginWindow (accent.getLongName(), accent.getEditor(), &list);
    // The pin is lit with dontSendNotification, so no pin callback runs and the picture shows the
    // pinned state.
    window->getPinButton().setToggleState (true, juce::dontSendNotification);

    const auto image = guitest::render (*window, "moduleditors_window_accent");

    // The title bar in the common background, the title text in it, the pin lit.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (60, 3), juce::Colour (gCommonBG)));
    // The box spans x 40 to 170 across the full 27-pixel title bar, where the centred title is
    // drawn.
    EXPECT_GT (guitest::countPixels (image, { 40, 0, 130, 27 }, juce::Colours::white, 80), 30);

    // This kind supplies a title long enough to be cut short.
    auto& velocity = rig.find<LargeFluctuationVelocity>();
    auto* longTitle = new PluginWindow (velocity.getLongName(), velocity.getEditor(), &list);
    const auto titleImage = guitest::render (*longTitle, "moduleditors_window_long_title");

    // The long title stops before the pin square.
    EXPECT_EQ (guitest::countPixels (titleImage, { 172, 2, 4, 22 }, juce::Colours::white, 80), 0);
}

TEST_F (Pictures, ModulatorButtonAtThreeIntensities)
{
    // The cases are zero, a negative value and the positive maximum, so each bar colour is seen
    // both present and absent.
    const std::pair<double, const char*> cases[] = { { 0.0, "0" }, { -0.5, "minus_half" }, { 1.0, "1" } };

    for (auto [intensity, name] : cases)
    {
        // The modulator stands alone with no TrackRig.
        ShiftModulator shift;
        shift.setIntensity (intensity);
        PluginButton button (shift.getShortName(), &shift);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG));
        button.setSize (120, 24);

        const auto image = guitest::render (button, juce::String ("moduleditors_button_intensity_") + name);

        const auto maroon = guitest::countPixels (image, image.getBounds(), juce::Colour (0xFF800000), 10);
        const auto blue = guitest::countPixels (image, image.getBounds(), juce::Colour (0xFF1E90FF), 10);
        // Maroon may appear only for a negative intensity and blue only for a positive one. At 0.0
        // neither may appear.
        EXPECT_EQ (maroon > 0, intensity < 0.0);
        EXPECT_EQ (blue > 0, intensity > 0.0);
        EXPECT_GT (guitest::countPixels (image, { 24, 4, 96, 16 }, juce::Colours::white, 80), 20);   // "Shift"
    }
}
