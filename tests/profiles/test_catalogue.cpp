/*
 * Tests the fixed format catalogue of three categories and eighteen coded entries, and
 * FormatListModel, the collapsible list built from it. Build reads each category's collapsed state
 * from the "lstformat" section and the chosen format name from "settings"; ToggleCategory then
 * inserts or removes that category's entry rows. Choosing in the main window writes FormatName and
 * FormatCode at once, while choosing in the dialog only returns the choice. An optional format
 * file given to Build marks entries without a profile section as unchoosable. Each fixture test
 * gets a fresh temporary settings file.
 */
#include "common/AppTestEnv.h"
#include "profiles/FormatCatalogue.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::TempDir;

// Flattens rows into one list, giving entries their code and headers -1 - code. Categories 0, 1
// and 2 thus become -1, -2 and -3 and cannot clash with entry code 0.
QList<int> Codes(const FormatListModel& m) {
    QList<int> codes;
    for (const auto& r : m.Rows()) codes.append(r.info.IsEntry ? r.info.Code : -1 - r.info.Code);
    return codes;
}

TEST(FormatCatalogue, EighteenEntriesWithTheirCodes) {
    const auto& cat = FormatCatalogue();
    ASSERT_EQ(cat.size(), 3);
    EXPECT_EQ(cat[0].name, "Flash Format");
    EXPECT_EQ(cat[1].name, "General Video formates");
    EXPECT_EQ(cat[2].name, "General Audio formates");
    // Category 0 holds code 0, category 1 holds 100–109 and category 2 holds 200–206: 1 + 10 + 7 =
    // 18 entries.
    EXPECT_EQ(FormatCatalogueCodes(), QList<int>({0, 100, 101, 102, 103, 104, 105, 106, 107, 108,
                                                  109, 200, 201, 202, 203, 204, 205, 206}));
    EXPECT_EQ(FormatEntryName(0), "Flash SWF Format (*.swf)");
    EXPECT_EQ(FormatEntryName(103), "H.264/MPEG-4 AVC Video (*.mp4)");
    EXPECT_EQ(FormatEntryName(108), "DV - NTSC -Digital Video Format (*.dv)");
    EXPECT_EQ(FormatEntryName(201), "AAC Advenced Audio Codec (*.aac)");
    EXPECT_EQ(FormatEntryName(203), "WMA - Windows Meida Audio (*.wma)");
    EXPECT_EQ(FormatEntryName(206), "AC-3 Audio Codec (*.ac3)");
    // Codes between or outside those ranges have no name and give an empty string.
    EXPECT_EQ(FormatEntryName(1), "");
    EXPECT_EQ(FormatEntryName(110), "");
    EXPECT_EQ(FormatEntryName(-1), "");
}

class FormatList : public ::testing::Test {
  protected:
    TempDir tmp;
    IniFile settings{tmp.File("s.ini")};
    FormatListModel model;
};

TEST_F(FormatList, FreshSettingsShowThreeCollapsedHeaders) {
    model.Build(settings);
    ASSERT_EQ(model.RowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TItemInfo& info = model.RowAt(i).info;
        EXPECT_TRUE(info.IsCategory);
        EXPECT_FALSE(info.IsEntry);
        EXPECT_TRUE(info.Collapsed);
        EXPECT_EQ(info.Code, i);
    }
    // With three rows the height is 80: 20 per row plus 20, which is within the limit.
    EXPECT_EQ(model.ListHeight(FormatListModel::kMainListLimit), 80);
    EXPECT_EQ(model.BuildHeightMain(), 80);
    EXPECT_EQ(model.BoxText(), "Apple iPod Video MPEG-4 Movie (*.mp4)");
    EXPECT_EQ(model.CurrentRow(), -1);
    // Category 1, index 9 is the entry coded 109.
    EXPECT_EQ(model.EntryName(1, 9), "DV - PAL -Digital Video Format (*.dv)");
}

TEST_F(FormatList, ExpandAndCollapseTouchOnlyTheirOwnEntries) {
    model.Build(settings);
    // With all three collapsed the headers sit at rows 0, 1 and 2. Expanding row 2 first keeps
    // video at row 1, so its entries then fall between the two headers.
    ASSERT_TRUE(model.ToggleCategory(2));  // audio first, so that video lands between
    ASSERT_TRUE(model.ToggleCategory(1));
    EXPECT_EQ(Codes(model), QList<int>({-1,  -2,  100, 101, 102, 103, 104, 105, 106, 107,
                                        108, 109, -3,  200, 201, 202, 203, 204, 205, 206}));
    EXPECT_FALSE(model.RowAt(1).info.Collapsed);
    EXPECT_EQ(model.RowAt(2).text, "MPEG-1 Video (*.mpg)");
    // Row 2 is now the MPEG-1 entry, and 99 is past the end; neither toggles.
    EXPECT_FALSE(model.ToggleCategory(2));  // an entry row does not toggle
    EXPECT_FALSE(model.ToggleCategory(99));

    // AC-3 sits at row 19; collapsing video removes ten rows above it, and the current row follows
    // the text down to row 9.
    model.SetCurrentRow(model.RowOfText("AC-3 Audio Codec (*.ac3)"));
    ASSERT_TRUE(model.ToggleCategory(1));
    EXPECT_EQ(Codes(model), QList<int>({-1, -2, -3, 200, 201, 202, 203, 204, 205, 206}));
    EXPECT_TRUE(model.RowAt(1).info.Collapsed);
    EXPECT_EQ(model.RowAt(model.CurrentRow()).text, "AC-3 Audio Codec (*.ac3)");
}

TEST_F(FormatList, AllExpandedHitsBothHeightLimits) {
    model.Build(settings);
    // After row 0 (Flash) opens, video is at row 2; once that opens, the audio header moves to row
    // 13. Each toggle shifts the headers below it.
    model.ToggleCategory(0);
    model.ToggleCategory(2);
    model.ToggleCategory(13);
    ASSERT_EQ(model.RowCount(), 21);
    // 21 rows at 20 each plus 20 would be 440, more than either limit, so each limit is hit.
    EXPECT_EQ(model.ListHeight(FormatListModel::kMainListLimit), 358);
    EXPECT_EQ(model.ListHeight(FormatListModel::kDialogListLimit), 247);
    EXPECT_EQ(model.BuildHeightMain(), 362);
    // Four rows: 80 is within both limits, so 80 + 20.
    FormatListModel small;
    small.Build(settings);
    small.ToggleCategory(0);
    EXPECT_EQ(small.ListHeight(FormatListModel::kDialogListLimit), 100);
}

TEST_F(FormatList, CollapsedStatesSurviveARebuild) {
    model.Build(settings);
    model.ToggleCategory(1);
    // Each category is saved under its index as "1" for collapsed or "0" for expanded.
    ASSERT_TRUE(model.SaveFormatListState(settings));
    EXPECT_EQ(settings.ReadString("lstformat", "0", ""), "1");
    EXPECT_EQ(settings.ReadString("lstformat", "1", ""), "0");
    EXPECT_EQ(settings.ReadString("lstformat", "2", ""), "1");
    FormatListModel again;
    again.Build(settings);
    // Three headers plus video's ten entries.
    EXPECT_EQ(again.RowCount(), 13);
    EXPECT_FALSE(again.RowAt(1).info.Collapsed);
}

TEST_F(FormatList, ChoosingInTheMainWindowStoresAtOnce) {
    // Every category is stored expanded, so each entry has a row at once.
    settings.WriteValues("lstformat", {{"0", "0"}, {"1", "0"}, {"2", "0"}});
    model.Build(settings);
    EXPECT_FALSE(model.ChooseEntryInMainWindow(0, settings));  // a header never chooses
    EXPECT_FALSE(settings.ValueExists("settings", "FormatCode"));

    // Text padded with spaces still finds the row.
    const int ac3 = model.RowOfText("  AC-3 Audio Codec (*.ac3) ");
    ASSERT_GE(ac3, 0);
    ASSERT_TRUE(model.ChooseEntryInMainWindow(ac3, settings));
    EXPECT_EQ(settings.ReadString("settings", "FormatName", ""), "AC-3 Audio Codec (*.ac3)");
    EXPECT_EQ(settings.ReadString("settings", "FormatCode", ""), "206");
    EXPECT_EQ(model.BoxText(), "AC-3 Audio Codec (*.ac3)");

    ASSERT_TRUE(
        model.ChooseEntryInMainWindow(model.RowOfText("Flash SWF Format (*.swf)"), settings));
    // Code 0 is a real entry and is read back as 0, not as the -1 default.
    EXPECT_EQ(settings.ReadInteger("settings", "FormatCode", -1), 0);

    FormatListModel rebuilt;
    // The current row is found again from the stored FormatName.
    rebuilt.Build(settings);
    EXPECT_EQ(rebuilt.RowAt(rebuilt.CurrentRow()).text, "Flash SWF Format (*.swf)");
}

TEST_F(FormatList, ChoosingInTheDialogWritesNothing) {
    // Only video is stored expanded; the other categories have no key and start collapsed.
    settings.WriteValues("lstformat", {{"1", "0"}});
    model.Build(settings);
    const auto choice =
        model.ChooseEntryInDialog(model.RowOfText("DV - PAL -Digital Video Format (*.dv)"));
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->name, "DV - PAL -Digital Video Format (*.dv)");
    EXPECT_EQ(choice->codeText, "109");
    // Row 1 is the video header.
    EXPECT_FALSE(model.ChooseEntryInDialog(1).has_value());
    EXPECT_FALSE(settings.ValueExists("settings", "FormatName"));
}

// An entry that the format file has no section for cannot be chosen in either
// window: a conversion with it would have no profile to follow.
TEST_F(FormatList, EntriesTheFormatFileLacksCannotBeChosen) {
    // The format file has a section only for code 102, so only that entry counts as defined.
    IniFile format(tmp.File("f.ini"));
    format.WriteString("formatInfo102", "FileExt", "mp4");
    // Video is stored collapsed so the toggle below makes its entry rows after Build; definedness
    // must still hold for them.
    settings.WriteValues("lstformat", {{"1", "1"}});
    model.Build(settings, &format);
    model.ToggleCategory(model.RowOfText("General Video formates"));  // rows made after the build
    const int mpeg4 = model.RowOfText("MPEG-4 Video (*.mp4)");
    const int h264 = model.RowOfText("H.264/MPEG-4 AVC Video (*.mp4)");
    EXPECT_TRUE(model.EntryDefined(mpeg4));
    EXPECT_FALSE(model.EntryDefined(h264));
    EXPECT_FALSE(model.EntryDefined(0));  // a header

    EXPECT_FALSE(model.ChooseEntryInMainWindow(h264, settings));
    EXPECT_FALSE(model.ChooseEntryInDialog(h264).has_value());
    EXPECT_FALSE(settings.ValueExists("settings", "FormatCode"));
    // A refused choice leaves the box text at the default name.
    EXPECT_EQ(model.BoxText(), FormatListModel::DefaultFormatName());
    EXPECT_TRUE(model.ChooseEntryInMainWindow(mpeg4, settings));
    EXPECT_EQ(settings.ReadInteger("settings", "FormatCode", -1), 102);
}

TEST_F(FormatList, UnknownStoredNameIsShownWithNoCurrentRow) {
    settings.WriteValues("lstformat", {{"0", "0"}, {"1", "0"}, {"2", "0"}});
    // A stored name that matches no entry is shown as it is, and no row becomes current.
    settings.WriteString("settings", "FormatName", "Something else");
    model.Build(settings);
    EXPECT_EQ(model.BoxText(), "Something else");
    EXPECT_EQ(model.CurrentRow(), -1);
}

}  // namespace
}  // namespace fw
