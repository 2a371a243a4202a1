#pragma once

#include <JuceHeader.h>
#include <vector>

// The small interfaces through which hosts, views and dialogs reach the document.
// Each is kept free of any knowledge of the document itself so that the views
// and the real-time drivers can be built and tested against fakes.

// What the engine hands to the standalone's clock thread: the messages for one
// output device. The device is not owned (the device manager keeps it open).
struct MidiBufferWrapper
{
    juce::MidiOutput* device = nullptr;
    juce::MidiBuffer buffer;
};

// The face a host (the plug-in processor or the standalone clock thread) drives.
class MidiProcessor
{
public:
    virtual ~MidiProcessor() = default;

    virtual void prepareToPlay (double sampleRate, int blockSize) = 0;
    virtual void processBlock (juce::AudioBuffer<float>& audio,
                               const juce::MidiBuffer& input,
                               std::vector<MidiBufferWrapper>& output) = 0;
    virtual void monitorInput (const juce::MidiMessage&) {}
};

// Lets the open/save dialog ask whether a file is one of our documents.
class FileGlancer
{
public:
    virtual ~FileGlancer() = default;
    virtual bool glanceFile (const juce::String& path) const = 0;
};

// What the common bar shows: the power state and the scale.
class CommonBarModel
{
public:
    virtual ~CommonBarModel() = default;

    virtual bool getBypassed() const = 0;
    virtual void setBypassed (bool) = 0;
    virtual int getScalePercent() const = 0;
    virtual void setScalePercent (int) = 0;
};

// What the common bar reports its buttons to; each receives the button that was
// clicked. The bar (a view of the main window) knows it as CommonBar::Listener.
class CommonBarListener
{
public:
    virtual ~CommonBarListener() = default;

    virtual void onConfigButton (juce::Component& sourceButton) = 0;
    virtual void onUndoButton (juce::Component& sourceButton) = 0;
    virtual void onRedoButton (juce::Component& sourceButton) = 0;
    virtual void onSpotHelpButton (bool) {}
};

// Observer of the document. The document never owns its listeners: each one
// registers itself when built and removes itself before it is destroyed.
class DocInfoUpdateListener
{
public:
    // A bit set: several categories may arrive in one call.
    enum UpdateCategory : int
    {
        TransportChanged         = 0x1,
        TrackReplaced            = 0x2,
        TrackListChanged         = 0x4,
        TrackSelectionChanged    = 0x8,
        ScaleLockChanged         = 0x10,
        FileNameChanged          = 0x20,
        ModifiedChanged          = 0x40,
        ZoomChanged              = 0x80,
        PatternSelectionChanged  = 0x100,
        PatternListChanged       = 0x200,
        PatternPropertiesChanged = 0x400,
        ViewModeChanged          = 0x800,
        AutoScrollChanged        = 0x1000,
        HeaderWidthChanged       = 0x2000,
        AllCategories            = 0x3fff
    };

    virtual void onDocInfoUpdate (UpdateCategory category) = 0;
    virtual ~DocInfoUpdateListener() = default;
};

inline DocInfoUpdateListener::UpdateCategory operator| (DocInfoUpdateListener::UpdateCategory a,
                                                        DocInfoUpdateListener::UpdateCategory b) noexcept
{
    return static_cast<DocInfoUpdateListener::UpdateCategory> (static_cast<int> (a) | static_cast<int> (b));
}
