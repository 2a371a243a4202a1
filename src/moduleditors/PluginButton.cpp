/*
 * Draws and drives the modulator buttons. A look-and-feel paints a power symbol in the left
 * square, one bar per intensity, and the caption; PluginButton feeds it the modulator's state.
 * Each button takes its look from a pool of spares and returns it there when destroyed, so the
 * look's outline and font caches outlive single buttons. The button listens to its modulator and
 * copies the bypass flag and the intensities, scaled to -1..1, into its look on every message. It
 * turns clicks on the square into bypass edits, command-wheel moves into intensity edits and other
 * clicks into opening the editor.
 */
#include "moduleditors/PluginButton.h"
#include "moduleditors/ModulatorMessages.h"
#include "widgets/FittedText.h"
#include "widgets/Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

const juce::Colour ButtonWithIntensityMarkerLookAndFeel::positiveColour (0xFF1E90FF);
const juce::Colour ButtonWithIntensityMarkerLookAndFeel::negativeColour (0xFF800000);
const juce::Colour ButtonWithIntensityMarkerLookAndFeel::activeIconColour (0xFF40E0D0);

// A small cache of filled outlines. Each get compares size and pixel scale exactly, and when eight
// are held the earliest one made is dropped to make room.
class ButtonWithIntensityMarkerLookAndFeel::PowerSymbolOutlines
{
public:
    // The stroked outline of the symbol in a button of the given size, exactly as
    // Graphics::strokePath would build it at that pixel scale.
    const juce::Path& get (float w1, float h1, float pixelScale)
    {
        for (auto& entry : entries)
            if (entry.w1 == w1 && entry.h1 == h1 && entry.pixelScale == pixelScale)
                return entry.outline;

        if (entries.size() >= maxEntries)
            entries.erase (entries.begin());

        entries.push_back ({ w1, h1, pixelScale, strokedSymbol (w1, h1, pixelScale) });
        return entries.back().outline;
    }

private:
    // Example: a button 100 by 21 gives w1 99 and h1 20, so the symbol sits in the 20-wide left
    // square with centre (10.5, 10.5) and radius 5. The arc runs clockwise from 30 to 330 degrees
    // off twelve o'clock, leaving a gap at the top for a stem that reaches up to y 4.5.
    static juce::Path strokedSymbol (float w1, float h1, float pixelScale)
    {
        const auto square = std::min (w1, h1);
        const juce::Point<float> centre (0.5f * square + 0.5f, 0.5f * h1 + 0.5f);
        const auto radius = h1 / 4.0f;

        juce::Path power;
        power.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                             juce::degreesToRadians (30.0f), juce::degreesToRadians (330.0f), true);
        power.startNewSubPath (centre);
        power.lineTo (centre.x, centre.y - 1.2f * radius);

        juce::Path outline;
        // The symbol is stroked once at the physical pixel scale and the result is filled at paint
        // time, which saves a stroke on every paint.
        juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, power, {}, pixelScale);
        return outline;
    }

    struct Entry
    {
        float w1, h1, pixelScale;
        juce::Path outline;
    };

    // Buttons change size only when the header is resized; a few sizes are plenty.
    static constexpr size_t maxEntries = 8;
    std::vector<Entry> entries;
};

// One font object per height, shared by every button: the framework compares fonts
// for every text drawn and every glyph looked up, and copies of one font are equal
// at a glance.
class ButtonWithIntensityMarkerLookAndFeel::ButtonFonts
{
public:
    juce::Font get (float height)
    {
        // A spin lock guards the list, so callers on different threads never see it half changed.
        // When eight fonts are held, the earliest one goes.
        const juce::SpinLock::ScopedLockType sl (lock);

        for (const auto& font : fonts)
            if (font.getHeight() == height)
                return font;

        if (fonts.size() >= maxFonts)
            fonts.erase (fonts.begin());

        fonts.emplace_back (height, juce::Font::plain);
        return fonts.back();
    }

private:
    static constexpr size_t maxFonts = 8;
    juce::SpinLock lock;
    std::vector<juce::Font> fonts;
};

ButtonWithIntensityMarkerLookAndFeel::ButtonWithIntensityMarkerLookAndFeel() = default;
ButtonWithIntensityMarkerLookAndFeel::~ButtonWithIntensityMarkerLookAndFeel() = default;

juce::Colour ButtonWithIntensityMarkerLookAndFeel::bypassedIconColour()
{
    return juce::Colour (gComponentDefaultBG).brighter (0.4f);
}

void ButtonWithIntensityMarkerLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                 const juce::Colour& backgroundColour,
                                                                 bool shouldDrawButtonAsHighlighted,
                                                                 bool shouldDrawButtonAsDown)
{
    // Both sizes are one less than the button's, and the outline starts at 0.5, so its 1-pixel
    // edge sits on whole pixels. An empty button gives sizes of zero, not negative ones.
    const auto w1 = (float) std::max (0, button.getWidth() - 1);
    const auto h1 = (float) std::max (0, button.getHeight() - 1);
    const auto square = std::min (w1, h1);

    // Focus raises the saturation and a disabled button draws at half opacity; pressing or
    // hovering then moves the colour towards contrast.
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        base = base.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    // Nothing painted in a fully transparent colour changes a pixel, so it is skipped.
    const juce::Rectangle<float> outline (0.5f, 0.5f, w1, h1);

    if (! base.isTransparent())
    {
        g.setColour (base);
        g.fillRoundedRectangle (outline, 1.0f);
    }

    // colourOf answers from the colours the button stored on its first paint instead of searching
    // each time.
    if (const auto edge = colourOf (button, juce::ComboBox::outlineColourId); ! edge.isTransparent())
    {
        g.setColour (edge);
        g.drawRoundedRectangle (outline, 1.0f, 1.0f);
    }

    // One bar per intensity, always growing to the right of the power square; only its
    // colour tells the sign.
    const auto n = (int) intensities.size();

    if (n > 0)
    {
        // Example: h1 20 and two intensities give bars 9.25 high at y 1 and 10.75, half a pixel
        // apart. With w1 99 a full-scale value is 78.5 long and 0.5 gives 39.25, each capped at
        // the 79 pixels right of the square.
        const auto barHeight = (h1 - 0.5f * (float) (n + 1)) / (float) n;
        const auto fullLength = w1 - h1 - 0.5f;

        for (int i = 0; i < n; ++i)
        {
            const auto v = intensities[(size_t) i];
            const auto magnitude = (float) std::abs (v);

            if (magnitude <= std::numeric_limits<float>::epsilon())
                continue;

            g.setColour (v < 0.0 ? negativeColour : positiveColour);
            g.fillRect (juce::Rectangle<float> (square + 0.5f, 1.0f + (float) i * (barHeight + 0.5f),
                                                std::min (w1 - square, magnitude * fullLength),
                                                std::max (0.0f, barHeight)));
        }
    }

    g.setColour (bypassed ? bypassedIconColour() : activeIconColour);
    // The cache key includes the context's physical pixel scale, so moving to a screen of
    // different density builds a new outline.
    g.fillPath (powerSymbols->get (w1, h1, g.getInternalContext().getPhysicalPixelScaleFactor()));
}

juce::Colour ButtonWithIntensityMarkerLookAndFeel::colourOf (const juce::Button& button, int colourId) const
{
    // Only the button that filled knownColours is answered from it, and only for these three ids;
    // any other button or id is looked up.
    if (&button == knownColours.button)
    {
        switch (colourId)
        {
            case juce::ComboBox::outlineColourId:   return knownColours.outline;
            case juce::TextButton::textColourOffId: return knownColours.textOff;
            case juce::TextButton::textColourOnId:  return knownColours.textOn;
            default:                                break;
        }
    }

    return button.findColour (colourId);
}

juce::Font ButtonWithIntensityMarkerLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Example: a button 21 high asks for 16.8 and gets 16; one 15 high gets 12.
    return buttonFonts->get (std::min (0.8f * (float) buttonHeight, 16.0f));
}

void ButtonWithIntensityMarkerLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                           bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (colourOf (button, button.getToggleState() ? juce::TextButton::textColourOnId
                                                           : juce::TextButton::textColourOffId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Example: a button 100 by 21 with a 16-high font starts its text at 20, past the power
    // square, with a vertical indent of 4. Its corner is 10, so the right indent is 7 (4 when
    // joined on the right), leaving a width of 73.
    const int height = button.getHeight();
    const int leftIndent = std::max (0, height - 1);
    const int yIndent = std::min (4, juce::roundToInt (0.3 * height));
    const int corner = std::min (button.getWidth(), height) / 2;
    const int rightIndent = std::min (juce::roundToInt (0.6f * font.getHeight()),
                                      2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        FittedText::draw (g, button.getButtonText(), { leftIndent, yIndent, textWidth, height - 2 * yIndent },
                          juce::Justification::centred, 2);
}

//==============================================================================
namespace
{
    // Looks of buttons that have gone, handed to the next buttons made. Message
    // thread only, as the buttons are; the framework deletes it when it shuts down.
    class SpareButtonLooks : private juce::DeletedAtShutdown
    {
    public:
        // Clearing the instance makes getInstanceWithoutCreating return null from then on, so
        // looks returned after shutdown are deleted instead of pooled.
        ~SpareButtonLooks() override    { clearSingletonInstance(); }

        // The most recently given look is handed out first; an empty pool makes a new one.
        std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel> take()
        {
            if (spares.empty())
                return std::make_unique<ButtonWithIntensityMarkerLookAndFeel>();

            auto look = std::move (spares.back());
            spares.pop_back();
            return look;
        }

        void give (std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel> look) noexcept
        {
            // Enough for the panels of a large pattern; more go.
            constexpr size_t mostKept = 256;

            if (spares.size() >= mostKept)
                return;

            // A reused look must start blank. knownColours still names its last button, and a new
            // button at the same address would otherwise draw with that button's cached colours.
            look->intensities.clear();
            look->bypassed = false;
            look->knownColours = {};

            try
            {
                spares.push_back (std::move (look));
            }
            catch (...)
            {
                // Out of memory: this one goes instead.
            }
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SpareButtonLooks)

    private:
        std::vector<std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel>> spares;
    };

    JUCE_IMPLEMENT_SINGLETON (SpareButtonLooks)
}

void PluginButton::ReturnLookForReuse::operator() (ButtonWithIntensityMarkerLookAndFeel* look) const noexcept
{
    // The look goes into a unique_ptr first, so it is deleted when the pool is already gone or
    // declines it.
    std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel> owned (look);

    if (auto* spares = SpareButtonLooks::getInstanceWithoutCreating())
        spares->give (std::move (owned));
}

std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel, PluginButton::ReturnLookForReuse> PluginButton::takeLook()
{
    // getInstance makes the pool on first use. The look is moved under the returning deleter, so
    // destroying the button puts it back in the pool.
    return std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel, ReturnLookForReuse> (
        SpareButtonLooks::getInstance()->take().release());
}

PluginButton::PluginButton (const juce::String& name, Modulator* modulatorToShow)
    : juce::TextButton (name),
      look (takeLook()),
      modulator (modulatorToShow)
{
    if (modulator != nullptr)
        ModulatorMessages::startListening (*modulator, this);

    setLookAndFeel (look.get());

    if (modulator != nullptr)
        copyModulatorState (*modulator);

    // The timer's gesture begins and ends go to the modulator's listeners like any other message.
    timeouter.sendGesturesThrough ([this] (ModulationStateChangeType change) { send (change); });
}

PluginButton::~PluginButton()
{
    if (modulator != nullptr)
        ModulatorMessages::stopListening (*modulator, this);

    // The look member is destroyed, and so returned to the pool, after this body; the button lets
    // go of it first.
    setLookAndFeel (nullptr);
    onOpenEditor = nullptr;
    timeouter.shutDown();
}

void PluginButton::send (ModulationStateChangeType change)
{
    if (modulator != nullptr)
        ModulatorMessages::sendStateChange (*modulator, modulator->getType(), change);
}

void PluginButton::copyModulatorState (const Modulator& source)
{
    const auto values = source.getIntensities();
    // The count is numIntensities held between 0 and the number of values given, so a larger count
    // never reads past them.
    const auto count = (size_t) std::clamp (source.numIntensities, 0, (int) values.size());

    look->intensities.clear();

    // Both ends of the intensity range map to 1 and -1.
    for (size_t i = 0; i < count; ++i)
    {
        const auto v = values[i];
        double scaled = 0.0;

        // Example: with intensityMax 2 a value of 1 becomes 0.5, and with intensityMin -0.5 a
        // value of -0.25 becomes -0.5. A range with no positive or no negative end maps that side
        // to 0.
        if (v >= 0.0)
            scaled = source.intensityMax > 0.0 ? v / source.intensityMax : 0.0;
        else
            scaled = source.intensityMin < 0.0 ? -v / source.intensityMin : 0.0;

        look->intensities.push_back (scaled);
    }

    look->bypassed = source.bypassed.load();
}

void PluginButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // As the framework paints a text button, with the colours found once.
    if (! coloursKnown)
    {
        // These are kept until colourChanged or lookAndFeelChanged clears coloursKnown. Handing
        // them to the look lets colourOf skip its searches.
        buttonColour = findColour (buttonColourId);
        buttonOnColour = findColour (buttonOnColourId);
        look->knownColours = { this, findColour (juce::ComboBox::outlineColourId),
                               findColour (textColourOffId), findColour (textColourOnId) };
        coloursKnown = true;
    }

    auto& lf = getLookAndFeel();
    lf.drawButtonBackground (g, *this, getToggleState() ? buttonOnColour : buttonColour,
                             shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    lf.drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void PluginButton::colourChanged()
{
    coloursKnown = false;
    juce::TextButton::colourChanged();
}

void PluginButton::lookAndFeelChanged()
{
    coloursKnown = false;
    juce::TextButton::lookAndFeelChanged();
}

// Asks every listener for the current state, but only for a modulator with Direct intensity.
void PluginButton::mouseEnter (const juce::MouseEvent&)
{
    // The framework's own enter handling would highlight the button; it stays flat.
    if (modulator != nullptr && modulator->intensityType == Modulator::IntensityType::Direct)
        ModulatorMessages::sendCurrentStateRequest (*modulator);
}

void PluginButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.position.x < (float) getHeight())
    {
        // The power square: a click toggles the bypass, as one undo step. The framework's
        // release handling is left out, so no click is counted.
        if (e.mouseWasDraggedSinceMouseDown() || modulator == nullptr)
            return;

        send (ModulationStateChangeType::GestureBegin);
        modulator->bypassed.exchange (! modulator->bypassed.load());
        send (ModulationStateChangeType::GestureEnd);
        return;
    }

    // The framework's release handling may run onClick, after which the button may be gone; the
    // safe pointer is then null and no editor is opened.
    juce::Component::SafePointer<PluginButton> safeThis (this);
    juce::TextButton::mouseUp (e);

    if (safeThis != nullptr && onOpenEditor && ! e.mouseWasDraggedSinceMouseDown())
        onOpenEditor (e);
}

void PluginButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Without the command key, or for a modulator without Direct intensity, the wheel goes to the
    // framework as usual.
    if (! e.mods.isCommandDown() || modulator == nullptr
        || modulator->intensityType != Modulator::IntensityType::Direct)
    {
        juce::TextButton::mouseWheelMove (e, wheel);
        return;
    }

    timeouter.touch();

    // The modulator is checked again after touch, whose gesture message goes out through send to
    // every listener, before it is written.
    if (modulator == nullptr)
        return;

    // Each unit of deltaY moves the first intensity by 0.5, held to the intensity range: 0.2 with
    // a deltaY of 0.1 becomes 0.25.
    auto x = modulator->getIntensities()[0] + 0.5 * (double) wheel.deltaY;
    x = x < modulator->intensityMin ? modulator->intensityMin : std::min (x, modulator->intensityMax);

    modulator->setIntensity (x);
    send (ModulationStateChangeType::ValueChanged);
}

void PluginButton::modulatorStateChanged (const Modulator* source, ModulationType, ModulationStateChangeType)
{
    // Any change, including the button's own messages, copies the state anew and repaints.
    if (source == nullptr || source != modulator)
        return;

    copyModulatorState (*source);
    repaint();
}

void PluginButton::modulatorAbandoned (const Modulator* abandoned)
{
    // From then on every edit path returns early, and the destructor no longer unregisters.
    if (abandoned == modulator)
        modulator = nullptr;
}
