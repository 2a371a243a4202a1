#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

class TempelloDocument;
class TrackDocument;
class Track;
class Pattern;
struct NoteRange;

// One undoable step. Actions never keep pointers to patterns or tracks: they keep
// uuids and XML snapshots and look their objects up again on every undo and redo,
// because the objects are routinely rebuilt from snapshots in between.
class Action
{
public:
    virtual ~Action() = default;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

// The document's undo history: the actions before the cursor are done, the one at
// the cursor and those after it have been undone.
class ActionManager
{
public:
    ActionManager() = default;
    virtual ~ActionManager();

    // Takes ownership of a done action and drops everything that could be redone.
    void push (Action* action);
    void push (std::unique_ptr<Action> action)     { push (action.release()); }

    // One step back or forward; nothing happens at either end of the history.
    // Each returns whether it took a step.
    bool undo();
    bool redo();

    // Deletes every action.
    void clear();

    bool canUndo() const noexcept                  { return ! actions.empty() && cursor > 0; }
    bool canRedo() const noexcept                  { return cursor < actions.size(); }
    size_t getNumActions() const noexcept          { return actions.size(); }
    size_t getCursor() const noexcept              { return cursor; }
    Action* getAction (size_t index) const noexcept { return index < actions.size() ? actions[index].get() : nullptr; }

    // Runs after every undo or redo that took a step, whoever asked for it (the
    // keys, the common bar's buttons): the document marks itself modified here,
    // so a step at either end of the history leaves the modified flag alone.
    std::function<void()> onStepTaken;

private:
    std::vector<std::unique_ptr<Action>> actions;
    size_t cursor = 0;

    JUCE_DECLARE_NON_COPYABLE (ActionManager)
};

// Several actions that form one step: undone last to first, redone first to last.
class ActionGroup : public Action
{
public:
    ActionGroup() = default;
    ~ActionGroup() override;

    void add (Action* action);
    void add (std::unique_ptr<Action> action)      { add (action.release()); }
    size_t size() const noexcept                   { return actions.size(); }
    bool isEmpty() const noexcept                  { return actions.empty(); }

    void undo() override;
    void redo() override;

private:
    std::vector<std::unique_ptr<Action>> actions;
};

class TrackAdditionAction : public Action
{
public:
    // Snapshots the track (with its notes) as it stands after the addition;
    // position is the uuid of the track it stands in front of, or "end".
    TrackAdditionAction (TempelloDocument& document, const juce::String& patternUuid,
                         const Track& track, const juce::String& position);
    ~TrackAdditionAction() override;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    juce::String patternUuid;
    std::unique_ptr<juce::XmlElement> trackXml;
    juce::String trackUuid;
    juce::String position;
};

class TrackRemovalAction : public Action
{
public:
    // Snapshots the track before it is removed; position is the uuid of the track
    // that follows it, or "end".
    TrackRemovalAction (TempelloDocument& document, const juce::String& patternUuid,
                        const Track& track, const juce::String& position);
    ~TrackRemovalAction() override;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    juce::String patternUuid;
    std::unique_ptr<juce::XmlElement> trackXml;
    juce::String trackUuid;
    juce::String position;
};

class PatternAdditionAction : public Action
{
public:
    PatternAdditionAction (TempelloDocument& document, const Pattern& pattern, const juce::String& position);
    ~PatternAdditionAction() override;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    juce::String patternUuid;
    std::unique_ptr<juce::XmlElement> patternXml;
    juce::String position;
};

class PatternRemovalAction : public Action
{
public:
    // position is what TempelloDocument::removePattern returned.
    PatternRemovalAction (TempelloDocument& document, std::unique_ptr<juce::XmlElement> patternXml,
                          const juce::String& patternUuid, const juce::String& position);
    ~PatternRemovalAction() override;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    std::unique_ptr<juce::XmlElement> patternXml;
    juce::String patternUuid;
    juce::String position;
};

class TrackRangeChangeAction : public Action
{
public:
    // Both ranges start as {0, 0}; the creator fills them in.
    TrackRangeChangeAction (TempelloDocument& document, const juce::String& patternUuid,
                            const juce::String& trackUuid);
    ~TrackRangeChangeAction() override;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    juce::String patternUuid;
    juce::String trackUuid;
    std::unique_ptr<NoteRange> before;
    std::unique_ptr<NoteRange> after;
};

class NonRecoverableTrackContnetChangeAction : public Action
{
public:
    NonRecoverableTrackContnetChangeAction (TempelloDocument& document, const juce::String& patternUuid);
    ~NonRecoverableTrackContnetChangeAction() override;

    // Takes the "before" snapshot (with notes) and remembers which track it is.
    void registerPreAction (const Track* track);
    // Takes the "after" snapshot at the end of the gesture.
    void registerPostAction (const Track* track);
    // Whether the two snapshots differ as text.
    bool isChanged() const;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    juce::String patternUuid;
    juce::String trackUuid;
    std::unique_ptr<juce::XmlElement> before;
    std::unique_ptr<juce::XmlElement> after;
};

// Created by a track when a modulator gesture begins and pushed when it ends.
// Works through the track's view of the document, so the track needs nothing else.
class ModulationStateChangeAction : public Action
{
public:
    ModulationStateChangeAction (TrackDocument& document, const juce::String& patternUuid,
                                 const juce::String& trackUuid, const juce::String& modulatorUuid,
                                 std::unique_ptr<juce::XmlElement> before);
    ~ModulationStateChangeAction() override;

    void undo() override;
    void redo() override;

    TrackDocument& document;
    juce::String patternUuid;
    std::unique_ptr<juce::XmlElement> before;
    std::unique_ptr<juce::XmlElement> after;
    juce::String trackUuid;
    juce::String modulatorUuid;
};

class NonRecoverablePatternChangeAction : public Action
{
public:
    NonRecoverablePatternChangeAction (TempelloDocument& document, std::unique_ptr<juce::XmlElement> before,
                                       std::unique_ptr<juce::XmlElement> after, const juce::String& patternUuid);
    ~NonRecoverablePatternChangeAction() override;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    std::unique_ptr<juce::XmlElement> before;
    std::unique_ptr<juce::XmlElement> after;
    juce::String patternUuid;
};

class NonRecoverableSongChangeAction : public Action
{
public:
    NonRecoverableSongChangeAction (TempelloDocument& document, std::unique_ptr<juce::XmlElement> before,
                                    std::unique_ptr<juce::XmlElement> after);
    ~NonRecoverableSongChangeAction() override;

    void undo() override;
    void redo() override;

    TempelloDocument& document;
    std::unique_ptr<juce::XmlElement> before;
    std::unique_ptr<juce::XmlElement> after;
};
