// The engine's Start and Stop: device binding by name, the failure table, and threads that outlive
// their stop.

#include "EngineTestSupport.h"

#include "audio/CWaveFileReader.h"
#include "audio/EngineTexts.h"
#include "platform/virtual/VirtualScenarioBuilder.h"
#include "platform/virtual/VirtualWaveDeviceService.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace tesmira::audio::test
{
namespace
{
using platform::PromptIcon;
using platform::VirtualScenarioBuilder;
using Kind = EngineEvent::Kind;

// Adds what the start tests share to the engine fixture. A test first describes its virtual
// devices through UseScenario or UseDevices, because those calls build the engine, and only then
// starts it. Boxes and events pile up in one log for the whole test, so later checks have to allow
// for earlier ones.
class EngineStart : public EngineFixture
{
protected:
    // Without this call the configured playback file does not exist, as the fixture only sets its
    // path. The length is 8192 samples per channel: 8192 / 16000 = 0.512 s at the default rate,
    // and about 0.19 s for 44100 Hz stereo, so a playback ends by itself quickly.
    void MakePlaybackFile(std::uint32_t rate = 16000, std::uint16_t channels = 1)
    {
        WriteWav(m_config.PlaybackWavFile, PcmFormat(channels, rate, 16), TestSignal(8192 * channels, 2));
    }
    // Checks that the test has shown exactly one box so far, so it suits a test with a single
    // failure; the loops further down compare against a count taken before each round instead.
    void ExpectOneBox(const std::string& text, const std::string& caption, PromptIcon icon)
    {
        const auto boxes = Boxes();
        // The assertion guards the indexing below. It leaves only this helper, and the calling
        // test carries on.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, caption);
        EXPECT_EQ(boxes[0].icon, icon);
        EXPECT_FALSE(boxes[0].ownedByWindow);
    }
};

TEST_F(EngineStart, APlaybackOfAMissingFileWarnsAndNeverOpensTheReader)
{
    // The playback device is present and works, so the missing file is the only reason left for
    // the start to fail.
    UseScenario(VirtualScenarioBuilder().Playback(kDevice).Fast().Build());
    EXPECT_FALSE(StartPlayback());
    ExpectOneBox("No file was selected for playback.\nUse the <Open> button to select a file.",
                 "Tesmira Recording", PromptIcon::Warning);
    EXPECT_FALSE(Engine().IsReaderOpen());
    EXPECT_FALSE(Engine().IsThreadRunning());
}

// One configured device name and whether it should match the virtual device. The name field also
// becomes the suffix of the generated test, so it may hold only letters, digits and underscores.
struct NameCase
{
    const char* name;
    std::string configured;
    bool found;
};

class EngineDeviceName : public EngineStart, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(EngineDeviceName, IsMatchedExactlyAndWithCase)
{
    const NameCase& c = GetParam();
    // The file has to exist here, otherwise the start would stop at the missing-file warning and
    // never get as far as looking up the device.
    MakePlaybackFile();
    m_config.PlaybackDevice = c.configured;
    UseScenario(VirtualScenarioBuilder().Playback(kDevice).Fast().Build());
    // Start reports the lookup result directly: true for the exact name, and false for another
    // case, a trailing blank or an empty name.
    EXPECT_EQ(StartPlayback(), c.found);
    if (c.found)
    {
        EXPECT_TRUE(Boxes().empty());
        return;
    }
    ExpectOneBox("No Tesmira audio device is found", "RecUtilAudio", PromptIcon::Error);
    // The reader stays open until the next Stop.
    EXPECT_TRUE(Engine().IsReaderOpen());
    EXPECT_TRUE(Engine().Stop());
    EXPECT_FALSE(Engine().IsReaderOpen());
}

INSTANTIATE_TEST_SUITE_P(Names, EngineDeviceName,
                         ::testing::Values(NameCase{"Exact", "Tesmira Speakerphone", true},
                                           NameCase{"OtherCase", "tesmira speakerphone", false},
                                           NameCase{"TrailingBlank", "Tesmira Speakerphone ", false},
                                           NameCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineStart, TwoDevicesOfOneNameGiveTheLowerId)
{
    // Ids count separately for each direction, in the order of the calls. The captures get 0 for
    // "Other", 1 for the first kDevice and 2 for its twin; both playbacks carry kDevice as 0 and
    // 1. A lookup that took the last match would return 2 and 1 instead.
    UseScenario(VirtualScenarioBuilder()
                    .Capture("Other")
                    .Capture(kDevice)
                    .Tone(440, 8000)
                    .Fast()
                    .Capture(kDevice)
                    .OpenFails()
                    .Playback(kDevice)
                    .Playback(kDevice)
                    .Build());
    EXPECT_EQ(Engine().FindWaveInId(kDevice), 1);
    EXPECT_EQ(Engine().FindWaveOutId(kDevice), 0);
    EXPECT_EQ(Engine().FindWaveInId("Nobody"), -1);
    ASSERT_TRUE(StartRecording());
    EXPECT_EQ(Engine().CaptureDeviceId(), 1);
    // The twin with id 2 is set to fail on opening, so blocks arriving without a box show that the
    // device actually opened is id 1, not merely the one reported.
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 2, 10s));
    Engine().Stop();
    EXPECT_TRUE(Boxes().empty());
}

// A recording that cannot start leaves its file as it was: an earlier recording under that name
// keeps every byte (a mistyped device name must not cost it), a new name is not created.
TEST_F(EngineStart, ARecordingThatCannotStartNeverTouchesItsFile)
{
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Fast().Build());
    // 3000 samples give 6000 raw bytes without any WAV header. The content does not matter to the
    // test, only that it comes back unchanged.
    const std::vector<std::uint8_t> earlier = AsBytes(TestSignal(3000, 5));
    const struct
    {
        const char* why;
        bool refuseThread;
        const char* text;
        const char* caption;
    } cases[] = {
        {"mistyped device name", false, "No Tesmira audio device is found", "RecUtilAudio"},
        {"no thread", true, "Unable to create MicThread", "RecUtilDlg"},
    };
    // The two cases fail at different points of the start: one at the device lookup, the other
    // when the thread is to be created. The second matters more for the file, because by then the
    // device name has been accepted.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        // An empty pointer from the creator is how a thread that cannot be created is simulated.
        // The creator stays installed for the rest of the test, while the device name is put back
        // after each case.
        if (c.refuseThread)
            Engine().SetThreadCreator([](std::function<int()>) { return std::shared_ptr<CAudioThread>(); });
        else
            m_config.RecordingDevice = std::string(kDevice) + "x";
        for (const bool exists : {true, false})
        {
            SCOPED_TRACE(exists ? "existing file" : "new name");
            // Clears what the previous round left, so that the "new name" round really starts
            // without a file. Removing a file that is not there is no error.
            std::filesystem::remove(RecordFile());
            if (exists)
                std::ofstream(RecordFile(), std::ios::binary)
                    .write(reinterpret_cast<const char*>(earlier.data()),
                           static_cast<std::streamsize>(earlier.size()));
            // The log keeps the boxes of all rounds, so each round checks for one more than before
            // and looks at the last one.
            const std::size_t before = Boxes().size();
            EXPECT_FALSE(StartRecording());
            const auto boxes = Boxes();
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back().text, c.text);
            EXPECT_EQ(boxes.back().caption, c.caption);
            // Stop also succeeds after a start that failed, and the next round begins from a
            // stopped engine.
            EXPECT_TRUE(Engine().Stop());
            if (exists)
            {
                std::ifstream file(RecordFile(), std::ios::binary);
                const std::vector<std::uint8_t> now{std::istreambuf_iterator<char>(file),
                                                    std::istreambuf_iterator<char>()};
                EXPECT_EQ(now, earlier);
            }
            else
            {
                EXPECT_FALSE(std::filesystem::exists(RecordFile()));
            }
            // Either outcome is accepted: no writer was made, or there is one that holds no open
            // file.
            EXPECT_TRUE(Engine().Writer() == nullptr || !Engine().Writer()->IsOpen());
        }
        m_config.RecordingDevice = kDevice;
    }
}

// A folder, a device or a pipe never takes a recording: refused at the start with the reason.
TEST_F(EngineStart, ARecordingTargetThatIsNoRegularFileIsRefusedWithTheReason)
{
    // A plain open for writing on a named pipe blocks until someone reads from it. Nobody reads
    // here, so a start that simply opened its target would hang instead of returning false.
    const auto pipe = (Folder() / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    m_config.MicrophoneFile = pipe;
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Fast().Build());
    EXPECT_FALSE(StartRecording());
    ExpectOneBox("Unable to open file: " + pipe +
                     "\nIt is not a regular file (a folder, a device or a pipe); a recording is written only "
                     "into a file.",
                 "RecUtilAudio", PromptIcon::Error);
    // The pipe must still be a pipe, neither deleted nor replaced by a regular file of the same
    // name.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST_F(EngineStart, ARecordingFileThatCannotBeCreatedIsNamedInTheMessage)
{
    // The parent folder is missing, so the file cannot be created whatever the rights of the user
    // running the test. The blanks in the path also check that it reaches the message whole.
    const auto path = (Folder() / "no such folder" / "TesmiraRecorded.wav").string();
    m_config.MicrophoneFile = path;
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Fast().Build());
    EXPECT_FALSE(StartRecording());
    ExpectOneBox("Unable to open file: " + path + " (no such file or folder)", "RecUtilAudio",
                 PromptIcon::Error);
    // Unlike the refusals before the file is tried, this one leaves a writer behind, which must
    // not count as open.
    ASSERT_NE(Engine().Writer(), nullptr);
    EXPECT_FALSE(Engine().Writer()->IsOpen());
}

// A symbolic link in the recording's place (planted in a shared folder, left by a sync tool) is
// refused with the reason, and the file it leads to is neither cut, written nor created.
TEST_F(EngineStart, ALinkInTheRecordingsPlaceIsRefusedAndNeverFollowed)
{
    const std::string other = (Folder() / "someone else's file").string();
    const std::string link = (Folder() / "TesmiraRecorded.wav").string();
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Fast().Build());
    m_config.MicrophoneFile = link;
    for (const bool targetExists : {true, false})
    {
        SCOPED_TRACE(targetExists ? "link to a file" : "dangling link");
        std::filesystem::remove(other);
        // Removing a link deletes the link itself and not what it leads to. Both names have to go
        // before each round, as create_symlink fails if the link name is already taken.
        std::filesystem::remove(link);
        if (targetExists)
            std::ofstream(other) << "not a recording, and not ours";
        // In the second round nothing was written to the target, so the link dangles. Opening such
        // a link for writing would normally create the target, which is what that round looks for.
        std::filesystem::create_symlink(other, link);
        const std::size_t before = Boxes().size();
        EXPECT_FALSE(StartRecording());
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text,
                  "Unable to open file: " + link +
                      " (it is a symbolic link)\nA recording is never written through a link, "
                      "which could lead to any other file.\nRemove the link, or record into "
                      "another folder.");
        EXPECT_EQ(boxes.back().caption, "RecUtilAudio");
        EXPECT_TRUE(Engine().Stop());
        // The link must survive the refusal: the message asks the user to remove it, and the
        // engine must not do so on its own.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (targetExists)
        {
            std::ifstream file(other);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "not a recording, and not ours");
        }
        else
        {
            EXPECT_FALSE(std::filesystem::exists(other)) << "nothing was created where the link leads";
        }
    }
}

TEST_F(EngineStart, ThreadsThatCannotBeCreatedAreReported)
{
    const struct
    {
        platform::TransportState state;
        const char* text;
    } cases[] = {{TransportState::Recording, "Unable to create MicThread"},
                 {TransportState::Replaying, "Unable to create SpeakerThread"}};
    MakePlaybackFile();
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Fast().Playback(kDevice).Fast().Build());
    // The creator refuses both directions, so a single scenario with working devices and an
    // existing playback file leaves the thread as the only cause of failure.
    Engine().SetThreadCreator([](std::function<int()>) { return std::shared_ptr<CAudioThread>(); });
    for (const auto& c : cases)
    {
        const std::size_t before = Boxes().size();
        // Sets the state directly instead of using StartRecording or StartPlayback, so that one
        // loop body serves both directions; Start picks the thread by this state.
        Engine().SetTransportState(c.state);
        EXPECT_FALSE(Engine().Start(&m_window));
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text, c.text);
        EXPECT_EQ(boxes.back().caption, "RecUtilDlg");
        EXPECT_EQ(boxes.back().icon, PromptIcon::Error);
        EXPECT_TRUE(Engine().Stop());
    }
}

TEST_F(EngineStart, SettingsNeverLoadedOrNoTransportStartNothing)
{
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Fast().Build());
    // The engine was given a pointer to this configuration, so a change made after UseScenario can
    // still reach it.
    m_config.Loaded = false;
    EXPECT_FALSE(StartRecording());
    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
    m_config.Loaded = true;
    Engine().SetTransportState(TransportState::Ready);
    // With neither recording nor replaying chosen, Start reports success although it has nothing
    // to run. Unloaded settings, in contrast, make it fail, but also without a box.
    EXPECT_TRUE(Engine().Start(&m_window));
    EXPECT_FALSE(Engine().IsThreadRunning());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EngineStart, EveryRecordingIs16kHzMonoWhateverWasPlayedBefore)
{
    // Rate and channel count both differ from those of a recording, so a value carried over from
    // the playback would show up in either check.
    MakePlaybackFile(44100, 2);
    UseScenario(
        VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).Fast().Playback(kDevice).Fast().Build());
    ASSERT_TRUE(StartPlayback());
    EXPECT_EQ(Engine().SampleRate(), 44100u);
    // Looping is off in the fixture, so the playback asks the window to stop once it is through
    // the file.
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    Engine().Stop();

    ASSERT_TRUE(StartRecording());
    EXPECT_EQ(Engine().SampleRate(), 16000u);
    EXPECT_EQ(Engine().Channels(), 1);
    // WaitFor counts from the start of the log, so the target is the present count plus two; a
    // bare 2 could already be met by blocks logged earlier.
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, m_log.Count(Kind::Block) + 2, 10s));
    Engine().Stop();
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(RecordFile().string()));
    // Reads the format back from the file header, since the values the engine reports could be
    // right while the file says something else.
    EXPECT_EQ(reader.Format(), PcmFormat(1, 16000, 16));
}

TEST_F(EngineStart, StopWithNoThreadReturnsAtOnce)
{
    // A scenario without any device is enough, because Stop must not depend on one. The second
    // call checks that stopping twice is harmless.
    UseScenario(VirtualScenarioBuilder().Build());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(Engine().Stop());
    EXPECT_TRUE(Engine().Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_FALSE(Engine().IsReaderOpen());
    // The exit code is -1 as long as no thread has run.
    EXPECT_EQ(Engine().ThreadExitCode(), -1);
}

// The window's Stop only asks; the run's last post says when its work is done (the file whole), and
// from then on the engine counts as stopped even while the thread itself is still returning.
TEST_F(EngineStart, ARequestedStopEndsWithTheRunsLastPostOnceTheFileIsWhole)
{
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).Fast().Build());
    // The test window drops the run-ended post unless this is set, so it has to be set before the
    // recording starts.
    m_window.logRunEnded = true;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    // Wraps the engine's thread procedure so that the thread lingers after its work is finished,
    // which holds open the short gap between the last post and the thread's return. The procedure
    // is captured by value because the creator's parameter is gone by the time the thread runs;
    // the mutex, condition and flag are captured by reference and must outlive the thread.
    Engine().SetThreadCreator(
        [&](std::function<int()> procedure)
        {
            return CAudioThread::CreateSuspended(
                [&, procedure]
                {
                    const int code = procedure();
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return released; });
                    return code;
                },
                CAudioThread::Priority::Normal);
        });
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 3, 10s));
    EXPECT_FALSE(Engine().HasStopped());

    Engine().RequestStop();
    ASSERT_TRUE(m_log.WaitFor(Kind::RunEnded, 1, 10s));
    EXPECT_TRUE(Engine().HasStopped()) << "its work is done, its thread not yet returned";
    EXPECT_TRUE(Engine().IsThreadRunning());
    const auto events = m_log.Events();
    EXPECT_EQ(events.back().kind, Kind::RunEnded) << "the run's last post";
    // Adds up the bytes of all posted blocks. The file read below must hold the same number, so no
    // block may be missing from it and its header must already state the final size.
    std::size_t shown = 0;
    for (const EngineEvent& event : m_log.Of(Kind::Block))
        shown += event.block.bytes.size();
    EXPECT_EQ(ReadWavData(RecordFile()).size(), shown) << "the file is whole when its end is posted";

    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    // This Stop comes after the release, so the thread can return and its exit code can be read.
    // It must not post a second end of the run.
    Engine().Stop();
    EXPECT_EQ(m_log.Count(Kind::RunEnded), 1u);
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);
}

// Reads the little-endian size stored in bytes 4 to 7 of a RIFF file: 26 10 00 00 in hex gives
// 0x1026 = 4134. The buffer starts as zeros, so a missing file gives 0. It reads the raw bytes and
// not through CWaveFileReader, so it can be polled while a writer still has the file.
std::uint32_t RiffSizeField(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::uint8_t bytes[8] = {};
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<std::uint32_t>(bytes[7]) << 24);
}

// Virtual devices whose first opened capture device does not return from Stop until released: the
// capture thread that stops it then still holds its recording open, beyond the engine's wait.
class StallingStopDevices final : public platform::IWaveDeviceService
{
public:
    explicit StallingStopDevices(const platform::VirtualScenario& scenario) : m_inner(scenario) {}
    // Lets the held Stop go on. The flag stays set, so a Stop that comes after the release does
    // not wait at all.
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

    int CaptureDeviceCount() const override { return m_inner.CaptureDeviceCount(); }
    std::string CaptureDeviceName(int id) const override { return m_inner.CaptureDeviceName(id); }
    int PlaybackDeviceCount() const override { return m_inner.PlaybackDeviceCount(); }
    std::string PlaybackDeviceName(int id) const override { return m_inner.PlaybackDeviceName(id); }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenCaptureDevice(int id, const platform::WaveDeviceFormat& format,
                      platform::AutoResetEvent& completion) override
    {
        auto device = m_inner.OpenCaptureDevice(id, format, completion);
        // The count rises only for a device that did open, as the null check comes first; a failed
        // open does not use up the stall. The first success sees 0 and is wrapped, later ones are
        // passed through.
        if (device == nullptr || m_opened++ != 0)
            return device;
        return std::make_unique<Stalling>(std::move(device), *this);
    }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenPlaybackDevice(int id, const platform::WaveDeviceFormat& format,
                       platform::AutoResetEvent& completion) override
    {
        return m_inner.OpenPlaybackDevice(id, format, completion);
    }

private:
    // Forwards every call to the real virtual device and holds back only Stop. It keeps a
    // reference to the service for the mutex and the flag, so the service must outlive each handle
    // it gave out.
    class Stalling final : public platform::IWaveDeviceHandle
    {
    public:
        Stalling(std::unique_ptr<platform::IWaveDeviceHandle> inner, StallingStopDevices& owner)
            : m_device(std::move(inner)), m_owner(owner)
        {
        }
        bool Prepare(platform::WaveBlockHeader& header) override { return m_device->Prepare(header); }
        bool Unprepare(platform::WaveBlockHeader& header) override { return m_device->Unprepare(header); }
        bool Queue(platform::WaveBlockHeader& header) override { return m_device->Queue(header); }
        bool Start() override { return m_device->Start(); }
        bool Stop() override
        {
            std::unique_lock<std::mutex> lock(m_owner.m_mutex);
            m_owner.m_changed.wait(lock, [this] { return m_owner.m_released; });
            return m_device->Stop();
        }
        bool Reset() override { return m_device->Reset(); }
        bool Close() override { return m_device->Close(); }
        bool IsLost() const override { return m_device->IsLost(); }

    private:
        std::unique_ptr<platform::IWaveDeviceHandle> m_device;
        StallingStopDevices& m_owner;
    };

    platform::VirtualWaveDeviceService m_inner;
    std::atomic<int> m_opened{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

TEST_F(EngineStart, AWriterIsNeverDestroyedUnderACaptureThreadThatOutlivedItsStop)
{
    // The first recording's thread sits in its device's Stop, its file still open, beyond Stop's wait.
    auto owned = std::make_unique<StallingStopDevices>(VirtualScenarioBuilder()
                                                           .Capture(kDevice)
                                                           .Tone(440, 8000)
                                                           .Fast()
                                                           .Capture("Second")
                                                           .Tone(440, 8000)
                                                           .Fast()
                                                           .Build());
    // Ownership moves to the fixture in the next statement; this reference stays valid because the
    // object itself does not move, and the test needs it to call Release later.
    StallingStopDevices& devices = *owned;
    UseDevices(std::move(owned));
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 2, 10s));
    // Stop gives up waiting after a while and still returns true; the check below shows that the
    // thread is alive all the same.
    EXPECT_TRUE(Engine().Stop());
    EXPECT_TRUE(Engine().IsThreadRunning());

    // A new recording replaces the engine's writer; the old thread still holds the first file open
    // (its writer's lock is still on it).
    const auto firstFile = RecordFile();
    // The first thread is stuck in its device's Stop and posts no more, so this is the first
    // recording's final count. It serves twice: as the base for the next wait and for the expected
    // size of the first file.
    const std::size_t firstBlocks = m_log.Count(Kind::Block);
    m_config.MicrophoneFile = (Folder() / "second.wav").string();
    m_config.RecordingDevice = "Second";
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, firstBlocks + 3, 10s));
    EXPECT_FALSE(CWaveFileWriter().Open(firstFile.string(), PcmFormat(1, 16000, 16)));

    // Once the old thread ends, its writer goes with it and finishes the first file.
    devices.Release();
    // Each block is 2048 bytes, that is 1024 samples or 64 ms at 16 kHz. The RIFF size leaves out
    // the first eight bytes of the file, so the rest of the header adds 38. Two blocks give 38 + 2
    // * 2048 = 4134.
    const std::uint32_t finished = 38u + static_cast<std::uint32_t>(firstBlocks) * 2048u;
    // The engine now follows the second thread, so the end of the first can only be seen from its
    // file. The loop polls for up to 300 * 10 ms = 3 s, and the check after it reports the value
    // if that was not enough.
    for (int i = 0; i < 300 && RiffSizeField(firstFile) != finished; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(RiffSizeField(firstFile), finished);
    Engine().Stop();
    CWaveFileReader second;
    ASSERT_TRUE(second.Open(m_config.MicrophoneFile));
    EXPECT_GE(second.DataSize(), 3u * 2048u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EngineStart, AReaderIsNeverClosedUnderAPlaybackThreadThatOutlivedItsStop)
{
    MakePlaybackFile();
    UseScenario(VirtualScenarioBuilder().Playback(kDevice).OpenFails().Playback("Second").Fast().Build());
    // The failing device makes the playback thread show a box, and the held prompt keeps the
    // thread inside that call. Hold has to come before the start, or the thread could pass through
    // the prompt before it takes effect.
    m_prompt.Hold();
    ASSERT_TRUE(StartPlayback());
    // The prompt logs its box before it blocks, so this wait ends while the thread is still held.
    ASSERT_TRUE(m_log.WaitFor(Kind::Box, 1, 10s));
    EXPECT_TRUE(Engine().Stop());
    EXPECT_TRUE(Engine().IsThreadRunning());
    // The engine let go of the reader the thread still holds and has a closed one of its own.
    EXPECT_FALSE(Engine().IsReaderOpen());

    // A new playback opens its own reader while the old thread is still held.
    m_config.PlaybackDevice = "Second";
    ASSERT_TRUE(StartPlayback());
    EXPECT_TRUE(Engine().IsReaderOpen());
    // The prompt is released only after this wait, so the second playback must run to its end
    // while the first thread is still stuck.
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 2, 10s));
    m_prompt.Release();
    Engine().Stop();
    EXPECT_FALSE(Engine().IsReaderOpen());
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitNormal);
}

} // namespace
} // namespace tesmira::audio::test
