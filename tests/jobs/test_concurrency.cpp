// How many tasks convert at once: the stored preference and what Automatic
// chooses from cores, memory and the tasks' loads.
#include "common/AppTestEnv.h"
#include "jobs/Concurrency.h"
#include "jobs/EncoderOptions.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// kMB is 2^20 bytes held as int64_t, so products such as 8000 * kMB and 64000 * kMB are computed
// in 64 bits.
constexpr int64_t kMB = 1 << 20;

// Builds a task's load from its cores and peak memory. The 50 MB default peak is far below half of
// any machine below, so only the cores limit a case unless it gives its own peak.
TTaskLoad Load(double cores, int64_t peak = 50 * kMB) {
    return {cores, peak};
}

}  // namespace

// A missing key reads as kSimultaneousAutomatic. A stored count of 1 to 8 reads back as itself.
// Anything else reads as 0, the same as a stored 0: 9, a negative number or a word.
TEST(Simultaneous, TheStoredChoiceAndWhatOlderFilesRead) {
    test::AppEnv env;
    IniFile settings(env.Settings());
    EXPECT_EQ(SimultaneousSetting(settings), kSimultaneousAutomatic);  // no key yet
    for (const auto& [stored, read] : std::vector<std::pair<QString, int>>{
             {"1", 1}, {"8", 8}, {"0", 0}, {"9", 0}, {"-2", 0}, {"two", 0}}) {
        settings.WriteString("settings", "simultaneous", stored);
        EXPECT_EQ(SimultaneousSetting(settings), read) << stored.toStdString();
    }
}

TEST(Simultaneous, AutomaticFillsTheCoresWithinMemoryAndRows) {
    const TMachine two{2, 8000 * kMB};
    const TMachine sixteen{16, 64000 * kMB};
    struct Case {
        const char* name;
        int setting;
        QList<TTaskLoad> loads;
        TMachine machine;
        int expected;
    };
    const Case cases[] = {
        {"a fixed count", 3, {Load(1), Load(1), Load(1), Load(1)}, two, 3},
        {"never more than the rows", 8, {Load(1), Load(1)}, sixteen, 2},
        {"one core each", 0, QList<TTaskLoad>(8, Load(1)), two, 2},
        {"1.6 cores each, rounded up", 0, QList<TTaskLoad>(8, Load(1.6)), two, 2},
        {"sixteen cores", 0, QList<TTaskLoad>(20, Load(1.6)), sixteen, 10},
        {"fewer rows than cores", 0, {Load(1), Load(1), Load(1)}, sixteen, 3},
        {"memory for two peaks within half of it",
         0,
         QList<TTaskLoad>(8, Load(1, 500 * kMB)),
         {16, 2000 * kMB},
         2},
        {"the largest peak counts",
         0,
         {Load(1), Load(1), Load(1, 900 * kMB), Load(1)},
         {16, 2000 * kMB},
         1},
        {"memory not known", 0, QList<TTaskLoad>(4, Load(1, 900 * kMB)), {4, -1}, 4},
        {"no memory left still runs one", 0, {Load(1), Load(1)}, {4, 0}, 1},
    };
    // SCOPED_TRACE puts the case's name on any failure, since every case runs through the same
    // EXPECT_EQ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSimultaneous(c.setting, c.loads, c.machine), c.expected);
    }
}

// The TSourceFacts are built as Video() builds them in the option tests: 1 for a source with a
// picture, its width and height, and -1 for the unknown bit rate.
TEST(Simultaneous, ATaskLoadFollowsTheSourceAndTheEncoder) {
    const TSourceFacts p720{1, 1280, 720, -1};
    const TSourceFacts p1080{1, 1920, 1080, -1};
    engine::TOutputOptions mpeg4;
    mpeg4.VideoCodec = "mpeg4";
    mpeg4.FrameSize = "320x240";
    engine::TOutputOptions h264 = mpeg4;
    h264.VideoCodec = "libx264";
    h264.FrameSize = "640x360";

    // The same MPEG-4 output costs 1.0 cores from a 720p source and 1.6 from a 1080p one, so the
    // estimate grows with the source picture.
    EXPECT_DOUBLE_EQ(EstimateTaskLoad(p720, mpeg4).Cores, 1.0);
    EXPECT_NEAR(EstimateTaskLoad(p1080, mpeg4).Cores, 1.6, 1e-9);
    // The peaks as measured: 720p to MPEG-4 320x240 about 39 MB, 1080p to
    // H.264 640x360 about 116 MB.
    EXPECT_NEAR(double(EstimateTaskLoad(p720, mpeg4).PeakBytes) / kMB, 39, 3);
    EXPECT_NEAR(double(EstimateTaskLoad(p1080, h264).PeakBytes) / kMB, 116, 3);
    // Sound alone, or a picture the output leaves out: no picture work.
    engine::TOutputOptions audio = mpeg4;
    // With DisableVideo set, a 1080p source costs no more cores than the 720p one does, and its
    // peak falls below the 720p picture's peak.
    audio.DisableVideo = true;
    EXPECT_DOUBLE_EQ(EstimateTaskLoad(p1080, audio).Cores, 1.0);
    EXPECT_LT(EstimateTaskLoad(p1080, audio).PeakBytes, EstimateTaskLoad(p720, mpeg4).PeakBytes);
    // A default-built TSourceFacts has no picture facts, and its peak is also below the 720p one.
    EXPECT_LT(EstimateTaskLoad(TSourceFacts{}, mpeg4).PeakBytes,
              EstimateTaskLoad(p720, mpeg4).PeakBytes);
}
