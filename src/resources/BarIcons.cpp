/*
 * Builds each bar icon as a juce::Path on a 24 x 24 grid and hands it out as bytes in the
 * framework's serialised path format. Line art is first stroked into an outline, then combined
 * with solid shapes, so each icon ends up as regions a button can fill. Each accessor builds its
 * block in a function-local static on the first call, which the language initialises once even
 * across threads. Later calls return a reference to that same block.
 */
#include "resources/BarIcons.h"

namespace
{
    // Writes the path's own binary form into a memory stream and returns those bytes. Callers keep
    // the result in their static block.
    juce::MemoryBlock serialise (const juce::Path& path)
    {
        juce::MemoryOutputStream out;
        path.writePathToStream (out);
        return out.getMemoryBlock();
    }

    // The buttons fill their icons: line art is turned into its outline first.
    juce::Path stroked (const juce::Path& lines, float thickness)
    {
        // Curved joints and rounded ends; thickness is in grid units, so 1.8 is 1.8 of the 24
        // units across.
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, lines);
        return outline;
    }

    // With zero line thickness only the triangular head is drawn, pointing from "from" toward
    // "tip"; size serves as both head width and length.
    juce::Path arrowHead (juce::Point<float> tip, juce::Point<float> from, float size)
    {
        juce::Path head;
        head.addArrow ({ from, tip }, 0.0f, size, size);
        return head;
    }
}

namespace BarIcons
{
    const juce::MemoryBlock& bypassIconSVG()
    {
        // The lambda runs once, when the static is first initialised.
        static const auto data = []
        {
            juce::Path wave;
            // Two cubic half-waves cross y 12 at x 3, 12 and 21; the new subpath below keeps the
            // slash from joining the wave's end.
            wave.startNewSubPath (3.0f, 12.0f);
            wave.cubicTo (6.0f, 4.0f, 9.0f, 4.0f, 12.0f, 12.0f);
            wave.cubicTo (15.0f, 20.0f, 18.0f, 20.0f, 21.0f, 12.0f);
            wave.startNewSubPath (4.0f, 20.0f);
            wave.lineTo (20.0f, 4.0f);
            return serialise (stroked (wave, 1.8f));
        }();

        return data;
    }

    const juce::MemoryBlock& infoIconSVG()
    {
        static const auto data = []
        {
            juce::Path ring;
            ring.addEllipse (3.0f, 3.0f, 18.0f, 18.0f);
            // Only the ring is stroked, leaving its middle open; the dot and the bar are added
            // afterwards as filled shapes.
            auto icon = stroked (ring, 1.6f);
            icon.addEllipse (10.8f, 6.5f, 2.4f, 2.4f);
            icon.addRoundedRectangle (10.9f, 10.5f, 2.2f, 7.5f, 0.8f);
            return serialise (icon);
        }();

        return data;
    }

    const juce::MemoryBlock& importIconSVG()
    {
        static const auto data = []
        {
            juce::Path lines;
            lines.startNewSubPath (12.0f, 3.0f);
            lines.lineTo (12.0f, 13.0f);
            lines.startNewSubPath (4.0f, 14.0f);
            lines.lineTo (4.0f, 20.0f);
            lines.lineTo (20.0f, 20.0f);
            lines.lineTo (20.0f, 14.0f);
            auto icon = stroked (lines, 1.8f);
            // The head is added unstroked over the lower end of the shaft, so it stays solid.
            icon.addPath (arrowHead ({ 12.0f, 16.0f }, { 12.0f, 10.0f }, 7.0f));
            return serialise (icon);
        }();

        return data;
    }

    const juce::MemoryBlock& separateByPitchIconSVG()
    {
        static const auto data = []
        {
            juce::Path icon;
            // Each bar is 3 high, so its centre is 1.5 below its top: 10.5 gives 12 on the left,
            // and 4, 10.5 and 17 give 5.5, 12 and 18.5 on the right, the ends of the fork's
            // prongs.
            icon.addRoundedRectangle (2.0f, 10.5f, 7.0f, 3.0f, 1.0f);
            icon.addRoundedRectangle (15.0f, 4.0f, 7.0f, 3.0f, 1.0f);
            icon.addRoundedRectangle (15.0f, 10.5f, 7.0f, 3.0f, 1.0f);
            icon.addRoundedRectangle (15.0f, 17.0f, 7.0f, 3.0f, 1.0f);

            juce::Path fork;
            // Each prong restarts at (9, 12), so stroking yields three separate rounded lines
            // rather than one joined polyline.
            fork.startNewSubPath (9.0f, 12.0f);
            fork.lineTo (15.0f, 5.5f);
            fork.startNewSubPath (9.0f, 12.0f);
            fork.lineTo (15.0f, 12.0f);
            fork.startNewSubPath (9.0f, 12.0f);
            fork.lineTo (15.0f, 18.5f);
            icon.addPath (stroked (fork, 1.2f));
            return serialise (icon);
        }();

        return data;
    }

    const juce::MemoryBlock& chordIconSVG()
    {
        static const auto data = []
        {
            juce::Path icon;

            for (auto y : { 16.0f, 11.0f, 6.0f })
            {
                juce::Path head;
                // The ellipse is centred on the origin, so the rotation tilts it about its own
                // centre before translation moves it to (9, y).
                head.addEllipse (-3.2f, -2.2f, 6.4f, 4.4f);
                head.applyTransform (juce::AffineTransform::rotation (-0.35f).translated (9.0f, y));
                icon.addPath (head);
            }

            juce::Path stem;
            stem.startNewSubPath (12.0f, 16.0f);
            stem.lineTo (12.0f, 2.0f);
            stem.startNewSubPath (3.0f, 21.0f);
            stem.lineTo (21.0f, 21.0f);
            icon.addPath (stroked (stem, 1.4f));
            return serialise (icon);
        }();

        return data;
    }

    const juce::MemoryBlock& autoScrollXIconSVG()
    {
        static const auto data = []
        {
            juce::Path icon;
            // Two arrows run 10 units out from the centre (12, 12), one each way, each with a
            // shaft 2 thick and a head 8 wide and 6 long.
            icon.addArrow ({ 12.0f, 12.0f, 2.0f, 12.0f }, 2.0f, 8.0f, 6.0f);
            icon.addArrow ({ 12.0f, 12.0f, 22.0f, 12.0f }, 2.0f, 8.0f, 6.0f);
            return serialise (icon);
        }();

        return data;
    }

    const juce::MemoryBlock& pointerIconSVG()
    {
        static const auto data = []
        {
            juce::Path icon;
            icon.startNewSubPath (6.0f, 2.0f);
            icon.lineTo (6.0f, 19.0f);
            icon.lineTo (10.0f, 15.0f);
            icon.lineTo (13.0f, 22.0f);
            icon.lineTo (16.0f, 21.0f);
            icon.lineTo (13.0f, 14.0f);
            icon.lineTo (18.0f, 14.0f);
            // Closing the seven-point outline makes it a region the button fills.
            icon.closeSubPath();
            return serialise (icon);
        }();

        return data;
    }

    const juce::MemoryBlock& penIconSVG()
    {
        static const auto data = []
        {
            juce::Path icon;
            icon.startNewSubPath (3.0f, 21.0f);
            icon.lineTo (4.5f, 15.5f);
            icon.lineTo (16.0f, 4.0f);
            icon.lineTo (20.0f, 8.0f);
            icon.lineTo (8.5f, 19.5f);
            icon.closeSubPath();
            return serialise (icon);
        }();

        return data;
    }

    const juce::MemoryBlock& eraseIconSVG()
    {
        static const auto data = []
        {
            juce::Path body;
            // Centred on the origin so that rotating by -0.785 radians, about minus 45 degrees,
            // tilts it in place before it is moved to (12, 11).
            body.addRoundedRectangle (-8.0f, -4.5f, 16.0f, 9.0f, 1.5f);
            body.applyTransform (juce::AffineTransform::rotation (-0.785f).translated (12.0f, 11.0f));

            juce::Path line;
            line.startNewSubPath (6.0f, 21.0f);
            line.lineTo (20.0f, 21.0f);

            // The filled body is the base; the stroked baseline is added beside it.
            auto icon = body;
            icon.addPath (stroked (line, 1.4f));
            return serialise (icon);
        }();

        return data;
    }
}
