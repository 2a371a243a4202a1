/*
 * Tests of the settings file that a document reads when it is made and writes back when it goes,
 * of the folder that holds it, and of the trimming of the log a new document does. Each settings
 * test builds a TempelloDocument inside its own scope, so the write happens when the scope closes,
 * and then reads the file with readBack. The fixture removes the file before and after each test,
 * so no test sees another's values. The standalone tests also hand the document a DeviceManager
 * before calling readApplicationSettings, because the constructor has none to open inputs with.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "common/FakeMidiDevices.h"
#include "common/NonRegularFiles.h"
#include "standalone/DeviceManager.h"

using namespace doctest_support;

namespace
{
    // Deleting in SetUp as well as TearDown means a file left by a failed run cannot feed the
    // first read.
    struct SettingsFile : public ::testing::Test
    {
        void SetUp() override    { settingsFile().deleteFile(); }
        void TearDown() override { settingsFile().deleteFile(); pumpMessages(); }

        // juce::parseXML gives null for a missing file or text that is not XML, so a null here
        // means no readable settings were written.
        static std::unique_ptr<juce::XmlElement> readBack()
        {
            return juce::parseXML (settingsFile());
        }
    };

    // The standalone's device manager on scripted devices.
    struct Devices
    {
        // Each id is plugged with the same text as its name and as its identifier, the one
        // countOpen and the enabled set use.
        explicit Devices (juce::StringArray connected)
        {
            for (auto& id : connected)
                backend.plug (true, id, id);

            // There is no running timer: this call is what takes the plugged devices in, as
            // plugging "gone" and calling it again shows further down.
            manager.timerCallback();
        }

        // Incoming messages are dropped; the tests count only opens.
        struct NullCallback : juce::MidiInputCallback
        {
            void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
        } callback;

        testsupport::FakeMidiBackend backend;
        // Members are built in declaration order, so the callback and the backend exist before the
        // manager is given them.
        DeviceManager manager { &callback, backend };
    };
}

// All seven values are set to something other than what a fresh document reads, so the read-back
// below proves the file, not the defaults.
TEST_F (SettingsFile, WrittenFileHasVersionTwoAndTheParametersInOrder)
{
    {
        TempelloDocument doc (true);
        doc.defaultVelocity = 0.3f;
        doc.centreNoteNo = 48;
        doc.channelAssignmentOnImport = 2;
        doc.dissolveByChannelOnImport = true;
        doc.ignoreTrackWithoutNoteOnImport = false;
        doc.fixedChannelOnImport = 5;
        doc.startChannelOnImport = 3;
    }

    const auto text = settingsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    // Lines end in "\r\n" in the written file.
    EXPECT_TRUE (text.contains ("\r\n"));

    auto root = readBack();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Pulsewright");
    EXPECT_EQ (root->getStringAttribute ("xmlver"), "2");
    EXPECT_EQ (root->getChildByName ("Device"), nullptr) << "the plug-in writes no device element";

    auto* parameter = root->getChildByName ("Parameter");
    ASSERT_NE (parameter, nullptr);
    const juce::StringArray expectedOrder { "defaultVelocity", "centreNoteNo", "channelAssignmentOnImport",
                                            "dissolveByChannelOnImport", "ignoreTrackWithoutNoteOnImport",
                                            "fixedChannelOnImport", "startChannelOnImport" };
    // The count rules out any attribute beyond the seven, and the loop then fixes their order.
    ASSERT_EQ (parameter->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (parameter->getAttributeName (i), expectedOrder[i]);

    // Booleans are written as "1" and "0".
    EXPECT_EQ (parameter->getStringAttribute ("dissolveByChannelOnImport"), "1");
    EXPECT_EQ (parameter->getStringAttribute ("ignoreTrackWithoutNoteOnImport"), "0");
    EXPECT_EQ (parameter->getStringAttribute ("centreNoteNo"), "48");
    // Compared after a cast to float, since the text of 0.3f need not equal the double 0.3; the
    // new document below must still get exactly 0.3f back.
    EXPECT_EQ ((float) parameter->getStringAttribute ("defaultVelocity").getDoubleValue(), 0.3f);

    // And a new document reads all of it back, the velocity exactly.
    TempelloDocument again (true);
    EXPECT_EQ (again.defaultVelocity, 0.3f);
    EXPECT_EQ (again.centreNoteNo, 48);
    EXPECT_EQ (again.channelAssignmentOnImport, 2);
    EXPECT_TRUE (again.dissolveByChannelOnImport);
    EXPECT_FALSE (again.ignoreTrackWithoutNoteOnImport);
    EXPECT_EQ (again.fixedChannelOnImport, 5);
    EXPECT_EQ (again.startChannelOnImport, 3);
}

// No xmlver attribute: the velocity of 0.25 is passed over and the default 90/127 stays, while the
// other attributes are still taken.
TEST_F (SettingsFile, VersionOneKeepsTheVelocityButReadsTheRest)
{
    settingsFile().replaceWithText (R"(<Pulsewright><Parameter defaultVelocity="0.25" centreNoteNo="50" fixedChannelOnImport="9"/></Pulsewright>)");
    TempelloDocument doc (true);
    EXPECT_EQ (doc.defaultVelocity, 90.0f / 127.0f);
    EXPECT_EQ (doc.centreNoteNo, 50);
    EXPECT_EQ (doc.fixedChannelOnImport, 9);
}

// The root's name is not checked and "PARAMETER" is found in any letter case; on the write, the
// root's tag, its attributes and unknown children stay.
TEST_F (SettingsFile, ChildrenAreFoundInAnyLetterCaseAndReplacedOnWrite)
{
    settingsFile().replaceWithText (R"(<Whatever xmlver="2" custom="keep">
  <PARAMETER centreNoteNo="40" startChannelOnImport="7"/>
  <Extra note="survives"/>
</Whatever>)");
    {
        TempelloDocument doc (true);
        EXPECT_EQ (doc.centreNoteNo, 40);
        EXPECT_EQ (doc.startChannelOnImport, 7);
        EXPECT_EQ (doc.fixedChannelOnImport, 1) << "a missing attribute keeps its value";
    }

    auto root = readBack();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Whatever");
    EXPECT_EQ (root->getStringAttribute ("custom"), "keep");
    EXPECT_EQ (root->getStringAttribute ("xmlver"), "2");
    ASSERT_NE (root->getChildByName ("Extra"), nullptr);
    EXPECT_EQ (root->getChildByName ("Extra")->getStringAttribute ("note"), "survives");

    // Counted without letter case, so a kept "PARAMETER" beside a new "Parameter" would give 2:
    // the old element is replaced, not joined by a second.
    int parameters = 0;
    for (auto* child : root->getChildIterator())
        parameters += child->getTagName().equalsIgnoreCase ("Parameter") ? 1 : 0;
    EXPECT_EQ (parameters, 1);
    EXPECT_EQ (root->getChildByName ("Parameter")->getIntAttribute ("centreNoteNo"), 40);
}

// Variant 0 leaves no file, 1 writes text that is not XML, 2 puts a folder at the path; each keeps
// velocity 90/127, centre note 36 and ignoreTrackWithoutNoteOnImport on.
TEST_F (SettingsFile, MissingUnreadableOrFolderKeepDefaults)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        // Recursive, since variant 2 leaves a folder where the file was.
        settingsFile().deleteRecursively();
        if (variant == 1)
            settingsFile().replaceWithText ("this is <not xml");
        if (variant == 2)
            settingsFile().createDirectory();

        {
            TempelloDocument doc (true);
            EXPECT_EQ (doc.defaultVelocity, 90.0f / 127.0f) << variant;
            EXPECT_EQ (doc.centreNoteNo, 36) << variant;
            EXPECT_TRUE (doc.ignoreTrackWithoutNoteOnImport) << variant;
        }

        // After variant 2 the folder still stands at the path, so no file can be expected there.
        if (variant != 2)
            EXPECT_NE (readBack(), nullptr) << "the next write makes a fresh file";
    }
    settingsFile().deleteRecursively();
}

// A settings file that someone replaced by a FIFO or a link to a device is no
// settings file: read without waiting for a writer or reading without end.
TEST_F (SettingsFile, ASettingsFileThatIsNotARegularFileKeepsTheDefaults)
{
    // One document serves every kind; setting 50 before each read makes any value taken from the
    // path show as a change.
    TempelloDocument doc (true);

    for (const auto& kind : testsupport::nonRegularFileCases)
    {
        SCOPED_TRACE (kind.what);
        ASSERT_TRUE (kind.make (settingsFile()));

        doc.centreNoteNo = 50;
        // An empty result means the read did not come back in the time given, and then it is not
        // run a second time.
        const auto read = testsupport::resultWithin (5000, [&doc]
        {
            doc.readApplicationSettings();
            return doc.centreNoteNo == 50;
        });
        EXPECT_EQ (read, std::optional<bool> (true));

        if (read.has_value())
            doc.readApplicationSettings();

        EXPECT_EQ (doc.centreNoteNo, 50);
        settingsFile().deleteFile();
    }

    // Put back to 36 before the document goes, so its final write holds the default.
    doc.centreNoteNo = 36;
}

// A settings file that would overflow the parser's stack is read as unreadable.
TEST_F (SettingsFile, DeeplyNestedFileIsRefusedAndKeepsEveryValue)
{
    // The Parameter with 48 comes before the 100000 nested elements, yet the whole file is
    // refused, so 36 stays and the write below replaces the file.
    settingsFile().replaceWithText ("<Pulsewright xmlver=\"2\"><Parameter centreNoteNo=\"48\"/>"
                                    + juce::String::repeatedString ("<a>", 100000)
                                    + juce::String::repeatedString ("</a>", 100000) + "</Pulsewright>");

    {
        TempelloDocument doc (true);
        EXPECT_EQ (doc.centreNoteNo, 36);
    }

    auto root = readBack();
    ASSERT_NE (root, nullptr) << "the next write makes a fresh file";
    EXPECT_EQ (root->getChildByName ("Parameter")->getIntAttribute ("centreNoteNo"), 36);
}

// Settings kept elsewhere and linked into place (as dotfile managers do) stay linked.
TEST_F (SettingsFile, FileBehindALinkIsWrittenWhereTheLinkPoints)
{
    // The real file lies beside the settings path, and the settings path is made the link to it;
    // true lets the link replace anything already there.
    const auto kept = settingsFile().getSiblingFile ("kept-elsewhere.xml");
    kept.replaceWithText (R"(<Pulsewright xmlver="2"><Parameter centreNoteNo="48"/></Pulsewright>)");
    ASSERT_TRUE (kept.createSymbolicLink (settingsFile(), true));

    {
        TempelloDocument doc (true);
        EXPECT_EQ (doc.centreNoteNo, 48);
        doc.centreNoteNo = 50;
    }

    // The write went through the link: the link itself still stands, and the file it points to
    // holds 50.
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    auto root = juce::parseXML (kept);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("Parameter")->getIntAttribute ("centreNoteNo"), 50);

    settingsFile().deleteFile();
    kept.deleteFile();
}

// A settings file the user made read-only stays as it is; its values still count.
TEST_F (SettingsFile, AReadOnlySettingsFileIsReadButNotReplaced)
{
    // After the document goes, the file must be byte for byte this text, though 50 differs from
    // its 48.
    const juce::String text (R"(<Pulsewright xmlver="2"><Parameter centreNoteNo="48"/></Pulsewright>)");
    ASSERT_TRUE (settingsFile().replaceWithText (text));
    ASSERT_TRUE (settingsFile().setReadOnly (true));

    {
        TempelloDocument doc (true);
        EXPECT_EQ (doc.centreNoteNo, 48);
        doc.centreNoteNo = 50;
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), text);
    settingsFile().setReadOnly (false);
}

// A Device element found in the file is written back unchanged by this document.
TEST_F (SettingsFile, PluginKeepsTheDeviceElementOfTheStandalone)
{
    settingsFile().replaceWithText (R"(<Pulsewright xmlver="2"><Device><InputMidiDevices><InputMidiDevice id="keyboard"/></InputMidiDevices></Device></Pulsewright>)");
    { TempelloDocument doc (true); }

    auto root = readBack();
    ASSERT_NE (root, nullptr);
    auto* device = root->getChildByName ("Device");
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getChildByName ("InputMidiDevices")->getChildByName ("InputMidiDevice")->getStringAttribute ("id"),
               "keyboard");
}

// Besides the two plugged ports, the list holds an element of another tag whose id is still taken,
// an empty id that is dropped, and a root child named "device" in lower case.
TEST_F (SettingsFile, StandaloneOpensRememberedInputsThatArePresentAndKeepsTheOthers)
{
    settingsFile().replaceWithText (R"(<Pulsewright xmlver="2"><device><InputMidiDevices>
<InputMidiDevice id="b-port"/><Other id="gone"/><InputMidiDevice id=""/><InputMidiDevice id="a-port"/>
</InputMidiDevices></device></Pulsewright>)");

    Devices devices ({ "a-port", "b-port", "c-port" });
    auto& manager = devices.manager;
    // "stale" shows that reading replaces the enabled set rather than adding to it.
    manager.enabledInputIdentifiers.insert ("stale");
    {
        TempelloDocument doc (false);
        EXPECT_EQ (devices.backend.opens, 0) << "the constructor has no device manager yet";

        doc.deviceManager = &manager;
        doc.readApplicationSettings();

        EXPECT_EQ (devices.backend.countOpen (true, "a-port"), 1);
        EXPECT_EQ (devices.backend.countOpen (true, "b-port"), 1);
        EXPECT_EQ (devices.backend.countOpen (true, "c-port"), 0);
        EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "a-port", "b-port", "gone" }))
            << "an input that is not plugged in stays enabled; the old set is replaced";

        // Reading again opens nothing twice.
        doc.readApplicationSettings();
        // Two opens in all after two reads: a-port and b-port, each once.
        EXPECT_EQ (devices.backend.opens, 2);

        // The absent one opens as soon as it is plugged in.
        devices.backend.plug (true, "Gone", "gone");
        manager.timerCallback();
        EXPECT_EQ (devices.backend.countOpen (true, "gone"), 1);
    }

    auto root = readBack();
    ASSERT_NE (root, nullptr);
    // Counted without letter case, so the lower-case "device" read above is replaced, not kept
    // beside a new element.
    int devicesElements = 0;
    for (auto* child : root->getChildIterator())
        devicesElements += child->getTagName().equalsIgnoreCase ("Device") ? 1 : 0;
    EXPECT_EQ (devicesElements, 1);

    auto* inputs = root->getChildByName ("Device")->getChildByName ("InputMidiDevices");
    ASSERT_NE (inputs, nullptr);
    juce::StringArray ids;
    for (auto* input : inputs->getChildIterator())
    {
        EXPECT_EQ (input->getTagName(), "InputMidiDevice");
        ids.add (input->getStringAttribute ("id"));
    }
    EXPECT_EQ (ids, (juce::StringArray { "a-port", "b-port", "gone" })) << "sorted, and nothing empty";
}

// "travel-keys" is never plugged while the document lives, yet the write keeps it.
TEST_F (SettingsFile, RememberedInputAbsentForAWholeRunIsStillRememberedAfterIt)
{
    settingsFile().replaceWithText (R"(<Pulsewright xmlver="2"><Device><InputMidiDevices>
<InputMidiDevice id="travel-keys"/></InputMidiDevices></Device></Pulsewright>)");

    {
        // Declared before the document, so the document goes first and writes while the manager
        // still exists.
        Devices devices ({ "a-port" });
        TempelloDocument doc (false);
        doc.deviceManager = &devices.manager;
        doc.readApplicationSettings();
        devices.manager.timerCallback();
    }

    auto root = readBack();
    ASSERT_NE (root, nullptr);
    auto* input = root->getChildByName ("Device")->getChildByName ("InputMidiDevices")->getChildByName ("InputMidiDevice");
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getStringAttribute ("id"), "travel-keys");
}

// getDefaultDirectory makes the folder as well as naming it, and the settings file lies directly
// inside it.
TEST (UserFolders, DefaultDirectoryIsCreatedInsideTheApplicationDataFolder)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto expected = appData.getChildFile ("Kelm AUDIO").getChildFile ("FolderTest");
    expected.deleteRecursively();

    EXPECT_EQ (getDefaultDirectory ("FolderTest"), expected.getFullPathName());
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (getAppSettingFilePath ("FolderTest"), expected.getChildFile ("ApplicationSetting.xml").getFullPathName());
    expected.deleteRecursively();
}

//==============================================================================
namespace
{
    // Whole lines are added until the size reaches totalBytes, so it can pass it by part of a
    // line: with "old line " each line is 18 bytes, and 3 MB takes 174763 lines, 3145734 bytes.
    juce::String makeLines (juce::int64 totalBytes, const juce::String& prefix)
    {
        juce::MemoryOutputStream out;
        int line = 0;
        while ((juce::int64) out.getDataSize() < totalBytes)
            out << prefix << juce::String (line++).paddedLeft ('0', 8) << "\n";
        return out.toString();
    }

    // The text a document writes when it starts a log; finding it shows where the kept old content
    // ends.
    const juce::String banner = "\r\n**********************************************************\r\nWelcome to Pulsewright log\r\n";
}

// A log over one megabyte keeps only what follows the first line break in its last megabyte; with
// 18-byte lines that loses less than one line, hence the lower bound of a megabyte less 40.
TEST (DocumentLog, LargeLogIsCutToItsLastMegabyteFromALineBreak)
{
    constexpr juce::int64 megabyte = 1024 * 1024;
    auto file = logFile();
    file.deleteFile();
    // "\n" as the line ending keeps the bytes exactly as makeLines made them.
    file.replaceWithText (makeLines (3 * megabyte, "old line "), false, false, "\n");
    const auto original = file.loadFileAsString();
    ASSERT_GT ((juce::int64) original.getNumBytesAsUTF8(), 3 * megabyte - 100);

    { TempelloDocument doc (true); }
    pumpMessages();

    const auto text = file.loadFileAsString();
    const auto bannerAt = text.indexOf (banner);
    ASSERT_GT (bannerAt, 0);
    const auto kept = text.substring (0, bannerAt);
    EXPECT_LE ((juce::int64) kept.getNumBytesAsUTF8(), megabyte);
    EXPECT_GT ((juce::int64) kept.getNumBytesAsUTF8(), megabyte - 40);
    EXPECT_TRUE (kept.startsWith ("\n")) << "starts at the first line break of the last megabyte";
    EXPECT_TRUE (original.endsWith (kept));
    EXPECT_TRUE (text.contains ("Log started: "));
    file.deleteFile();
}

// A log of exactly 1048576 bytes is kept whole: a cut would start at the break at byte 100, so an
// unchanged first megabyte, followed by the new start text, proves no cut.
TEST (DocumentLog, LogOfExactlyOneMegabyteIsNotCut)
{
    constexpr int megabyte = 1024 * 1024;
    auto file = logFile();
    file.deleteFile();
    // Not zeroed, as fillWith writes every byte next.
    juce::MemoryBlock block ((size_t) megabyte, false);
    block.fillWith ('x');
    static_cast<char*> (block.getData())[100] = '\n';
    file.replaceWithData (block.getData(), block.getSize());

    { TempelloDocument doc (true); }
    pumpMessages();

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    ASSERT_GT (after.getSize(), (size_t) megabyte);
    EXPECT_EQ (juce::MemoryBlock (after.getData(), (size_t) megabyte), block);
    file.deleteFile();
}
