/*
 * Caches the glyph layouts of fitted text in one process-wide hash table keyed by font, text,
 * area, justification, line limit and minimum horizontal scale. FittedText::draw skips calls that
 * would draw nothing, then hands the key to the singleton. The singleton lays out the text on a
 * miss and draws the stored arrangement while holding a single lock.
 */
#include "widgets/FittedText.h"

#include <unordered_map>

namespace
{
    struct FittedTextKey
    {
        juce::Font font;
        juce::String text;
        juce::Rectangle<int> area;
        int justification;
        int maximumNumberOfLines;
        float minimumHorizontalScale;

        bool operator== (const FittedTextKey& other) const noexcept
        {
            // The cheap integer and float fields are compared first, and the string and font last.
            return area == other.area && justification == other.justification
                && maximumNumberOfLines == other.maximumNumberOfLines
                && minimumHorizontalScale == other.minimumHorizontalScale
                && text == other.text && font == other.font;
        }
    };

    struct FittedTextKeyHash
    {
        size_t operator() (const FittedTextKey& key) const noexcept
        {
            // The hash mixes the text, the area, the justification, the line limit and the font
            // height. Other font attributes and the horizontal scale are left to operator==, so
            // keys that differ only there can share a bucket but remain distinct entries.
            auto h = (size_t) key.text.hashCode64();
            const auto mix = [&h] (size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };

            mix ((size_t) key.area.getX());
            mix ((size_t) key.area.getY());
            mix ((size_t) key.area.getWidth());
            mix ((size_t) key.area.getHeight());
            mix ((size_t) key.justification);
            mix ((size_t) key.maximumNumberOfLines);
            mix (std::hash<float>() (key.font.getHeight()));
            return h;
        }
    };

    // Every text laid out, until there are too many; then the table starts again.
    // Any thread may draw, so the table is locked while it is used.
    class FittedTextArrangements : private juce::DeletedAtShutdown
    {
    public:
        ~FittedTextArrangements() override    { clearSingletonInstance(); }

        void draw (juce::Graphics& g, FittedTextKey&& key)
        {
            const juce::ScopedLock sl (lock);
            auto found = arrangements.find (key);

            if (found == arrangements.end())
            {
                constexpr size_t mostKept = 2048;

                // Reaching 2048 entries drops the whole table rather than single entries, which
                // bounds memory at the cost of laying out every text again afterwards.
                if (arrangements.size() >= mostKept)
                    arrangements.clear();

                juce::GlyphArrangement arrangement;
                arrangement.addFittedText (key.font, key.text,
                                           (float) key.area.getX(), (float) key.area.getY(),
                                           (float) key.area.getWidth(), (float) key.area.getHeight(),
                                           juce::Justification (key.justification), key.maximumNumberOfLines,
                                           key.minimumHorizontalScale);
                // The key is moved into the table and is not used again after this.
                found = arrangements.emplace (std::move (key), std::move (arrangement)).first;
            }

            // Drawing also happens under the lock, because another thread could otherwise clear
            // the table and destroy the arrangement while it is in use.
            found->second.draw (g);
        }

        JUCE_DECLARE_SINGLETON (FittedTextArrangements, false)

    private:
        juce::CriticalSection lock;
        std::unordered_map<FittedTextKey, juce::GlyphArrangement, FittedTextKeyHash> arrangements;
    };

    JUCE_IMPLEMENT_SINGLETON (FittedTextArrangements)
}

void FittedText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                       juce::Justification justification, int maximumNumberOfLines, float minimumHorizontalScale)
{
    // Empty text, an empty area, or an area outside the clip returns before the lock is taken, and
    // nothing is added to the table.
    if (text.isEmpty() || area.isEmpty() || ! g.getInternalContext().clipRegionIntersects (area))
        return;

    FittedTextArrangements::getInstance()->draw (g, { g.getCurrentFont(), text, area, justification.getFlags(),
                                                      maximumNumberOfLines, minimumHorizontalScale });
}
