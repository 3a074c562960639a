/*
 * Runs CConfiguration, and the CRegHelper store beneath it, against a real INI file in a sandboxed
 * settings folder. The fixture's helpers open that file through QSettings of their own, so a test
 * can plant values before a record is built and afterwards see what reached the disk. Building a
 * record reads the store and, where writing is possible, saves it back at once, so planted values,
 * file modes and environment changes have to come first. Diagnostics pass through the debug sink
 * into a list that tests search for exact texts or file names.
 */
#include "settings/CConfiguration.h"
#include "FilePermissions.h"
#include "TestSandbox.h"
#include "platform/DebugOutput.h"
#include "settings/CRegHelper.h"
#include "settings/DefaultPaths.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cerrno>
#include <sys/stat.h>

namespace tesmira::settings
{
namespace
{

// GoogleTest builds a new fixture object for each test, so m_debug starts empty and m_sandbox is
// set up anew.
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The text arrives as a view that need not outlive the call, so emplace_back makes a
        // string of its own from it.
        platform::SetDebugSink([this](std::string_view text) { m_debug.emplace_back(text); });
    }
    // The sink holds a pointer to this fixture and would be called on a dead object if it stayed
    // in place after the test.
    void TearDown() override { platform::SetDebugSink({}); }

    std::filesystem::path StoreFile() const
    {
        return m_sandbox.ConfigHome() / "Olvek" / "TesmiraRecording.conf";
    }

    // Writes values into the store as another tool would.
    void Store(const std::vector<std::pair<std::string, QVariant>>& values)
    {
        // QSettings changes only the names it is given and keeps the others in the file, so a test
        // can call Store again to replace a single value. Its destructor writes the changes out,
        // so the file is complete when Store returns.
        std::filesystem::create_directories(StoreFile().parent_path());
        QSettings store(QString::fromStdString(StoreFile().string()), QSettings::IniFormat);
        for (const auto& [name, value] : values)
            store.setValue(QString::fromStdString(name), value);
    }

    // A store that does not exist gives an empty list. Names in the file's [General] section come
    // back without a group prefix.
    QStringList StoredNames() const
    {
        QSettings store(QString::fromStdString(StoreFile().string()), QSettings::IniFormat);
        return store.allKeys();
    }

    // An absent name gives an invalid QVariant, whose toUInt is 0 just like that of a stored 0;
    // isValid tells the two apart.
    QVariant Stored(const std::string& name) const
    {
        QSettings store(QString::fromStdString(StoreFile().string()), QSettings::IniFormat);
        return store.value(QString::fromStdString(name));
    }

    // Compares whole messages, line break included, so "text" and "text\n" count as different.
    int CountDebug(const std::string& text) const
    {
        return static_cast<int>(std::count(m_debug.begin(), m_debug.end(), text));
    }

    test::TestSandbox m_sandbox;
    std::vector<std::string> m_debug;
};

// The two levels are not among them: a level the user never chose is the device's own.
TEST_F(ConfigurationTest, FirstStartWritesTenDefaultsAndReloads)
{
    // Checked against a literal path first, because the expectations further down take the folder
    // from WaveFilesFolder.
    const std::string waves = ComputeWaveFilesFolder();
    ASSERT_EQ(waves, m_sandbox.DataHome().string() + "/Olvek/Tesmira Recording Utility/WaveFiles/");

    CConfiguration config;
    EXPECT_FALSE(config.Loaded) << "no key existed when the record was built";
    ASSERT_TRUE(std::filesystem::exists(StoreFile()));

    // Sorted so that the comparison does not depend on the order in which allKeys lists the names.
    QStringList names = StoredNames();
    names.sort();
    // The device names are absent too, since an empty one is not written, and so is "Record Far
    // End", which is still off.
    const QStringList expected = {"Apply AGC",     "Apply Algs at Recording time",
                                  "Apply NR",      "Install Directory",
                                  "Loop Playback", "Microphone File",
                                  "Playback Dir",  "Playback Wav File",
                                  "Recorded Dir",  "Speaker File"};
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(config.MicrophoneVolumeChosen);
    EXPECT_FALSE(config.SpeakersVolumeChosen);
    EXPECT_EQ(Stored("Apply Algs at Recording time").toUInt(), 1u);
    EXPECT_EQ(Stored("Apply NR").toUInt(), 0u);
    EXPECT_EQ(Stored("Microphone File").toString().toStdString(), WaveFilesFolder() + "TesmiraRecorded.wav");
    EXPECT_EQ(Stored("Speaker File").toString().toStdString(), WaveFilesFolder() + "TesmiraRecorded.wav");
    EXPECT_EQ(Stored("Playback Wav File").toString().toStdString(), WaveFilesFolder() + "PlayWavTmp.wav");
    EXPECT_EQ(Stored("Recorded Dir").toString().toStdString(), WaveFilesFolder());
    EXPECT_EQ(Stored("Install Directory").toString().toStdString(), InstallFolder());
    // File names are appended to folders directly, as in WaveFilesFolder() + "PlayWavTmp.wav", so
    // a folder has to end in its separator.
    EXPECT_EQ(InstallFolder().back(), '/');

    // The constructor's own save has created the store by now, so the same record can load from it
    // and Loaded turns on.
    EXPECT_TRUE(config.Load());
    EXPECT_TRUE(config.Loaded);
}

// "Record the far end too" is off by default and stays out of a store that never had it on; once on
// it is stored, and turning it off again stores the 0.
TEST_F(ConfigurationTest, RecordFarEndIsStoredOnlyOnceItWasOn)
{
    {
        CConfiguration config;
        EXPECT_EQ(config.RecordFarEnd, 0u);
        config.Save();
        EXPECT_FALSE(StoredNames().contains(QStringLiteral("Record Far End")));
        config.RecordFarEnd = 1;
        config.Save();
        EXPECT_EQ(Stored("Record Far End").toUInt(), 1u);
    }
    // A second record can know the value only from the file, which makes this a test of the store
    // and not of memory.
    CConfiguration reloaded;
    EXPECT_EQ(reloaded.RecordFarEnd, 1u);
    // With the name already stored, the 0 has to be written: leaving it out would keep the old 1
    // in the file and switch the option on again at the next start.
    reloaded.RecordFarEnd = 0;
    reloaded.Save();
    EXPECT_EQ(Stored("Record Far End").toUInt(), 0u);
    CConfiguration again;
    EXPECT_EQ(again.RecordFarEnd, 0u);
}

TEST_F(ConfigurationTest, KeyWithOnlyApplyNrKeepsOtherDefaultsAndWritesThemBack)
{
    // One value is enough for the store to count as present, so Loaded is on, while each name that
    // is missing takes its default.
    Store({{"Apply NR", 1}});
    CConfiguration config;
    EXPECT_TRUE(config.Loaded);
    EXPECT_EQ(config.ApplyNR, 1u);
    EXPECT_EQ(config.ApplyAGC, 0u);
    EXPECT_EQ(config.ApplyAlgsAtRecordingTime, 1u);
    EXPECT_EQ(config.MicrophoneVolume, 65535u);
    EXPECT_EQ(config.PlaybackDir, WaveFilesFolder());
    EXPECT_EQ(Stored("Apply NR").toUInt(), 1u);
    EXPECT_FALSE(Stored("Speakers Volume").isValid()) << "a level never chosen is not written";
    EXPECT_EQ(Stored("Playback Dir").toString().toStdString(), WaveFilesFolder());
}

TEST_F(ConfigurationTest, MissingVolumeKeepsDefaultWithDiagnostic)
{
    Store({{"Speakers Volume", 1234}});
    CConfiguration config;
    EXPECT_EQ(config.MicrophoneVolume, 65535u);
    EXPECT_EQ(config.SpeakersVolume, 1234u);
    EXPECT_FALSE(config.MicrophoneVolumeChosen);
    EXPECT_TRUE(config.SpeakersVolumeChosen) << "a stored level is the user's";
    // Exactly one, because of the two levels only the microphone's is missing. The message counted
    // next ends in a line break and is a different text.
    EXPECT_EQ(CountDebug("Unable to read from registry"), 1);
    EXPECT_GE(CountDebug("Unable to query registry\n"), 1) << "missing strings and flags";

    // The record wrote the volume back; take it away again to see ReadMicrophoneVolume's fallback.
    {
        QSettings store(QString::fromStdString(StoreFile().string()), QSettings::IniFormat);
        store.remove("Microphone Volume");
    }
    // The 7 is a marker: getting 65535 back shows that the fallback is the default and not the
    // value in memory. That holds for a store that works; one that cannot be written gives the
    // value in memory, as a later test shows.
    config.MicrophoneVolume = 7;
    EXPECT_EQ(config.ReadMicrophoneVolume(), 65535u);
    EXPECT_EQ(config.ReadSpeakersVolume(), 1234u);
}

TEST_F(ConfigurationTest, StringsOf4096BytesOrMoreAreNotRead)
{
    // These are the two sides of the limit: 4095 bytes are read and 4096 are refused. The limit
    // applies to the stored text, since the accepted value is 4096 bytes long once its separator
    // is added.
    const std::string fits(4095, 'a');
    const std::string tooLong(4096, 'b');
    Store(
        {{"Playback Dir", QString::fromStdString(fits)}, {"Recorded Dir", QString::fromStdString(tooLong)}});
    CConfiguration config;
    EXPECT_EQ(config.PlaybackDir, fits + "/");
    EXPECT_EQ(config.RecordedDir, WaveFilesFolder());
}

TEST_F(ConfigurationTest, FolderValuesGetTheirSeparatorWhenRead)
{
    // Two values lack the final separator and get one; the third has it and must not get a second.
    Store({{"Playback Dir", "/srv/calls"},
           {"Recorded Dir", "/home/me/mydir"},
           {"Install Directory", "/opt/tesmira/"}});
    CConfiguration config;
    EXPECT_EQ(config.PlaybackDir, "/srv/calls/");
    EXPECT_EQ(config.RecordedDir, "/home/me/mydir/");
    EXPECT_EQ(config.InstallDirectory, "/opt/tesmira/");
    // Only this name changes in the file. Adding a separator blindly would turn the empty text
    // into "/".
    Store({{"Recorded Dir", ""}});
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.RecordedDir, "") << "an empty value stays empty, never the root";
}

TEST_F(ConfigurationTest, EmptyDeviceNameLeavesStoredOne)
{
    Store({{"Recording Device", "Tesmira USB Speakerphone"}});
    CConfiguration config;
    EXPECT_EQ(config.RecordingDevice, "Tesmira USB Speakerphone");
    // An empty name means that no device is chosen, so Save skips it instead of erasing the stored
    // one, and the next Load brings the old name back.
    config.RecordingDevice.clear();
    config.Save();
    EXPECT_EQ(Stored("Recording Device").toString(), "Tesmira USB Speakerphone");
    EXPECT_FALSE(StoredNames().contains("Playback Device"));
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.RecordingDevice, "Tesmira USB Speakerphone");
}

TEST_F(ConfigurationTest, VolumesAreNotClampedAndNumbersAre32Bit)
{
    // 100000 lies above the default of 65535 and still comes back unchanged. 4294967297 is 2^32 +
    // 1, so cutting it to 32 bits leaves 1.
    Store({{"Microphone Volume", 100000}, {"Speakers Volume", QString("4294967297")}});
    CConfiguration config;
    EXPECT_EQ(config.MicrophoneVolume, 100000u);
    EXPECT_EQ(config.SpeakersVolume, 1u) << "the low 32 bits of a wider number";
}

TEST_F(ConfigurationTest, EveryFieldSurvivesASaveAndLoad)
{
    CConfiguration config;
    config.MicrophoneVolume = 123;
    config.SpeakersVolume = 40000;
    // Without these flags Save would leave both levels out, and the reloaded record would show the
    // defaults.
    config.MicrophoneVolumeChosen = true;
    config.SpeakersVolumeChosen = true;
    config.ApplyAGC = 1;
    config.ApplyNR = 1;
    // This flag is on by default, so only a 0 proves that it was stored and read.
    config.ApplyAlgsAtRecordingTime = 0;
    config.LoopPlayback = 1;
    // The texts below hold characters with a meaning in INI files, such as the comma, equals sign,
    // semicolon and quotes, besides letters outside ASCII. Each must come back unchanged.
    config.MicrophoneFile = "/tmp/a b/rec,one.wav";
    config.SpeakerFile = "/tmp/ünïcode/speaker.mp3";
    config.PlaybackWavFile = "/tmp/play=1.wav";
    // The folders already end in a separator, so reading adds nothing and they can be compared as
    // they are.
    config.PlaybackDir = "/tmp/dir;x/";
    config.RecordedDir = "/tmp/\"quoted\"/";
    config.InstallDirectory = "/opt/tesmira/";
    config.RecordingDevice = "Tesmira Speak 410";
    config.PlaybackDevice = "Tesmira Speak 410 Out";
    config.Save();

    CConfiguration reloaded;
    EXPECT_EQ(reloaded.MicrophoneVolume, 123u);
    EXPECT_EQ(reloaded.SpeakersVolume, 40000u);
    EXPECT_EQ(reloaded.ApplyAGC, 1u);
    EXPECT_EQ(reloaded.ApplyNR, 1u);
    EXPECT_EQ(reloaded.ApplyAlgsAtRecordingTime, 0u);
    EXPECT_EQ(reloaded.LoopPlayback, 1u);
    EXPECT_EQ(reloaded.MicrophoneFile, config.MicrophoneFile);
    EXPECT_EQ(reloaded.SpeakerFile, config.SpeakerFile);
    EXPECT_EQ(reloaded.PlaybackWavFile, config.PlaybackWavFile);
    EXPECT_EQ(reloaded.PlaybackDir, config.PlaybackDir);
    EXPECT_EQ(reloaded.RecordedDir, config.RecordedDir);
    EXPECT_EQ(reloaded.InstallDirectory, config.InstallDirectory);
    EXPECT_EQ(reloaded.RecordingDevice, config.RecordingDevice);
    EXPECT_EQ(reloaded.PlaybackDevice, config.PlaybackDevice);
}

TEST_F(ConfigurationTest, StoreThatCanNeitherBeCreatedNorOpenedLeavesLoadedOff)
{
    // A path below a regular file cannot be created even by root, so this failure does not depend
    // on file modes.
    const std::filesystem::path regularFile = m_sandbox.Root() / "not-a-folder";
    std::ofstream(regularFile) << "x";
    m_sandbox.SetEnv("XDG_CONFIG_HOME", (regularFile / "config").string());

    CConfiguration config;
    // With no store to read, Load reports failure and the record keeps its defaults.
    EXPECT_FALSE(config.Loaded);
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(config.MicrophoneVolume, 65535u);
}

// A store that cannot be written: the record goes on with what it holds in memory (Load and the
// volume reads never put older stored values back), says which file and why, and Save reports a new
// problem once, again only after a save that worked.
TEST_F(ConfigurationTest, AStoreThatCannotBeWrittenKeepsTheSettingsInMemoryAndSaysWhy)
{
    struct Case
    {
        const char* name;
        bool storedBefore;   // the store file exists with "Apply NR" = 1
        bool folderReadOnly; // ~/.config/Olvek is 0555
        bool fileReadOnly;   // the store file is 0444
        // The errno value that SaveProblem gives right after construction, from the save made
        // there.
        int error;
        // The expected Loaded flag, and also what a later Load returns: a store that can be read
        // counts as loaded even if it cannot be written.
        bool loaded;
    };
    // In the second row the file itself is writable, yet the save fails, so a save needs write
    // access to the folder too. In the third the folder is writable, and the file's own mode must
    // still be respected.
    const Case cases[] = {
        {"read-only settings folder, no store yet", false, true, false, EACCES, false},
        {"read-only settings folder with its store", true, true, false, EACCES, true},
        {"read-only store file", true, false, true, EACCES, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Deleting the last row's file needs write permission on its folder, not on the file; that
        // is why each row ends by setting the folder back to 0755.
        std::filesystem::remove_all(StoreFile().parent_path());
        std::filesystem::create_directories(StoreFile().parent_path());
        // The store has to be written before the modes below are taken away, or Store itself would
        // fail.
        if (c.storedBefore)
            Store({{"Apply NR", 1}});
        if (c.fileReadOnly)
            ::chmod(StoreFile().c_str(), 0444);
        if (c.folderReadOnly)
            ::chmod(StoreFile().parent_path().c_str(), 0555);
        {
            // Mode bits do not stop a privileged process such as root, for which these saves would
            // succeed, so this is checked before the record is built.
            test::FilePermissionsApply permissions;
            ASSERT_TRUE(permissions.Holding());
            CConfiguration config;
            EXPECT_EQ(config.SaveProblem().error, c.error);
            EXPECT_EQ(config.SaveProblem().file, StoreFile().string());
            EXPECT_EQ(config.Loaded, c.loaded);
            EXPECT_TRUE(config.Usable()) << "Record and Play work with the settings in memory";
            EXPECT_EQ(config.ApplyNR, c.storedBefore ? 1u : 0u);

            int told = 0;
            // The callback is set after the constructor's save has failed, so that first problem
            // is seen only through SaveProblem. The two saves below meet the same error again and
            // must stay silent.
            config.SetSaveProblemCallback([&] { ++told; });
            config.ApplyNR = 0;
            config.MicrophoneVolume = 1234;
            config.MicrophoneVolumeChosen = true;
            config.Save();
            config.Save();
            EXPECT_EQ(told, 0) << "the problem was known since the start";
            // Load returns what it did at the start but must not take values from the file: where
            // a store exists, it still holds "Apply NR" = 1 while memory holds 0.
            EXPECT_EQ(config.Load(), c.loaded);
            EXPECT_EQ(config.ApplyNR, 0u) << "never the older stored value";
            EXPECT_EQ(config.ReadMicrophoneVolume(), 1234u);
            EXPECT_TRUE(config.MicrophoneVolumeChosen);

            // The folder and the file writable again: the next save writes, a later failure is news.
            ::chmod(StoreFile().parent_path().c_str(), 0755);
            // In the first row there is no file yet; the save that follows creates it.
            if (c.storedBefore)
                ::chmod(StoreFile().c_str(), 0644);
            config.Save();
            EXPECT_EQ(config.SaveProblem().error, 0);
            // Read from the disk: the level set while saving was impossible was not lost.
            EXPECT_EQ(Stored("Microphone Volume").toUInt(), 1234u);
            ::chmod(StoreFile().c_str(), 0444);
            ::chmod(StoreFile().parent_path().c_str(), 0555);
            // The error is EACCES as before, yet it is reported, because the successful save in
            // between cleared the known problem. That makes told 1.
            config.Save();
            EXPECT_EQ(config.SaveProblem().error, EACCES);
            EXPECT_EQ(told, 1);
        }
        ::chmod(StoreFile().parent_path().c_str(), 0755);
    }
}

// The settings folder under a plain file: no folder can be made there.
TEST_F(ConfigurationTest, AStoreUnderAPlainFileSaysThatAPartOfThePathIsNoFolder)
{
    const std::filesystem::path regularFile = m_sandbox.Root() / "not-a-folder";
    std::ofstream(regularFile) << "x";
    m_sandbox.SetEnv("XDG_CONFIG_HOME", (regularFile / "config").string());
    CConfiguration config;
    EXPECT_EQ(config.SaveProblem().error, ENOTDIR);
    // The whole path of the store is named, although nothing below the plain file exists.
    EXPECT_EQ(config.SaveProblem().file,
              (regularFile / "config" / "Olvek" / "TesmiraRecording.conf").string());
    EXPECT_TRUE(config.Usable());
}

// A store with a line the INI reader cannot parse: every value that can be read is kept, and the
// file is copied aside before anything is written over it.
TEST_F(ConfigurationTest, DamagedStoreKeepsTheReadableValuesAndACopy)
{
    struct Case
    {
        const char* name;
        const char* damage; // a line placed after the user's values
    };
    const std::vector<Case> cases = {
        {"unterminated section header", "[General\n"},
        {"line that is neither a value nor a comment", "this line has no equals sign\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(StoreFile().parent_path());
        std::filesystem::create_directories(StoreFile().parent_path());
        // This is the form QSettings writes: names without a group stand under [General], and a
        // space in a name becomes %20.
        const std::string damaged = std::string("[General]\nMicrophone%20Volume=1234\nApply%20NR=1\n"
                                                "Recording%20Device=Olvek SPEAK 410 USB\n") +
                                    c.damage + "Loop%20Playback=1\n";
        // Binary mode keeps the bytes exact for the later comparison, and the temporary stream
        // closes at the end of the statement, so the file is complete before the record reads it.
        std::ofstream(StoreFile(), std::ios::binary) << damaged;
        // An earlier copy, and a link planted where the next copy would go: neither may be written through.
        const std::filesystem::path earlier = StoreFile().string() + ".damaged";
        const std::filesystem::path linkTarget = m_sandbox.Root() / "link-target";
        std::ofstream(earlier) << "an earlier copy";
        std::ofstream(linkTarget) << "not to be touched";
        std::filesystem::create_symlink(linkTarget, StoreFile().string() + ".damaged.2");
        // Both rows use the same file names, so a message left from the first would satisfy the
        // search in the second.
        m_debug.clear();

        CConfiguration config;
        EXPECT_TRUE(config.Loaded);
        EXPECT_EQ(config.MicrophoneVolume, 1234u);
        EXPECT_EQ(config.ApplyNR, 1u);
        EXPECT_EQ(config.RecordingDevice, "Olvek SPEAK 410 USB");

        // The start-up save wrote the values read, not the defaults.
        EXPECT_EQ(Stored("Microphone Volume").toUInt(), 1234u);
        EXPECT_EQ(Stored("Apply NR").toUInt(), 1u);
        EXPECT_EQ(Stored("Recording Device").toString(), "Olvek SPEAK 410 USB");

        // ".damaged" is taken by the earlier copy and ".damaged.2" by the link, so the next free
        // name is ".damaged.3".
        const std::filesystem::path copy = StoreFile().string() + ".damaged.3";
        // symlink_status does not follow links, so a link under this name would not pass for a
        // regular file.
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(copy)));
        std::ifstream copied(copy, std::ios::binary);
        // Equality with the damaged text shows that the copy was made before the start-up save
        // replaced the store.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), damaged);
        std::ifstream earlierText(earlier);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlierText), {}), "an earlier copy");
        std::ifstream targetText(linkTarget);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(targetText), {}), "not to be touched");
        const bool told = std::any_of(m_debug.begin(), m_debug.end(),
                                      [&](const std::string& text)
                                      { return text.find(copy.string()) != std::string::npos; });
        EXPECT_TRUE(told) << "the diagnostic channel names the copy";

        // The store is whole again: the next save keeps no further copy, and no temporary is left.
        config.Save();
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(StoreFile().parent_path()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order. The link is one of the four names, as its own
        // entry is listed and not its target.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"TesmiraRecording.conf", "TesmiraRecording.conf.damaged",
                                                   "TesmiraRecording.conf.damaged.2",
                                                   "TesmiraRecording.conf.damaged.3"}));
        // The remove_all at the start of a row clears only the settings folder, and this file lies
        // outside it.
        std::filesystem::remove(linkTarget);
    }
}

// The command-line tool's store: the record reads the settings (a damaged file included) and
// neither its construction nor Save creates, copies or rewrites anything.
TEST_F(ConfigurationTest, AReadOnlyStoreIsReadButNeverWritten)
{
    // The switch is static and affects stores opened later as well, so it is set before a record
    // is built and taken back below, or later tests in this process could not write.
    CRegHelper::SetReadOnlyStore(true);
    {
        // With no store present, not even the settings folder may appear, neither from the
        // constructor nor from Save.
        CConfiguration absent;
        absent.Save();
        EXPECT_FALSE(std::filesystem::exists(StoreFile().parent_path()));
    }
    std::filesystem::create_directories(StoreFile().parent_path());
    const std::string text = "[General]\nApply%20NR=1\nthis line is no setting\n";
    std::ofstream(StoreFile()) << text;
    // Moving the time back an hour makes a rewrite show even if it puts the same bytes back within
    // the clock's resolution.
    const auto changed = std::filesystem::last_write_time(StoreFile()) - std::chrono::hours(1);
    std::filesystem::last_write_time(StoreFile(), changed);
    {
        CConfiguration config;
        EXPECT_EQ(config.ApplyNR, 1u);
        // Gives Save a real difference to write, so an unchanged file means that the write was
        // held back.
        config.ApplyAGC = 1;
        config.Save();
    }
    CRegHelper::SetReadOnlyStore(false);
    std::ifstream file(StoreFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), text);
    EXPECT_EQ(std::filesystem::last_write_time(StoreFile()), changed);
    // A default-built directory_iterator marks the end, so the distance is the number of entries:
    // 1 is the store alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(StoreFile().parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no copy of the damaged file is kept: nothing is written over it";
}

TEST_F(ConfigurationTest, OpenNeverCreatesButCreateDoes)
{
    {
        CRegHelper key(kSettingsKey, RegRoot::CurrentUser);
        EXPECT_FALSE(key.IsOpen());
        // The 5 is a marker: a failed query must leave the caller's variable as it was, so a
        // default put there beforehand survives.
        std::uint32_t value = 5;
        EXPECT_FALSE(key.QueryDword("Apply NR", value));
        EXPECT_EQ(value, 5u);
    }
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
    {
        CRegHelper key;
        EXPECT_TRUE(key.Create(kSettingsKey));
        key.WriteDword("Apply NR", 1);
        key.WriteString("Name", "value");
    }
    // The writing key is gone by now, so this one finds only what was kept in the store, and
    // opening succeeds where it failed before.
    CRegHelper key(kSettingsKey, RegRoot::CurrentUser);
    ASSERT_TRUE(key.IsOpen());
    std::uint32_t value = 0;
    EXPECT_TRUE(key.QueryDword("Apply NR", value));
    EXPECT_EQ(value, 1u);
    std::string text;
    EXPECT_TRUE(key.QueryString("Name", text));
    EXPECT_EQ(text, "value");
    // The variable still holds the 1 from the query above, which shows that a text that does not
    // convert leaves it untouched, just as a missing key does.
    EXPECT_FALSE(key.QueryDword("Name", value)) << "a text that is no number does not read as one";
    EXPECT_EQ(value, 1u);
}

} // namespace
} // namespace tesmira::settings
