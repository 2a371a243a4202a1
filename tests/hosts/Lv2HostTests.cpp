// Loads the built LV2 bundle through lilv, the reference LV2 host library, and
// drives it as a host does: the features the plug-in requires, a transport
// position in the input sequence, MIDI read back from the output sequence, and
// the state interface.
//
// Usage: host_lv2_tests <path of Pulsewright.lv2>

#include "HostTestHome.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // Bundle folder from the command line, without trailing slashes. World reads it when first
    // built.
    std::string bundlePath;

    constexpr double sampleRate = 48000.0;
    constexpr int usualBlock = 512;         // the block length of most tests
    // Announced to the plug-in as the maximum and nominal block length. The audio buffers are
    // sized to it, so no block may exceed it.
    constexpr int largestBlock = 1024;      // what the host announces

    //==========================================================================
    class UridMap
    {
    public:
        // Each new URI gets the next id from 1 upward, since 0 is not a valid LV2 URID. A repeated
        // URI returns its first id. The mutex guards both tables because the plug-in may map URIs
        // from its own threads.
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto found = ids.find (uri);
            if (found != ids.end())
                return found->second;

            const auto id = (LV2_URID) (uris.size() + 1);
            ids.emplace (uri, id);
            uris.emplace_back (uri);
            return id;
        }

        // Returns null for 0 and for any id never issued.
        const char* unmap (LV2_URID id)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
        }

        // C callback tables handed to the plug-in and to the forge. The handle is this object, and
        // each lambda casts it back to call map or unmap.
        LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

    private:
        std::mutex mutex;
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> uris;
    };

    // One table for the whole process, so every Instance, the forge and the tests' own urid calls
    // agree on the same ids.
    UridMap& uridMap()
    {
        static UridMap instance;
        return instance;
    }

    LV2_URID urid (const char* uri) { return uridMap().map (uri); }

    //==========================================================================
    struct World
    {
        // Loads only the given bundle. lilv takes a bundle as a folder URI, hence the trailing
        // slash. plugin stays null when the bundle has no plug-in with the expected URI, which the
        // first test reports.
        World()
        {
            world = lilv_world_new();
            auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundlePath + "/").c_str());
            lilv_world_load_bundle (world, bundleUri);
            lilv_node_free (bundleUri);

            auto* uri = lilv_new_uri (world, PULSEWRIGHT_LV2_URI);
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        ~World() { lilv_world_free (world); }

        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
    };

    // Built on first use, which comes after main has set bundlePath, and kept for the rest of the
    // process.
    World& world()
    {
        static World instance;
        return instance;
    }

    //==========================================================================
    struct TransportPosition
    {
        bool rolling = true;
        double bpm = 120.0;
        // First sample of the block being reported, counted from the start of playback.
        long long frame = 0;

        // As some hosts send it: the bar and the beat within the bar (rounded
        // to 1/1920 beat, in single precision), but no time:beat.
        bool withoutBeat = false;
    };

    // One instance of the plug-in with every port connected.
    class Instance
    {
    public:
        // Sets up the features, instantiates at 48000 Hz, connects every port and then activates.
        // The options list ends with an all-zero entry and the feature list with null, as LV2
        // requires. If instantiation fails, the constructor stops early and isValid reports false.
        Instance()
        {
            auto& w = world();

            options[0] = { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlockValue };
            options[1] = { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &minBlockValue };
            // The nominal block length is announced equal to the maximum.
            options[2] = { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlockValue };
            options[3] = { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urid (LV2_ATOM__Int), &sequenceSizeValue };
            options[4] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

            mapFeature = { LV2_URID__map, &uridMap().mapFeatureData };
            unmapFeature = { LV2_URID__unmap, &uridMap().unmapFeatureData };
            optionsFeature = { LV2_OPTIONS__options, options };
            boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
            features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

            instance = lilv_plugin_instantiate (w.plugin, sampleRate, features.data());
            if (instance == nullptr)
                return;

            auto* audioClass = lilv_new_uri (w.world, LV2_CORE__AudioPort);
            auto* controlClass = lilv_new_uri (w.world, LV2_CORE__ControlPort);
            auto* atomClass = lilv_new_uri (w.world, LV2_ATOM__AtomPort);
            auto* inputClass = lilv_new_uri (w.world, LV2_CORE__InputPort);

            const auto numPorts = lilv_plugin_get_num_ports (w.plugin);
            controls.assign (numPorts, 0.0f);
            // Every port index gets a buffer of largestBlock floats, so any block up to the
            // announced maximum fits, but only audio ports are connected to theirs.
            audio.assign (numPorts, std::vector<float> (largestBlock, 0.0f));
            std::vector<float> defaults (numPorts, 0.0f);
            // lilv reports NaN where a port has no default; such controls start at 0 below.
            lilv_plugin_get_port_ranges_float (w.plugin, nullptr, nullptr, defaults.data());

            for (uint32_t i = 0; i < numPorts; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (w.plugin, i);
                const bool isInput = lilv_port_is_a (w.plugin, port, inputClass);

                if (lilv_port_is_a (w.plugin, port, audioClass))
                {
                    lilv_instance_connect_port (instance, i, audio[i].data());
                }
                else if (lilv_port_is_a (w.plugin, port, controlClass))
                {
                    controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                    lilv_instance_connect_port (instance, i, &controls[i]);
                }
                else if (lilv_port_is_a (w.plugin, port, atomClass))
                {
                    // The first atom input takes inputBuffer and the first atom output takes
                    // outputBuffer. Any further atom port gets its own empty sequence (header type
                    // and body size only), so no port is left unconnected.
                    if (isInput && inputPort < 0)
                    {
                        inputPort = (int) i;
                        lilv_instance_connect_port (instance, i, inputBuffer.data());
                    }
                    else if (! isInput && outputPort < 0)
                    {
                        outputPort = (int) i;
                        lilv_instance_connect_port (instance, i, outputBuffer.data());
                    }
                    else
                    {
                        spareAtoms.emplace_back (bufferBytes / sizeof (uint64_t), 0);
                        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (spareAtoms.back().data());
                        seq->atom.type = urid (LV2_ATOM__Sequence);
                        seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                        lilv_instance_connect_port (instance, i, spareAtoms.back().data());
                    }
                }
            }

            lilv_node_free (audioClass);
            lilv_node_free (controlClass);
            lilv_node_free (atomClass);
            lilv_node_free (inputClass);

            // The forge uses the shared map, so the keys it writes agree with urid().
            lv2_atom_forge_init (&forge, &uridMap().mapFeatureData);
            lilv_instance_activate (instance);
        }

        ~Instance()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        bool isValid() const { return instance != nullptr && inputPort >= 0 && outputPort >= 0; }

        // Runs one block, with a transport position at its first frame when
        // given, and appends the MIDI it wrote (placed at runStart + frame).
        void run (uint32_t numFrames, const TransportPosition* position, long long runStart,
                  std::vector<hosttest::MidiEvent>& received)
        {
            // Rewrites inputBuffer from the start on each call: a sequence with frame-time stamps,
            // holding at most one time:Position object at frame 0.
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputBuffer.data()), bufferBytes);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

            if (position != nullptr)
            {
                // For example, frame 48000 at 120 bpm gives 48000 / 48000 × 120 / 60 = 2 beats.
                const auto beats = (double) position->frame / sampleRate * position->bpm / 60.0;

                lv2_atom_forge_frame_time (&forge, 0);
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_object (&forge, &objectFrame, 0, urid (LV2_TIME__Position));
                lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
                lv2_atom_forge_long (&forge, position->frame);
                lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
                lv2_atom_forge_float (&forge, position->rolling ? 1.0f : 0.0f);
                lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float (&forge, (float) position->bpm);

                if (! position->withoutBeat)
                {
                    lv2_atom_forge_key (&forge, urid (LV2_TIME__beat));
                    lv2_atom_forge_double (&forge, beats);
                }

                // With withoutBeat, the position is cut to whole 1/1920 beats before barBeat is
                // derived, and barBeat is sent as a float. At 5.0003 beats, ticks =
                // floor(9600.576) = 9600, giving bar 1 and barBeat 1.0. Bar is floor(beats / 4) in
                // both cases.
                const auto ticks = position->withoutBeat ? std::floor (beats * 1920.0) : beats * 1920.0;
                lv2_atom_forge_key (&forge, urid (LV2_TIME__bar));
                lv2_atom_forge_long (&forge, (int64_t) std::floor (beats / 4.0));
                lv2_atom_forge_key (&forge, urid (LV2_TIME__barBeat));
                lv2_atom_forge_float (&forge, (float) std::fmod (ticks / 1920.0, 4.0));
                lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
                lv2_atom_forge_int (&forge, 4);
                lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerBar));
                lv2_atom_forge_float (&forge, 4.0f);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }

            lv2_atom_forge_pop (&forge, &sequenceFrame);

            // Before running, the output atom is a Chunk whose size is the space the plug-in may
            // fill, which is the LV2 convention for output sequences. The plug-in overwrites it
            // with the sequence it writes.
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputBuffer.data());
            out->atom.type = urid (LV2_ATOM__Chunk);
            out->atom.size = (uint32_t) (bufferBytes - sizeof (LV2_Atom));

            lilv_instance_run (instance, numFrames);

            const auto midiEvent = urid (LV2_MIDI__MidiEvent);

            // Only MIDI events with at least one byte are kept, and missing data bytes read as 0.
            // Each frame offset must lie in [0, numFrames).
            LV2_ATOM_SEQUENCE_FOREACH (out, event)
            {
                if (event->body.type != midiEvent || event->body.size < 1)
                    continue;

                const auto* bytes = reinterpret_cast<const uint8_t*> (event + 1);
                hosttest::MidiEvent e;
                e.sample = runStart + event->time.frames;
                e.status = bytes[0];
                e.data1 = event->body.size > 1 ? bytes[1] : 0;
                e.data2 = event->body.size > 2 ? bytes[2] : 0;
                received.push_back (e);

                EXPECT_GE (event->time.frames, 0);
                EXPECT_LT (event->time.frames, (int64_t) numFrames);
            }
        }

        // The plug-in's state through the LV2 state interface: one property
        // holding the state block as text.
        std::map<std::string, std::string> saveState()
        {
            // Returns an empty map when the plug-in offers no state interface. The store callback
            // keys each property by its unmapped URI and copies the value bytes whatever their
            // type. The flags declare plain, portable data.
            std::map<std::string, std::string> stored;
            const auto* iface = stateInterface();
            if (iface == nullptr)
                return stored;

            iface->save (lilv_instance_get_handle (instance),
                         [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
                         {
                             auto& into = *static_cast<std::map<std::string, std::string>*> (handle);
                             into[uridMap().unmap (key)] = std::string (static_cast<const char*> (value), size);
                             return LV2_STATE_SUCCESS;
                         },
                         &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
            return stored;
        }

        bool restoreState (const std::map<std::string, std::string>& properties)
        {
            const auto* iface = stateInterface();
            if (iface == nullptr)
                return false;

            // restoreSource lets the retrieve callback, handed this object as its handle, reach
            // the properties. The pointers it returns point into that map, which the caller keeps
            // alive for the call. Every value is offered as an atom string.
            restoreSource = &properties;
            const auto status = iface->restore (lilv_instance_get_handle (instance),
                                                [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                                                {
                                                    auto& self = *static_cast<Instance*> (handle);
                                                    auto found = self.restoreSource->find (uridMap().unmap (key));
                                                    if (found == self.restoreSource->end())
                                                        return nullptr;

                                                    *size = found->second.size();
                                                    *type = urid (LV2_ATOM__String);
                                                    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                                    return found->second.data();
                                                },
                                                this, 0, features.data());
            // Returns false when there is no interface or when restore reports anything but
            // success.
            return status == LV2_STATE_SUCCESS;
        }

    private:
        const LV2_State_Interface* stateInterface() const
        {
            // Null when the plug-in provides no state extension.
            return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        }

        // The buffers are vectors of uint64_t, so atom data starts 8-byte aligned as atoms need.
        // sequenceSizeValue announces this same byte count.
        static constexpr size_t bufferBytes = 65536;

        int32_t maxBlockValue = largestBlock;
        int32_t minBlockValue = 1;
        int32_t sequenceSizeValue = (int32_t) bufferBytes;
        LV2_Options_Option options[5] {};
        LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
        std::vector<const LV2_Feature*> features;

        LilvInstance* instance = nullptr;
        LV2_Atom_Forge forge {};
        int inputPort = -1, outputPort = -1;
        std::vector<uint64_t> inputBuffer = std::vector<uint64_t> (bufferBytes / sizeof (uint64_t), 0);
        std::vector<uint64_t> outputBuffer = std::vector<uint64_t> (bufferBytes / sizeof (uint64_t), 0);
        std::vector<std::vector<uint64_t>> spareAtoms;
        std::vector<float> controls;
        std::vector<std::vector<float>> audio;
        const std::map<std::string, std::string>* restoreSource = nullptr;
    };

    // Plays from the start at bpm in blocks of the given lengths (cycled)
    // until totalSamples. With positionEveryBlock false the host reports its
    // position only in the first block, as hosts that send the position only
    // when it changes do.
    std::vector<hosttest::MidiEvent> play (Instance& instance, long long totalSamples, bool positionEveryBlock,
                                           const std::vector<uint32_t>& blockLengths = { (uint32_t) usualBlock },
                                           double bpm = 120.0, bool withoutBeat = false)
    {
        std::vector<hosttest::MidiEvent> received;
        long long start = 0;

        // Block k runs blockLengths[k mod n] samples, and the last block is cut to end at
        // totalSamples. For example, a total of 1000 with {512, 100} runs 512, 100, 100, 100 and
        // 188. Each reported frame is the running start, so reports match what the plug-in has
        // been fed.
        for (size_t block = 0; start < totalSamples; ++block)
        {
            const auto length = (uint32_t) std::min<long long> (blockLengths[block % blockLengths.size()], totalSamples - start);
            TransportPosition position;
            position.frame = start;
            position.bpm = bpm;
            position.withoutBeat = withoutBeat;
            instance.run (length, (positionEveryBlock || block == 0) ? &position : nullptr, start, received);
            start += length;
        }

        return received;
    }

    // Base64 as the framework writes it into the LV2 state: its own alphabet,
    // the byte count first as decimal text and a point.
    std::string decodeFrameworkBase64 (const std::string& text)
    {
        // The count before the point sizes the result. Each later character adds six bits, lowest
        // first, filling each byte from its lowest bit. Characters outside the alphabet are
        // skipped, a NUL ends the text, and bits past the count are dropped. Text without a point
        // gives an empty string.
        static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        const auto dot = text.find ('.');
        if (dot == std::string::npos)
            return {};

        const auto numBytes = (size_t) std::strtoull (text.substr (0, dot).c_str(), nullptr, 10);
        std::string bytes (numBytes, '\0');
        size_t bitPosition = 0;

        for (size_t i = dot + 1; i < text.size() && text[i] != '\0'; ++i)
        {
            const auto value = alphabet.find (text[i]);
            if (value == std::string::npos)
                continue;

            for (int bit = 0; bit < 6; ++bit, ++bitPosition)
                if (((value >> bit) & 1) != 0 && bitPosition / 8 < numBytes)
                    bytes[bitPosition / 8] = (char) (bytes[bitPosition / 8] | (1 << (bitPosition % 8)));
        }

        return bytes;
    }

    std::string encodeFrameworkBase64 (const std::string& bytes)
    {
        static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        // The inverse of decoding: the count, a point, then six bits per character, lowest first,
        // with the last group padded with zero bits. One byte gives 2 characters and three bytes
        // give 4.
        std::string text = std::to_string (bytes.size()) + ".";
        const auto numBits = bytes.size() * 8;

        for (size_t start = 0; start < numBits; start += 6)
        {
            int value = 0;
            for (int bit = 0; bit < 6 && start + (size_t) bit < numBits; ++bit)
                if (((unsigned char) bytes[(start + (size_t) bit) / 8] >> ((start + (size_t) bit) % 8)) & 1)
                    value |= 1 << bit;

            text += alphabet[(size_t) value];
        }

        return text;
    }

    // The one state property that both saving and restoring use.
    std::string stateKey() { return std::string (PULSEWRIGHT_LV2_URI) + ":StateString"; }
}

//==============================================================================
TEST (Lv2Host, FindsThePluginAsAMidiEffectWithTheFeaturesItNeeds)
{
    auto& w = world();
    ASSERT_NE (w.plugin, nullptr) << "no plug-in " << PULSEWRIGHT_LV2_URI << " in " << bundlePath;

    auto* name = lilv_plugin_get_name (w.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "Pulsewright");
    lilv_node_free (name);

    auto* audioClass = lilv_new_uri (w.world, LV2_CORE__AudioPort);
    auto* midiEvent = lilv_new_uri (w.world, LV2_MIDI__MidiEvent);
    auto* inputClass = lilv_new_uri (w.world, LV2_CORE__InputPort);

    // Counts ports by class: MIDI ports split by direction, plus audio ports, which must number
    // zero.
    int midiIn = 0, midiOut = 0, audioPorts = 0;

    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (w.plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (w.plugin, i);

        if (lilv_port_is_a (w.plugin, port, audioClass))
            ++audioPorts;

        if (lilv_port_supports_event (w.plugin, port, midiEvent))
            ++(lilv_port_is_a (w.plugin, port, inputClass) ? midiIn : midiOut);
    }

    EXPECT_EQ (midiIn, 1);
    EXPECT_EQ (midiOut, 1);
    EXPECT_EQ (audioPorts, 0) << "outside the hosts that need one, the plug-in has no audio bus";

    lilv_node_free (audioClass);
    lilv_node_free (midiEvent);
    lilv_node_free (inputClass);

    Instance instance;
    EXPECT_TRUE (instance.isValid());
}

TEST (Lv2Host, PlaysTheNewDocumentAtTheHostTempoWithExactOffsets)
{
    Instance instance;
    ASSERT_TRUE (instance.isValid());

    // 400 × 512 = 204800 samples, past 192000 = 8 beats × 24000, so the second loop's first note
    // is included. The lists must match event for event.
    const long long total = 400LL * usualBlock;   // past the loop's restart at 192000
    const auto received = play (instance, total, true);
    const auto expected = hosttest::expectedInitialSet (120.0, sampleRate, total);

    EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received)
                                   << "expected:\n" << hosttest::describe (expected);
}

TEST (Lv2Host, BlocksShorterThanAnnouncedKeepEveryOffsetExact)
{
    Instance instance;
    ASSERT_TRUE (instance.isValid());

    const long long total = 400LL * usualBlock;
    // Irregular lengths, including a single-sample block, must still give the same list as the
    // regular run, since the offsets are absolute.
    const auto received = play (instance, total, true, { 512, 100, 37, 256, 511, 1, 300 });
    const auto expected = hosttest::expectedInitialSet (120.0, sampleRate, total);

    EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received);
}

TEST (Lv2Host, PositionsWithBarAndBeatInBarButNoBeatPlayEveryNoteOnItsSampleOnce)
{
    for (const double bpm : { 120.0, 90.0 })
    {
        for (const auto& lengths : std::vector<std::vector<uint32_t>> { { 1024 }, { 256 }, { 1000, 37, 511, 1 } })
        {
            SCOPED_TRACE (testing::Message() << bpm << " bpm, first block " << lengths.front());

            Instance instance;
            ASSERT_TRUE (instance.isValid());

            // Two loops of the 8-beat pattern and the start of the third.
            const auto total = (long long) (16.5 * 60.0 / bpm * sampleRate);
            const auto received = play (instance, total, true, lengths, bpm, true);
            const auto expected = hosttest::expectedInitialSet (bpm, sampleRate, total);

            EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received);
        }
    }
}

TEST (Lv2Host, KeepsFollowingBetweenPositionReports)
{
    Instance instance;
    ASSERT_TRUE (instance.isValid());

    const long long total = 400LL * usualBlock;
    // The position is reported only in block 0, so the plug-in must count its own way through the
    // mixed block lengths.
    const auto received = play (instance, total, false, { 512, 100, 37, 256 });
    const auto expected = hosttest::expectedInitialSet (120.0, sampleRate, total);

    EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received);
}

TEST (Lv2Host, HostStopEndsTheSoundingNoteAndPlaysNothingMore)
{
    Instance instance;
    ASSERT_TRUE (instance.isValid());

    // The note at beat 2 starts at sample 48000, in block 93 (offset 384); the
    // host stops right after that block.
    auto received = play (instance, 94LL * usualBlock, true);
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (received.back(), (hosttest::MidiEvent { 48000, 0x90, 36, 90 }));

    std::vector<hosttest::MidiEvent> afterStop;
    TransportPosition stopped;
    stopped.rolling = false;

    // Every later block reports the stopped transport at the frame where it stopped, while
    // runStart keeps counting, so a note-off lands at its block's absolute start. Exactly one off,
    // at 48128, is expected.
    for (int block = 94; block < 300; ++block)
    {
        stopped.frame = 94LL * usualBlock;
        instance.run (usualBlock, &stopped, (long long) block * usualBlock, afterStop);
    }

    ASSERT_EQ (afterStop.size(), 1u) << hosttest::describe (afterStop);
    EXPECT_EQ (afterStop.front(), (hosttest::MidiEvent { 94LL * usualBlock, 0x80, 36, 0 }));
}

TEST (Lv2Host, StateSavesTheDocumentAndRestoresIntoAnotherInstance)
{
    Instance first;
    ASSERT_TRUE (first.isValid());

    const auto saved = first.saveState();
    ASSERT_EQ (saved.count (stateKey()), 1u);

    // The decoded block holds two flag bytes and then the document's XML.
    const auto block = decodeFrameworkBase64 (saved.at (stateKey()));
    ASSERT_GT (block.size(), 7u);
    EXPECT_EQ (block[0], '\0') << "an unnamed document";
    EXPECT_EQ (block[1], '\0') << "not modified";
    EXPECT_EQ (block.compare (2, 5, "<?xml"), 0);

    // Each save of the state leaves a backup beside the user's documents.
    const auto backups = hosttest::listFiles (hosttest::programFolder() + "/backup");
    ASSERT_FALSE (backups.empty());
    EXPECT_NE (backups.back().find (".sng"), std::string::npos);

    // A document whose track plays on channel 5, marked modified.
    auto edited = block;
    const std::string channelOne = "midiOutChannel=\"1\"";
    const auto at = edited.find (channelOne);
    ASSERT_NE (at, std::string::npos);
    edited.replace (at, channelOne.size(), "midiOutChannel=\"5\"");
    // Byte 1 is set to 1, the opposite of the "not modified" 0 checked above.
    edited[1] = 1;

    Instance second;
    ASSERT_TRUE (second.isValid());
    ASSERT_TRUE (second.restoreState ({ { stateKey(), encodeFrameworkBase64 (edited) } }));
    // Restoring and saving again must give back the same bytes.
    EXPECT_EQ (decodeFrameworkBase64 (second.saveState()[stateKey()]), edited);

    const long long total = 100LL * usualBlock;
    const auto received = play (second, total, true);
    // With channel 5, the expected statuses become 0x94 and 0x84.
    const auto expected = hosttest::expectedInitialSet (120.0, sampleRate, total, 5);
    EXPECT_EQ (received, expected) << "received:\n" << hosttest::describe (received);
}

int main (int argc, char** argv)
{
    // Moves HOME to the private folder before gtest starts and before any plug-in is loaded, so
    // nothing the plug-in writes reaches the real home.
    hosttest::usePrivateHome();
    ::testing::InitGoogleTest (&argc, argv);

    // InitGoogleTest has already removed its own flags from argv, so the bundle path is the first
    // remaining argument. Without it, the program exits with code 2.
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <path of the .lv2 bundle>\n", argv[0]);
        return 2;
    }

    bundlePath = argv[1];
    // Trailing slashes are trimmed because World appends one, and a lone "/" is kept.
    while (bundlePath.size() > 1 && bundlePath.back() == '/')
        bundlePath.pop_back();

    const auto result = RUN_ALL_TESTS();
    return result;
}
