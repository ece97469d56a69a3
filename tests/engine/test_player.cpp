// The preview player without a display: events and their order, positions,
// exact seeks checked against a clip whose pictures carry their own frame
// number, grabs, hooks, two players at once, closing during a hook, and
// files that cannot be played or break half way.
#include "EngineTestUtil.h"

#include "engine/AudioOutput.h"
#include "engine/Player.h"
#include "engine/VideoSurface.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace fw::test {
namespace {

using engine::TFFPlayer;
using engine::TPlayState;

// A surface that keeps the newest picture.
class TestSurface : public engine::TVideoSurface {
  public:
    explicit TestSurface(QSize size) { SetSurfaceSize(size); }
    ~TestSurface() override { DetachSurface(); }
    QImage Last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }
    int Count() const { return count_.load(); }

  protected:
    void ShowPicture(const QImage& picture) override {
        std::lock_guard lock(mutex_);
        last_ = picture;
        ++count_;
    }

  private:
    mutable std::mutex mutex_;
    QImage last_;
    std::atomic<int> count_{0};
};

// Every event of a player, as text, in arrival order.
struct Recorder {
    QStringList events;
    QList<int64_t> positions;
    QStringList log;
    bool returnedFromOpen = true;
    int64_t duration = -2;
    int width = -2, height = -2;

    void Attach(TFFPlayer& p) {
        p.OnFileOpen = [this](int64_t d, int w, int h, int&, int&) {
            events << (returnedFromOpen ? "FileOpen(after)" : "FileOpen");
            duration = d;
            width = w;
            height = h;
        };
        p.OnState = [this](TPlayState s) { events << QString("State%1").arg(int(s)); };
        p.OnPosition = [this](int64_t pos) { positions << pos; };
        p.OnLog = [this](const QString& m) { log << m; };
    }
    bool Has(const QString& e) const { return events.contains(e); }
    QStringList States() const { return events.filter("State"); }
};

QString State(TPlayState s) {
    return QString("State%1").arg(int(s));
}

// 25 pictures a second whose grey level tells their number (2n, up to 127),
// H.264 without loss, a key frame every two seconds, with sound.
QString NumberedClip(const QString& path, double seconds) {
    const ProgramResult r = RunProgram(
        "ffmpeg",
        {"-hide_banner",
         "-loglevel",
         "error",
         "-y",
         "-f",
         "lavfi",
         "-i",
         QString("color=c=black:s=160x120:r=25:d=%1,format=gray,geq=lum='2*N'").arg(seconds),
         "-f",
         "lavfi",
         "-i",
         QString("sine=frequency=440:duration=%1").arg(seconds),
         "-c:v",
         "libx264",
         "-qp",
         "0",
         "-pix_fmt",
         "yuv420p",
         "-bf",
         "2",
         "-x264-params",
         "keyint=50:min-keyint=50:scenecut=0",
         "-c:a",
         "aac",
         path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return path;
}

// The frame number a NumberedClip picture shows.
int FrameNumber(const QImage& bgr) {
    double sum = 0;
    const QImage img = bgr.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += img.constScanLine(y)[x];
    return int(std::lround(sum / (img.width() * img.height()) / 2.0));
}

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
        EnsureApp();
    }
    TempDir dir;
};

TEST_F(PlayerTest, EventsFromOpenToCloseArriveInOrder) {
    TFFPlayer player;
    Recorder rec;
    rec.Attach(player);
    rec.returnedFromOpen = false;
    ASSERT_TRUE(player.OpenMedia(SharedClips().av, nullptr)) << player.LastError().toStdString();
    rec.returnedFromOpen = true;
    // OnFileOpen ran inside OpenMedia, with the file's facts.
    ASSERT_EQ(rec.events, QStringList{"FileOpen"});
    EXPECT_NEAR(double(rec.duration), 2e6, 1e5);
    EXPECT_EQ(rec.width, 320);
    EXPECT_EQ(rec.height, 240);
    EXPECT_FALSE(player.IsPlaybackPaused());

    ASSERT_TRUE(SpinUntil([&] { return player.CurrentPosition() > 400000; }, 10000));
    player.PausePlayback();
    player.PausePlayback();  // nothing while paused
    EXPECT_TRUE(player.IsPlaybackPaused());
    SpinUntil([] { return false; }, 100);
    const int64_t held = player.CurrentPosition();
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(player.CurrentPosition(), held);
    player.ResumePlayback();
    player.ResumePlayback();  // nothing while playing
    ASSERT_TRUE(SpinUntil([&] { return rec.Has(State(TPlayState::psEnd)); }, 10000));
    player.ClosePlayback(true);

    EXPECT_EQ(rec.States(), (QStringList{State(TPlayState::psPlay), State(TPlayState::psPause),
                                         State(TPlayState::psResume), State(TPlayState::psEnd),
                                         State(TPlayState::psStop)}));
    // Positions move forward by more than 10 ms each and reach the end.
    ASSERT_GE(rec.positions.size(), 10);
    for (int i = 1; i < rec.positions.size(); ++i)
        EXPECT_GT(rec.positions[i] - rec.positions[i - 1], 10000) << i;
    EXPECT_GE(rec.positions.last(), 1800000);
    EXPECT_TRUE(player.IsPlaybackPaused());  // nothing open
    // Nothing arrives after the close.
    const int count = rec.events.size();
    SpinUntil([] { return false; }, 200);
    EXPECT_EQ(rec.events.size(), count);
}

TEST_F(PlayerTest, ExactSeekShowsThePictureAtTheAskedTime) {
    const QString clip = NumberedClip(dir.File("numbered.mp4"), 5.0);
    TFFPlayer player;
    ASSERT_TRUE(player.OpenMedia(clip, nullptr, true)) << player.LastError().toStdString();
    EXPECT_TRUE(player.IsPlaybackPaused());
    EXPECT_EQ(FrameNumber(player.GrabCurrentFrame()), 0);

    auto seek = [&](int64_t target, int flags) {
        const int64_t before = player.Stats().SeeksShown;
        player.SeekPlayback(target, flags);
        EXPECT_TRUE(SpinUntil([&] { return player.Stats().SeeksShown > before; }, 10000));
        return FrameNumber(player.GrabCurrentFrame());
    };
    struct Case {
        int64_t target;
        int flags;
        int frame;
    };
    const Case cases[] = {
        {1500000, 4, 37},  // far from a key frame (0 and 50)
        {3960000, 4, 99},  // just before the key frame at 4 s, pictures with B-frames around
        {2000000, 4, 50},  // on a key frame
        {4960000, 4, 124}, {9000000, 4, 124},  // past the end: the last picture
        {1500000, 0, 0},                       // key-frame seek: the key frame before
        {4500000, 0, 100},
    };
    for (const Case& c : cases) {
        const int frame = seek(c.target, c.flags);
        if (c.flags == 4) {
            EXPECT_NEAR(frame, c.frame, 1) << c.target;
        } else {
            EXPECT_EQ(frame, c.frame) << c.target;
        }
    }
    // Still paused, and the position is the picture's time.
    EXPECT_TRUE(player.IsPlaybackPaused());
    seek(3000000, 4);
    EXPECT_NEAR(double(player.CurrentPosition()), 3e6, 40000);
}

TEST_F(PlayerTest, HookedPictureIsWhatIsShownAndGrabbed) {
    TFFPlayer player;
    TestSurface surface(QSize(100, 100));
    EXPECT_TRUE(player.GrabCurrentFrame().isNull());
    std::atomic<int> hooks{0};
    std::atomic<bool> sizeOk{true};
    player.Hook = true;
    player.OnHook = [&](QImage& picture, int64_t) {
        if (picture.size() != QSize(320, 240) || picture.format() != QImage::Format_BGR888)
            sizeOk = false;
        picture.fill(QColor(255, 0, 0));
        ++hooks;
    };
    ASSERT_TRUE(player.OpenMedia(SharedClips().av, &surface));
    // The first picture is there as soon as OpenMedia returns, at source size.
    const QImage first = player.GrabCurrentFrame();
    EXPECT_EQ(first.size(), QSize(320, 240));
    EXPECT_EQ(first.format(), QImage::Format_BGR888);

    ASSERT_TRUE(SpinUntil([&] { return hooks > 5 && surface.Count() > 5; }, 10000));
    EXPECT_TRUE(sizeOk);
    // Scaled to the surface with its proportions kept.
    EXPECT_EQ(surface.Last().size(), QSize(100, 75));
    const QColor shown = surface.Last().pixelColor(50, 37);  // scaled: near, not exact
    EXPECT_TRUE(shown.red() > 240 && shown.green() < 16 && shown.blue() < 16) << shown.rgb();
    const QImage grabbed = player.GrabCurrentFrame();
    EXPECT_EQ(grabbed.size(), QSize(320, 240));
    EXPECT_EQ(grabbed.pixelColor(10, 10), QColor(255, 0, 0));
}

TEST_F(PlayerTest, TwoPlayersPlayWithoutDisturbingEachOther) {
    TFFPlayer a, b;
    Recorder ra, rb;
    ra.Attach(a);
    rb.Attach(b);
    ASSERT_TRUE(a.OpenMedia(SharedClips().av, nullptr));
    ASSERT_TRUE(b.OpenMedia(SharedClips().av, nullptr));
    ASSERT_TRUE(SpinUntil([&] { return a.CurrentPosition() > 300000; }, 10000));
    // Closing one (and letting go of the sound subsystem) leaves the other playing.
    a.ClosePlayback(true);
    const int64_t at = b.CurrentPosition();
    ASSERT_TRUE(SpinUntil([&] { return rb.Has(State(TPlayState::psEnd)); }, 10000));
    EXPECT_GT(b.CurrentPosition(), at + 500000);
    EXPECT_FALSE(ra.Has(State(TPlayState::psEnd)));
    EXPECT_EQ(ra.States().last(), State(TPlayState::psStop));
    // The closed one plays again.
    ASSERT_TRUE(a.OpenMedia(SharedClips().small, nullptr));
    ASSERT_TRUE(SpinUntil([&] { return ra.States().count(State(TPlayState::psEnd)) == 1; }, 10000));
}

TEST_F(PlayerTest, CloseWaitsForAHookInProgress) {
    TFFPlayer player;
    std::atomic<bool> inside{false}, entered{false};
    std::atomic<int> calls{0};
    player.Hook = true;
    player.OnHook = [&](QImage& picture, int64_t) {
        inside = true;
        entered = true;
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        picture.fill(Qt::white);
        inside = false;
    };
    ASSERT_TRUE(player.OpenMedia(SharedClips().av, nullptr));
    ASSERT_TRUE(SpinUntil([&] { return entered.load(); }, 10000));
    player.ClosePlayback(true);
    EXPECT_FALSE(inside);
    const int after = calls;
    SpinUntil([] { return false; }, 200);
    EXPECT_EQ(calls, after);
    // Destroying a playing player during a hook is just as safe.
    auto other = std::make_unique<TFFPlayer>();
    other->Hook = true;
    entered = false;
    other->OnHook = [&](QImage&, int64_t) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    ASSERT_TRUE(other->OpenMedia(SharedClips().av, nullptr));
    ASSERT_TRUE(SpinUntil([&] { return entered.load(); }, 10000));
    other.reset();
}

TEST_F(PlayerTest, FilesThatCannotBePlayedAreRefusedWithTheReason) {
    const QString garbage = dir.File("garbage.mp4");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) % 251);
        f.write(bytes);
    }
    const QString empty = dir.File("empty.flv");
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString& file : {dir.File("missing.mp4"), garbage, empty}) {
        TFFPlayer player;
        Recorder rec;
        rec.Attach(player);
        EXPECT_FALSE(player.OpenMedia(file, nullptr)) << file.toStdString();
        EXPECT_FALSE(player.LastError().isEmpty());
        EXPECT_EQ(rec.log, QStringList{player.LastError()});
        EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(",").toStdString();
        EXPECT_TRUE(player.GrabCurrentFrame().isNull());
        player.SeekPlayback(1000, 4);  // nothing open: nothing happens
        player.PausePlayback();
        EXPECT_TRUE(player.IsPlaybackPaused());
    }
}

TEST_F(PlayerTest, FileThatBreaksHalfWayEndsPlayback) {
    ClipSpec spec;
    spec.seconds = 3.0;
    spec.extraArgs = "-f mpegts";
    const QString whole = MakeClip(dir.File("whole.ts"), spec);
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // Keep the first half, then a run of damaged packets.
    bytes.truncate(bytes.size() / 2);
    bytes.append(QByteArray(188 * 40, '\x47'));
    const QString broken = dir.File("broken.ts");
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    TFFPlayer player;
    Recorder rec;
    rec.Attach(player);
    ASSERT_TRUE(player.OpenMedia(broken, nullptr)) << player.LastError().toStdString();
    ASSERT_TRUE(SpinUntil([&] { return rec.Has(State(TPlayState::psEnd)); }, 10000));
    EXPECT_GT(player.CurrentPosition(), 700000);
}

TEST_F(PlayerTest, SoundOnlyAndPicturesOnlyPlayToTheEnd) {
    struct Case {
        QString file;
        int width;
    };
    for (const Case& c : {Case{SharedClips().audioOnly, -1}, Case{SharedClips().videoOnly, 160}}) {
        TFFPlayer player;
        Recorder rec;
        rec.Attach(player);
        ASSERT_TRUE(player.OpenMedia(c.file, nullptr)) << player.LastError().toStdString();
        EXPECT_EQ(rec.width, c.width);
        ASSERT_TRUE(SpinUntil([&] { return rec.Has(State(TPlayState::psEnd)); }, 10000))
            << c.file.toStdString();
        ASSERT_FALSE(rec.positions.isEmpty());
        EXPECT_GE(rec.positions.last(), 800000) << c.file.toStdString();
        EXPECT_LE(rec.positions.last(), 1000000) << c.file.toStdString();
        // Playing again from the start after the end: seek, then resume.
        player.SeekPlayback(0, 4);
        player.PausePlayback();
        player.ResumePlayback();
        ASSERT_TRUE(
            SpinUntil([&] { return rec.States().count(State(TPlayState::psEnd)) == 2; }, 10000));
    }
}

// One second of pictures over three of sound: after the last picture the
// position follows the sound, the last picture stays, and the end comes with
// the end of the sound. The other way round the pictures set the end.
TEST_F(PlayerTest, TheLongerStreamSetsTheClockAndTheEnd) {
    struct Case {
        const char* name;
        double pictureSeconds, soundSeconds;
    };
    for (const Case& c : {Case{"short_picture.mp4", 1.0, 3.0}, Case{"short_sound.mp4", 3.0, 1.0}}) {
        SCOPED_TRACE(c.name);
        const QString clip = dir.File(c.name);
        const ProgramResult made = RunProgram(
            "ffmpeg", {"-hide_banner",
                       "-loglevel",
                       "error",
                       "-y",
                       "-f",
                       "lavfi",
                       "-i",
                       QString("color=c=black:s=160x120:r=25:d=%1,format=gray,geq=lum='2*N'")
                           .arg(c.pictureSeconds),
                       "-f",
                       "lavfi",
                       "-i",
                       QString("sine=frequency=440:duration=%1").arg(c.soundSeconds),
                       "-c:v",
                       "libx264",
                       "-qp",
                       "0",
                       "-pix_fmt",
                       "yuv420p",
                       "-c:a",
                       "aac",
                       clip});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        TestSurface surface(QSize(160, 120));
        TFFPlayer player;
        Recorder rec;
        rec.Attach(player);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(player.OpenMedia(clip, &surface)) << player.LastError().toStdString();
        ASSERT_TRUE(SpinUntil([&] { return rec.Has(State(TPlayState::psEnd)); }, 15000));
        const double longer = std::max(c.pictureSeconds, c.soundSeconds);
        EXPECT_GT(clock.elapsed(), (longer - 0.3) * 1000);
        ASSERT_FALSE(rec.positions.isEmpty());
        EXPECT_NEAR(double(rec.positions.last()), longer * 1e6, 150000);
        // Positions rise steadily past the shorter stream's end.
        const int64_t shorter = int64_t(std::min(c.pictureSeconds, c.soundSeconds) * 1e6);
        int after = 0;
        for (int64_t p : rec.positions) after += p > shorter + 200000 ? 1 : 0;
        EXPECT_GE(after, 5);
        // The last picture stays on the surface.
        EXPECT_EQ(FrameNumber(surface.Last()), int(c.pictureSeconds * 25) - 1);
    }
}

TEST_F(PlayerTest, RealWorldFiles) {
    struct Case {
        const char* name;
        bool hasDuration;
        int width;
    };
    const Case cases[] = {
        {"h264_444_no_duration.flv", false, -2},
        {"h264_1080p_mono_3s.flv", true, 1920},
        {"aac_only_33s.flv", true, -1},
        {"h264_aac_640x350_15s.flv", true, 640},
    };
    for (const Case& c : cases) {
        const QString file = SharedMedia(c.name);
        if (file.isEmpty()) GTEST_SKIP() << "shared media absent";
        TFFPlayer player;
        TestSurface surface(QSize(256, 183));
        Recorder rec;
        rec.Attach(player);
        ASSERT_TRUE(player.OpenMedia(file, &surface)) << c.name << player.LastError().toStdString();
        EXPECT_EQ(rec.duration > 0, c.hasDuration) << c.name;
        if (c.width != -2) {
            EXPECT_EQ(rec.width, c.width) << c.name;
        }
        ASSERT_TRUE(SpinUntil([&] { return player.CurrentPosition() >= 0; }, 10000)) << c.name;
        // Positions count from the start of the file, whatever its start time.
        EXPECT_LT(player.CurrentPosition(), 500000) << c.name;
        // Near the end, the end is reported.
        if (rec.duration > 0) player.SeekPlayback(rec.duration - 300000, 0);
        ASSERT_TRUE(SpinUntil([&] { return rec.Has(State(TPlayState::psEnd)); }, 15000)) << c.name;
        if (c.width > 0) {
            EXPECT_GT(surface.Count(), 0) << c.name;
        }
    }
}

TEST(MixSamples, VolumeAndMute) {
    const int16_t in[4] = {1000, -1000, 32767, -32768};
    struct Case {
        int volume;
        bool mute;
        int16_t want[4];
    };
    const Case cases[] = {
        {128, false, {1000, -1000, 32767, -32768}},
        {64, false, {500, -500, 16383, -16384}},
        {0, false, {0, 0, 0, 0}},
        {128, true, {0, 0, 0, 0}},
        {500, false, {1000, -1000, 32767, -32768}},  // out of range: clamped
    };
    for (const Case& c : cases) {
        int16_t out[4];
        engine::MixSamples(out, in, 4, c.volume, c.mute);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.want[i]) << c.volume << " " << i;
    }
}

}  // namespace
}  // namespace fw::test
