#include "model/Track.h"

#include "model/Action.h"
#include "model/Tempello.h"
#include "model/XmlTextWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
    // The fixed chain order a file is brought back into; the type names as files hold them.
    const char* const chainOrder[] = {
        "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
        "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
        "Strum", "Cycle", "Gate"
    };

    constexpr int defaultStepsPerBeat = 4;

    const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const char* childName)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (childName))
                return child;

        return nullptr;
    }

    int boolAsInt (bool b) { return b ? 1 : 0; }

    // Names made once: building an identifier from text looks it up in the
    // framework's string pool, under a lock, every time.
    struct NoteIds
    {
        const juce::Identifier note { "Note" }, subNote { "SubNote" }, index { "Index" }, noteNo { "NoteNo" },
            durationTick { "DurationTick" }, velocity { "Velocity" }, substepDiv { "SubstepDiv" },
            ssDivMethod { "ssDivMethod" }, selected { "selected" }, muted { "muted" },
            probability { "Probability" }, deltaVelRelAdditive { "DeltaVelRelAdditive" };
    };

    // Whole numbers as the framework writes them. The small ones a note is mostly
    // made of (steps, note numbers, lengths up to a beat, divisions, flags) have
    // their texts made once and shared, instead of a new string per attribute.
    void setInteger (juce::XmlElement& element, const juce::Identifier& name, int value)
    {
        static const std::vector<juce::String> texts = []
        {
            std::vector<juce::String> made;
            made.reserve (1024);

            for (int i = 0; i < 1024; ++i)
                made.emplace_back (i);

            return made;
        }();

        if (value >= 0 && value < (int) texts.size())
            element.setAttribute (name, texts[(size_t) value]);
        else
            element.setAttribute (name, value);
    }

    // The two values most notes hold (probability 1, sub-note delta 0), written
    // exactly as the framework writes any double, without converting them anew.
    void setNumber (juce::XmlElement& element, const juce::Identifier& name, double value)
    {
        static const juce::String zero = juce::var (0.0).toString();
        static const juce::String one = juce::var (1.0).toString();

        if (value == 0.0 && ! std::signbit (value))
            element.setAttribute (name, zero);
        else if (value == 1.0)
            element.setAttribute (name, one);
        else
            element.setAttribute (name, value);
    }
}

//==============================================================================
juce::XmlElement* Track::exportToXML (bool withoutNotes) const
{
    auto* element = new juce::XmlElement ("Track");
    const auto range = getNoteRange();

    element->setAttribute ("uuid", uuid);
    element->setAttribute ("size", (int) grid.size());
    element->setAttribute ("subdiv", subdiv);
    element->setAttribute ("name", name);
    element->setAttribute ("mute", mute);
    element->setAttribute ("solo", solo);
    element->setAttribute ("rec", rec);
    element->setAttribute ("selected", boolAsInt (selected));
    element->setAttribute ("midiOutID", midiOutID);
    element->setAttribute ("midiOutChannel", midiOutChannel);
    element->setAttribute ("trackHeight", trackHeight);
    element->setAttribute ("viewType", viewType ? "step" : "pianoroll");
    element->setAttribute ("verticalZoom", verticalZoom);
    element->setAttribute ("showDetailView", boolAsInt (showDetailView));
    element->setAttribute ("numbering", numbering);
    element->setAttribute ("trackColour", trackColour.toString());
    element->setAttribute ("lockedScaleKey", lockedScaleKey);
    element->setAttribute ("lockedScale", lockedScale != nullptr ? lockedScale->name : juce::String());
    element->setAttribute ("foldMidiNote", boolAsInt (foldMidiNote));
    element->setAttribute ("bypassVelMod", boolAsInt (bypassVelMod));
    element->setAttribute ("bypassTimMod", boolAsInt (bypassTimMod));
    element->setAttribute ("bypassGenMod", boolAsInt (bypassGenMod));
    element->setAttribute ("rangeStart", (int) range.rangeStart);
    element->setAttribute ("rangeEnd", (int) range.rangeEnd);

    auto* notes = new juce::XmlElement ("Notes");
    static const NoteIds ids;

    if (! withoutNotes)
    {
        // The notes are gathered front to back, and the elements are then made
        // from the last note to the first, each put in front of the ones already
        // there: appending walks the whole list of children every time, which for
        // thousands of notes costs more than all the rest.
        struct Found { int step; int note; const NoteEvent* cell; };
        std::vector<Found> found;
        found.reserve (grid.numCells());

        grid.forEachCell ([&found] (size_t s, int n, const NoteEvent& cell)
        {
            if (cell.exists)
                found.push_back ({ (int) s, n, &cell });
        });

        for (auto it = found.rbegin(); it != found.rend(); ++it)
        {
            const auto s = it->step;
            const auto n = it->note;
            const auto& core = it->cell->core;
            auto* note = new juce::XmlElement (ids.note);
            setInteger (*note, ids.index, s);
            setInteger (*note, ids.noteNo, n);
            setInteger (*note, ids.durationTick, (int) core.durationTick);
            setNumber (*note, ids.velocity, (double) core.velocity);
            setInteger (*note, ids.substepDiv, (int) core.substepDiv);
            setInteger (*note, ids.ssDivMethod, boolAsInt (core.ssDivMethod));
            setInteger (*note, ids.selected, boolAsInt (core.selected));
            setInteger (*note, ids.muted, boolAsInt (core.muted));
            setNumber (*note, ids.probability, (double) core.probability);

            const int numSubNotes = std::min ((int) core.substepDiv, CoreNoteEvent::maxSubNotes);

            for (int i = 0; i < numSubNotes; ++i)
            {
                auto* subNote = new juce::XmlElement (ids.subNote);
                setNumber (*subNote, ids.deltaVelRelAdditive, (double) core.deltaVelRelAdditive[(size_t) i]);
                note->addChildElement (subNote);
            }

            notes->prependChildElement (note);
        }
    }

    element->addChildElement (notes);

    auto* modulatorsElement = new juce::XmlElement ("Modulators");

    for (const auto& modulator : modulators)
        if (auto* child = modulator->exportToXml())
            modulatorsElement->addChildElement (child);

    element->addChildElement (modulatorsElement);
    return element;
}

void Track::writeXml (XmlTextWriter& writer) const
{
    // Everything but the notes is a few dozen nodes: made as the element it is
    // and written from it, so both forms come from one place. The notes are
    // most of a document and are written straight from the grid.
    const std::unique_ptr<juce::XmlElement> element (exportToXML (true));
    writer.startElement (*element);

    for (auto* child : element->getChildIterator())
    {
        if (! child->hasTagName ("Notes"))
        {
            writer.writeElement (*child);
            continue;
        }

        writer.startElement ("Notes");

        grid.forEachCell ([&writer] (size_t s, int n, const NoteEvent& cell)
        {
            if (! cell.exists)
                return;

            const auto& core = cell.core;
            writer.startElement ("Note");
            writer.attribute ("Index", (int) s);
            writer.attribute ("NoteNo", n);
            writer.attribute ("DurationTick", (int) core.durationTick);
            writer.attribute ("Velocity", (double) core.velocity);
            writer.attribute ("SubstepDiv", (int) core.substepDiv);
            writer.attribute ("ssDivMethod", boolAsInt (core.ssDivMethod));
            writer.attribute ("selected", boolAsInt (core.selected));
            writer.attribute ("muted", boolAsInt (core.muted));
            writer.attribute ("Probability", (double) core.probability);

            const int numSubNotes = std::min ((int) core.substepDiv, CoreNoteEvent::maxSubNotes);

            for (int i = 0; i < numSubNotes; ++i)
            {
                writer.startElement ("SubNote");
                writer.attribute ("DeltaVelRelAdditive", (double) core.deltaVelRelAdditive[(size_t) i]);
                writer.endElement();
            }

            writer.endElement();
        });

        writer.endElement();
    }

    writer.endElement();
}

//==============================================================================
Track::Track (TrackDocument& doc, Pattern* owningPattern, juce::XmlElement* element)
    : document (doc),
      pattern (owningPattern)
{
    jassert (element != nullptr);
    readFromXml (*element, nullptr);
}

Track::Track (TrackDocument& doc, Pattern* owningPattern, juce::XmlElement* element,
              const std::vector<NoteElementValues>& notes)
    : document (doc),
      pattern (owningPattern)
{
    jassert (element != nullptr);
    readFromXml (*element, &notes);
}

void Track::readFromXml (juce::XmlElement& xml, const std::vector<NoteElementValues>* notes)
{
    auto* element = &xml;

    uuid = element->getStringAttribute ("uuid");

    if (uuid.isEmpty())
        uuid = juce::Uuid().toString();

    subdiv = element->getIntAttribute ("subdiv", 0);

    // Steps per beat is what turns steps into beats; a file without it (or with nonsense)
    // gets the value every track is made with rather than dividing by zero later.
    if (subdiv <= 0)
        subdiv = defaultStepsPerBeat;

    name = element->getStringAttribute ("name");
    mute = element->getIntAttribute ("mute", 0);
    solo = element->getIntAttribute ("solo", 0);
    rec = element->getIntAttribute ("rec", 0);
    selected = element->getIntAttribute ("selected", 0) != 0;
    midiOutID = element->getStringAttribute ("midiOutID");
    midiOutChannel = element->getIntAttribute ("midiOutChannel", 0);
    trackHeight = element->getIntAttribute ("trackHeight", 108);
    viewType = element->getStringAttribute ("viewType", "step") == "step";
    verticalZoom = element->getDoubleAttribute ("verticalZoom", 1.0);
    if (! std::isfinite (verticalZoom) || std::fpclassify (verticalZoom) == FP_SUBNORMAL)
        verticalZoom = 1.0;
    showDetailView = element->getBoolAttribute ("showDetailView", false);

    numbering = element->hasAttribute ("numbering") ? element->getIntAttribute ("numbering")
                                                    : document.getNextTrackNumbering (pattern);

    const auto storedColour = juce::Colour::fromString (element->getStringAttribute ("trackColour"));
    trackColour = storedColour.getARGB() == 0 ? GetColourCyclic (((numbering % 16) + 16) % 16)
                                              : storedColour;

    const int scaleKey = element->getIntAttribute ("lockedScaleKey", -1);
    const auto scaleName = element->getStringAttribute ("lockedScale");
    const Scale* scale = scaleName.isNotEmpty() ? ScaleMananger::getInstance().findScale (scaleName) : nullptr;

    if (scaleKey >= 0 && scale != nullptr)
    {
        lockedScaleKey = scaleKey;
        lockedScale = std::make_unique<Scale> (*scale);
    }

    foldMidiNote = element->getBoolAttribute ("foldMidiNote", false);
    bypassVelMod = element->getBoolAttribute ("bypassVelMod", false);
    bypassTimMod = element->getBoolAttribute ("bypassTimMod", false);
    bypassGenMod = element->getBoolAttribute ("bypassGenMod", false);

    NoteRange range;
    range.rangeStart = element->getIntAttribute ("rangeStart", 0);
    range.rangeEnd = element->getIntAttribute ("rangeEnd", 127);
    noteRange.store (range);

    const auto numSteps = (size_t) juce::jlimit (0, maxSteps, element->getIntAttribute ("size", 0));
    grid.assign (numSteps);
    stepNoteSets.assign (numSteps, {});

    readModulators (findChildIgnoringCase (*element, "Modulators"));
    registerWithModulators();

    if (notes != nullptr)
    {
        for (const auto& note : *notes)
            readNote (note);
    }
    else if (auto* notesElement = findChildIgnoringCase (*element, "Notes"))
    {
        readNotes (*notesElement);
    }

    grid.compact();

    // Rendered once, after every note is in: the same result as rendering per note.
    applyAllModulation (true);

    if (! document.isPluginMode())
        outputDevice = document.openMidiOutput (midiOutID);
}

void Track::readModulators (const juce::XmlElement* modulatorsElement)
{
    if (modulatorsElement != nullptr)
    {
        for (auto* child : modulatorsElement->getChildIterator())
        {
            // An unknown kind throws out of the constructor; the reader of the enclosing
            // element decides what to do with the file.
            std::unique_ptr<GenericModulator> modulator (
                ModulatorFactory::createModulator (child->getStringAttribute ("name"), child));
            modulators.push_back (std::move (modulator));
        }
    }

    // Bring the chain into the fixed order, filling in missing kinds with defaults. Kinds
    // that appear twice keep their later copies behind the eleven.
    const int numKinds = (int) (sizeof (chainOrder) / sizeof (chainOrder[0]));

    for (int i = 0; i < numKinds; ++i)
    {
        const juce::String id (chainOrder[i]);
        auto found = std::find_if (modulators.begin() + i, modulators.end(),
                                   [&] (const auto& m) { return m->getModulatorID() == id; });

        if (found != modulators.end())
            std::iter_swap (modulators.begin() + i, found);
        else
            modulators.emplace (modulators.begin() + i, ModulatorFactory::createModulator (id, nullptr));
    }
}

NoteElementValues Track::readNoteElement (const juce::XmlElement& note)
{
    static const NoteIds ids;
    NoteElementValues values;

    const auto readInt = [&note] (const juce::Identifier& name, std::optional<int>& value)
    {
        if (note.hasAttribute (name))
            value = note.getIntAttribute (name);
    };

    const auto readDouble = [&note] (const juce::Identifier& name, std::optional<double>& value)
    {
        if (note.hasAttribute (name))
            value = note.getDoubleAttribute (name);
    };

    const auto readBool = [&note] (const juce::Identifier& name, std::optional<bool>& value)
    {
        if (note.hasAttribute (name))
            value = note.getBoolAttribute (name);
    };

    readInt (ids.index, values.index);
    readInt (ids.noteNo, values.noteNo);
    readInt (ids.durationTick, values.durationTick);
    readDouble (ids.velocity, values.velocity);
    readInt (ids.substepDiv, values.substepDiv);
    readInt (ids.ssDivMethod, values.ssDivMethod);
    readBool (ids.selected, values.selected);
    readBool (ids.muted, values.muted);
    readDouble (ids.probability, values.probability);

    // Every child counts, whatever its name (a text element too).
    for (auto* subNote : note.getChildIterator())
    {
        if (values.numChildren < CoreNoteEvent::maxSubNotes && subNote->hasAttribute (ids.deltaVelRelAdditive))
            values.subNoteDeltas[(size_t) values.numChildren] = subNote->getDoubleAttribute (ids.deltaVelRelAdditive);

        ++values.numChildren;
    }

    return values;
}

void Track::readNotes (const juce::XmlElement& notes)
{
    // Every child is read as a note, whatever its name.
    for (auto* child : notes.getChildIterator())
        readNote (readNoteElement (*child));
}

void Track::readNote (const NoteElementValues& values)
{
    // A number the file spells but nothing can compute with or write back ("nan",
    // "inf", beyond the range of a float) reads as the attribute's default.
    const auto finiteFloat = [] (const std::optional<double>& value, float fallback)
    {
        const auto read = (float) value.value_or ((double) fallback);
        return std::isfinite (read) ? read : fallback;
    };

    const int step = values.index.value_or (0);
    const int note = values.noteNo.value_or (0);

    // A damaged note must not write outside the grid; it is left out.
    if (step < 0 || step >= getNumSteps() || note < 0 || note >= numNoteNumbers)
        return;

    CoreNoteEvent event;
    event.durationTick = values.durationTick.value_or (0);
    event.velocity = finiteFloat (values.velocity, 0.0f);
    event.substepDiv = juce::jlimit (1, CoreNoteEvent::maxSubNotes, values.substepDiv.value_or (1));
    event.ssDivMethod = values.ssDivMethod.value_or (0) == 1;
    event.selected = values.selected.value_or (false);
    event.muted = values.muted.value_or (false);
    event.probability = finiteFloat (values.probability, 1.0f);

    // Deltas for as many sub-notes as there are, up to the division; the rest stay 0.
    const int numSubNotes = std::min (values.numChildren, (int) event.substepDiv);

    for (int i = 0; i < numSubNotes; ++i)
        event.deltaVelRelAdditive[(size_t) i] = finiteFloat (values.subNoteDeltas[(size_t) i], 0.0f);

    writeCell (step, note, event);
}
