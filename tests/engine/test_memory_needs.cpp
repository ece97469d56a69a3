// What a snapshot holds in memory, and the size it saves a picture of
// non-square pixels at: its shape on screen, but never a stretch that a
// hostile pixel aspect makes hundreds of thousands of pixels long.
#include "engine/MemoryNeeds.h"

#include <gtest/gtest.h>

using namespace fw::engine;

TEST(SnapshotMemory, TheSavedSizeKeepsTheShapeWithinFourTimesTheLongSide) {
    struct Case {
        QSize picture, display, saved;
    };
    const Case cases[] = {
        {{720, 576}, {1024, 576}, {1024, 576}},       // 16:9 PAL: as shown
        {{1280, 720}, {1280, 720}, {1280, 720}},      // square pixels
        {{1280, 720}, {}, {1280, 720}},               // no display size known
        {{1280, 720}, {326400, 720}, {5120, 11}},     // 255:1
        {{160, 120}, {160, 30000}, {3, 640}},         // tall: the same bound
        {{1280, 720}, {5120, 720}, {5120, 720}},      // 4:1 exactly: kept
        {{1280, 720}, {2147483647, 720}, {5120, 1}},  // never an empty picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display.width()) + "x" + std::to_string(c.display.height()));
        EXPECT_EQ(SnapshotPictureSize(c.picture, c.display), c.saved);
    }
}

TEST(SnapshotMemory, AStretchedPictureCountsItsCopies) {
    const int64_t decoded = PictureBytes(720, 576, -1);
    const int64_t square = SnapshotMemory(decoded, 720, 576);
    const int64_t stretched = SnapshotMemory(decoded, 720, 576, QSize(1024, 576));
    // At least the stretched 24-bit copy and the 32-bit one it is scaled through.
    EXPECT_GE(stretched - square, int64_t(1024) * 576 * 7);
    // A hostile pixel aspect costs no more than its bounded size.
    const QSize bounded = SnapshotPictureSize({1280, 720}, {326400, 720});
    EXPECT_LT(SnapshotMemory(PictureBytes(1280, 720, -1), 1280, 720, bounded), int64_t(200) << 20);
}
