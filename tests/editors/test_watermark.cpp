// The effects and watermark editor: opening on a clip, the preview and its
// adjustments, the player controls, OK, Cancel and Reset, and the item list
// (adding, placing, re-rendering, ordering, deleting, restoring and saving).
#include "WaterMarkFixture.h"

#include "effects/Adjustments.h"
#include "jobs/TimeTexts.h"

#include <QLabel>

namespace fw::test {
namespace {

TEST_F(WaterMarkTest, OpensOnTheSourceAndPlays) {
    rec.SourceFile = LosslessClip(3.5);
    Open();
    EXPECT_EQ(dlg->windowTitle().toStdString(), ("Water Mark  " + rec.SourceFile).toStdString());
    EXPECT_EQ(dlg->size(), QSize(786, 605));
    EXPECT_EQ(dlg->pgc->currentIndex(), 0);
    EXPECT_TRUE(dlg->ImgView->isVisible());
    EXPECT_EQ(dlg->lblLength->text().toStdString(), "Duration:    00:00:03.520");
    EXPECT_EQ(dlg->trcRange->Maximum(), 3);
    EXPECT_EQ(dlg->trcTextHoriz->maximum(), 320);
    EXPECT_EQ(dlg->trcTextVert->maximum(), 240);
    EXPECT_FALSE(dlg->spdBtnPlay->isEnabled());
    EXPECT_TRUE(dlg->spdBtnPause->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return dlg->ShownPictureTime() > 500000; }))
        << dlg->ShownPictureTime();
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace fw::test
namespace fw::test {
TEST_F(WaterMarkTest, DebugFlv) {
    rec.SourceFile = SharedMedia("h264_aac_640x350_15s.flv");
    Open();
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(100);
        printf("t=%lld pos=%lld\n", (long long)dlg->ShownPictureTime(),
               (long long)dlg->Player().CurrentPosition());
    }
}
}  // namespace fw::test
