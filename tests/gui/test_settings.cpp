// The settings dialog driven through the main window: its three openers, the
// stored profile and choices it shows, switching profiles in its own list,
// the checks of typed values, OK, Default and Cancel with exactly their
// writes, and the main window's list after OK.
#include "SettingsFixture.h"

#include "profiles/WinFormatList.h"
#include "widgets/WinElidedComboBox.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace fw::test {
namespace {

class SettingsTest : public DialogTest {
  protected:
    // A small format file of our own: rows that the shipped one lacks.
    void UseOwnFormatFile() {
        WriteText(FormatPath(),
                  "[formatInfo102]\n"
                  "Format=mp4\nFileExt=mp4\n"
                  "VideoSize=320x240,176x144,as source\n"
                  "VideoBitRate=768,256,as source\n"
                  "FrameRate=25,29.97\n"
                  "VideoEncoder=mpeg-4,H264\n"
                  "AudioBitRate=128,96.5\n"
                  "SampleRate=44100,48000\n"
                  "AudioEncoder=aac,GSM\n"
                  "Channel=stereo 2 channels,mono 1 channel\n"
                  "Volume=100%,25%\n"
                  "paraBitExact=false\nparaMaxBitrate=0\nparaLevel=abc\nparaGop=250\n"
                  "paraCoder=0\n");
    }

    void SetProfile(int code, const QString& name) {
        Set("FormatCode", QString::number(code));
        Set("FormatName", name);
    }
};

TEST_F(SettingsTest, EveryOpenerShowsTheStoredProfileWithItsChoices) {
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    IniFile ini = Settings();
    ini.WriteValues("formatInfo102", {{"iVideoSize", "4"},
                                      {"iVideoBitRate", "-1"},
                                      {"paraVideoBitRate", "900"},
                                      {"iVolume", "2"},
                                      {"paraZoom", "pan"}});
    StartWindow();
    EXPECT_FALSE(Action("Settings1")->isVisible());  // the menu item is there, hidden

    const std::pair<const char*, std::function<void()>> openers[] = {
        {"btnSettings", [&] { QTest::mouseClick(frm->btnSettings, Qt::LeftButton); }},
        {"btnOptions", [&] { QTest::mouseClick(frm->btnOptions, Qt::LeftButton); }},
        {"Settings1", [&] { Action("Settings1")->trigger(); }},
    };
    TfrmSettings* first = nullptr;
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        WithSettings(
            [&](TfrmSettings& d) {
                if (!first) first = &d;
                EXPECT_EQ(&d, first);  // created once, kept
                EXPECT_TRUE(d.isModal());
                EXPECT_EQ(d.windowTitle(), "Settings");
                EXPECT_EQ(d.size(), QSize(475, 370));
                EXPECT_EQ(d.formatDropDown->edt1->text(), "MPEG-4 Video (*.mp4)");
                EXPECT_EQ(d.ProfileCode(), "102");
                EXPECT_EQ(d.cmbVideoSize->count(), 9);  // the shipped profile 102
                EXPECT_EQ(d.cmbVideoSize->currentText(), "640x480");
                EXPECT_EQ(d.cmbVideoBitRate->currentIndex(), -1);
                EXPECT_EQ(d.cmbVideoBitRate->currentText(), "900");
                EXPECT_EQ(d.cmbVideoEncoder->currentText(), "mpeg-4");
                EXPECT_EQ(d.cmbZoom->currentIndex(), 2);
                EXPECT_EQ(d.cmbVolume->currentText(), "50%");
                EXPECT_EQ(d.cmbAudioEncoder->currentText(), "aac");
                EXPECT_TRUE(d.cmbVideoSize->isEnabled());
                EXPECT_TRUE(d.cmbVolume->isEnabled());
                // The dialog's own list opens downward from its box.
                QTest::mouseClick(d.formatDropDown->imgbtn1, Qt::LeftButton);
                ASSERT_TRUE(d.formatDropDown->IsOpen());
                const QRect box = d.formatDropDown->edt1->geometry();
                EXPECT_EQ(d.formatDropDown->lst1->geometry().top(), box.bottom());
                EXPECT_EQ(d.formatDropDown->lst1->height(), 80);
                QTest::mouseClick(d.btnCancel, Qt::LeftButton);
            },
            open);
    }
}

TEST_F(SettingsTest, ChoosingMp3ThenCancelOrOk) {
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    StartWindow();
    QByteArray before;
    WithSettings([&](TfrmSettings& d) {
        before = SettingsBytes();  // the opener has saved the list's states by now
        ChooseProfile(d, "MP3 MPEG Layer-3 Audio (*.mp3)");
        EXPECT_FALSE(d.formatDropDown->IsOpen());
        EXPECT_EQ(d.ProfileCode(), "200");
        EXPECT_FALSE(d.cmbVideoSize->isEnabled());  // an audio profile
        EXPECT_EQ(d.cmbVideoSize->currentText(), "");
        EXPECT_TRUE(d.cmbAudioEncoder->isEnabled());
        EXPECT_EQ(d.cmbAudioEncoder->currentText(), "mp3");
        EXPECT_EQ(frm->formatDropDown->edt1->text(), "MPEG-4 Video (*.mp4)");  // untouched
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(SettingsBytes(), before);
    EXPECT_EQ(Get("FormatCode"), "102");

    WithSettings([&](TfrmSettings& d) {
        EXPECT_EQ(d.ProfileCode(), "102");  // the next showing starts from what is stored
        ChooseProfile(d, "MP3 MPEG Layer-3 Audio (*.mp3)");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Get("FormatCode"), "200");
    EXPECT_EQ(Get("FormatName"), "MP3 MPEG Layer-3 Audio (*.mp3)");
    EXPECT_EQ(Stored(200, "Description"), "MP3 MPEG Layer-3 Audio (*.mp3)");
    EXPECT_EQ(Stored(200, "paraAudioEncoder"), "libmp3lame");
    EXPECT_EQ(Stored(200, "paraAudioBitRate"), "128");
    EXPECT_EQ(Stored(200, "paraVideoEncoder"), "<absent>");  // audio only
    EXPECT_EQ(Stored(102, "Description"), "<absent>");
    EXPECT_EQ(frm->formatDropDown->edt1->text(), "MP3 MPEG Layer-3 Audio (*.mp3)");
}

TEST_F(SettingsTest, ATypedFrameSizeIsStoredWithoutARowAndShownAgain) {
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    StartWindow();
    WithSettings([&](TfrmSettings& d) {
        Retype(d.cmbVideoSize, "400x300");
        Leave(d);
        EXPECT_EQ(d.cmbVideoSize->currentIndex(), -1);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(Stored(102, "iVideoSize"), "-1");
    EXPECT_EQ(Stored(102, "paraVideoSize"), "400x300");

    WithSettings([&](TfrmSettings& d) {
        EXPECT_EQ(d.cmbVideoSize->currentText(), "400x300");
        EXPECT_EQ(d.cmbVideoSize->currentIndex(), -1);
        // Switching to the profile inside the dialog takes stored rows only.
        ChooseProfile(d, "MPEG-1 Video (*.mpg)");
        EXPECT_EQ(d.cmbVideoSize->currentText(), "352x288");
        ChooseProfile(d, "MPEG-4 Video (*.mp4)");
        EXPECT_EQ(d.cmbVideoSize->currentText(), "");
        EXPECT_EQ(d.cmbVideoSize->currentIndex(), -1);
    });
    EXPECT_EQ(Stored(102, "paraVideoSize"), "400x300");  // cancelled
}

TEST_F(SettingsTest, TypedValuesAreFilteredAndCheckedWhenTheBoxIsLeft) {
    UseOwnFormatFile();
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    StartWindow();
    const QString app = QApplication::applicationDisplayName();
    const QString multiple = "Frame Size must be a multiple of 2.\nThe correct value:";
    struct Case {
        const char* box;
        const char* typed;  // typed into the box; empty: `row` is picked instead
        const char* row;
        const char* shown;     // the box's text after leaving it
        QStringList messages;  // caption, text, caption, text ...
    };
    const Case cases[] = {
        {"cmbVideoSize", "321x240", "", "320x240", {"Input Error!", multiple + "320x240"}},
        {"cmbVideoSize", "0x0", "", "2x2", {"Input Error!", multiple + "2x2"}},
        {"cmbVideoSize", "640x480", "", "640x480", {}},
        // The capital X is dropped as it is typed; what is left has no "x".
        {"cmbVideoSize", "640X480", "", "176x144", {app, "Frame Size is not a valid value!"}},
        {"cmbVideoSize", "", "as source", "as source", {}},
        {"cmbVideoBitRate", "96.5", "", "965", {app, "Please enter numerical."}},
        {"cmbVideoBitRate", "0", "", "256", {app, "Video BitRate is not a valid value!"}},
        {"cmbAudioBitRate", "", "96.5", "96.5", {}},
        {"cmbAudioBitRate", "9.5", "", "95", {app, "Please enter numerical."}},
        {"cmbSamplerate", "22050", "", "22050", {}},
    };
    WithSettings([&](TfrmSettings& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.box) + " " + c.typed + c.row);
            prompts.messages.clear();
            auto* box = d.findChild<QComboBox*>(c.box);
            ASSERT_NE(box, nullptr);
            if (*c.typed)
                Retype(box, c.typed);
            else
                Pick(box, c.row);
            Leave(d);
            EXPECT_EQ(box->currentText(), c.shown);
            QStringList seen;
            for (const auto& m : prompts.messages) seen << m.caption << m.text;
            EXPECT_EQ(seen, c.messages);
        }
        // A key typed into the frame size box after its "x" must be a digit.
        Retype(d.cmbVideoSize, "32x2a4x");
        EXPECT_EQ(d.cmbVideoSize->currentText(), "32x24");
    });
}

TEST_F(SettingsTest, OkNeverStoresAValueThatCannotBeConverted) {
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    StartWindow();
    WithSettings([&](TfrmSettings& d) {
        // Typed, and OK pressed without the box ever losing the focus.
        Retype(d.cmbVideoSize, "a");
        d.btnOk->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].text, "Frame Size is not a valid value!");
        EXPECT_EQ(Stored(102, "Description"), "<absent>");
        EXPECT_EQ(d.cmbVideoSize->currentText(), "176x144");  // the second row now
        d.btnOk->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Stored(102, "paraVideoSize"), "176x144");
    EXPECT_EQ(Stored(102, "iVideoSize"), "1");
}

// A value the profile's encoder does not take is refused when its box is
// left, naming the format; OK checks what depends on the other boxes too
// (MPEG audio's bit rates follow the sample rate) and stores nothing then.
TEST_F(SettingsTest, ValuesTheEncoderDoesNotTakeAreRefusedAtTheBoxAndAtOk) {
    SetProfile(200, "MP3 MPEG Layer-3 Audio (*.mp3)");
    StartWindow();
    const QString app = QApplication::applicationDisplayName();
    WithSettings([&](TfrmSettings& d) {
        Retype(d.cmbSamplerate, "12345");
        Leave(d, d.cmbAudioEncoder);  // an audio profile: the video boxes are off
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].caption, app);
        EXPECT_EQ(prompts.messages[0].text,
                  "MP3 takes 8000-48000 Hz: 8000, 11025, 12000, 16000, 22050, 24000, 32000, "
                  "44100, 48000.");
        EXPECT_EQ(d.cmbSamplerate->currentText(), "48000");  // the second row

        prompts.messages.clear();
        ChooseProfile(d, "MPEG-2 Video (*.mpg)");
        Retype(d.cmbSamplerate, "22050");
        Leave(d);
        EXPECT_TRUE(prompts.messages.isEmpty());  // MP2 takes 22050 Hz
        d.btnOk->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].text.startsWith("MP2 at 22050 Hz takes 8-160 kbit/s: "))
            << prompts.messages[0].text.toStdString();
        EXPECT_EQ(Stored(101, "Description"), "<absent>");
        EXPECT_EQ(d.cmbAudioBitRate->currentText(), "128");
        d.btnOk->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Stored(101, "paraSampleRate"), "22050");
    EXPECT_EQ(Stored(101, "paraAudioBitRate"), "128");
    EXPECT_EQ(Stored(200, "Description"), "<absent>");
}

// A closed list-only box too narrow for its text shows it cut with an
// ellipsis and whole in its tool tip; the labels never get smaller than the
// platform's small font.
TEST_F(SettingsTest, LongTextsAreElidedAndLabelsStayReadable) {
    UseOwnFormatFile();
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    StartWindow();
    WithSettings([&](TfrmSettings& d) {
        auto* channel = qobject_cast<TElidedComboBox*>(d.cmbChannel);
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->currentText(), "stereo 2 channels");
        channel->resize(60, channel->height());
        EXPECT_TRUE(channel->ShownText().endsWith(u'…')) << channel->ShownText().toStdString();
        EXPECT_EQ(channel->toolTip(), "stereo 2 channels");
        channel->resize(400, channel->height());
        EXPECT_EQ(channel->ShownText(), "stereo 2 channels");
        EXPECT_EQ(channel->toolTip(), "");

        const double small =
            QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).pointSizeF();
        for (const QLabel* label : d.findChildren<QLabel*>()) {
            EXPECT_GE(label->font().pointSizeF(), std::min(small, d.font().pointSizeF()))
                << label->text().toStdString();
            if (label->text().endsWith(u'…')) EXPECT_FALSE(label->toolTip().isEmpty());
        }
    });
}

TEST_F(SettingsTest, H264CopiesItsKeysAndGsmForcesRateAndChannel) {
    UseOwnFormatFile();
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    StartWindow();
    WithSettings([&](TfrmSettings& d) {
        Pick(d.cmbVideoEncoder, "H264");
        Pick(d.cmbAudioEncoder, "GSM");
        Retype(d.cmbSamplerate, "48000");
        Leave(d);
        Pick(d.cmbChannel, "stereo 2 channels");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(Stored(102, "paraVideoEncoder"), "libx264");
    EXPECT_EQ(Stored(102, "paraGop"), "250");
    EXPECT_EQ(Stored(102, "paraCoder"), "0");
    EXPECT_EQ(Stored(102, "paraMaxBitrate"), "<absent>");  // 0 is not copied
    EXPECT_EQ(Stored(102, "paraLevel"), "<absent>");       // nor a text that is no number
    EXPECT_EQ(Stored(102, "paraBitExact"), "<absent>");
    EXPECT_EQ(Stored(102, "paraAudioEncoder"), "libgsm");
    EXPECT_EQ(Stored(102, "paraSampleRate"), "8000");
    EXPECT_EQ(Stored(102, "paraChannel"), "1");
    EXPECT_EQ(Stored(102, "iSampleRate"), "1");
}

TEST_F(SettingsTest, CenterIsKeptAndDefaultThenCancelStoresNothing) {
    UseOwnFormatFile();
    SetProfile(102, "MPEG-4 Video (*.mp4)");
    IniFile ini = Settings();
    ini.WriteValues("formatInfo102",
                    {{"paraZoom", "center"}, {"iVideoSize", "2"}, {"iVolume", "1"}});
    StartWindow();
    QByteArray before;
    WithSettings([&](TfrmSettings& d) {
        before = SettingsBytes();
        EXPECT_EQ(d.cmbZoom->currentIndex(), -1);
        EXPECT_EQ(d.cmbVideoSize->currentText(), "as source");
        QTest::mouseClick(d.btnDefault, Qt::LeftButton);
        EXPECT_EQ(d.cmbVideoSize->currentText(), "320x240");
        EXPECT_EQ(d.cmbZoom->currentIndex(), 0);
        EXPECT_EQ(d.cmbVolume->currentText(), "100%");
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(SettingsBytes(), before);

    WithSettings([&](TfrmSettings& d) {
        EXPECT_EQ(d.cmbZoom->currentIndex(), -1);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(Stored(102, "paraZoom"), "center");
    EXPECT_EQ(Stored(102, "paraVolume"), "64");
}

TEST_F(SettingsTest, ACategoryExpandedInTheDialogReachesTheMainWindowAfterOkOnly) {
    StartWindow();
    TFormatDropDown* main = frm->formatDropDown;
    ASSERT_EQ(main->Model().RowCount(), 3);
    auto expandVideo = [](TfrmSettings& d) {
        TFormatDropDown* dd = d.formatDropDown;
        QTest::mouseClick(dd->imgbtn1, Qt::LeftButton);
        ASSERT_EQ(dd->Model().RowCount(), 3);  // the main window's states
        QTest::mouseClick(dd->lst1->viewport(), Qt::LeftButton, {},
                          QPoint(8, dd->lst1->RowRect(1).center().y()));
        EXPECT_EQ(dd->Model().RowCount(), 13);
    };
    WithSettings([&](TfrmSettings& d) {
        expandVideo(d);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(main->Model().RowCount(), 3);
    EXPECT_EQ(Get("1", "lstformat"), "1");

    WithSettings([&](TfrmSettings& d) {
        expandVideo(d);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(main->Model().RowCount(), 13);
    EXPECT_EQ(Get("1", "lstformat"), "0");
    // A fresh installation's profile is no catalogue entry: it is stored again as it was.
    EXPECT_EQ(Get("FormatCode"), "1");
    EXPECT_EQ(Stored(1, "paraVideoEncoder"), "libx264");
}

TEST_F(SettingsTest, TheTwoFormatListsNeverActOnEachOther) {
    StartWindow();
    WithSettings([&](TfrmSettings& d) {
        TFormatDropDown* dialog = d.formatDropDown;
        TFormatDropDown* main = frm->formatDropDown;
        QTest::mouseClick(dialog->imgbtn1, Qt::LeftButton);
        ASSERT_TRUE(dialog->IsOpen());
        EXPECT_TRUE(dialog->OwnsWidget(dialog->lst1->viewport()));
        EXPECT_FALSE(dialog->OwnsWidget(main->edt1));
        EXPECT_FALSE(main->OwnsWidget(dialog->edt1));
        // A press on the main window's box, which bears the same name as the
        // dialog's, is a press elsewhere for the dialog's list.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        dialog->ApplicationEvents1Message(dialog->edt1, &press);
        EXPECT_TRUE(dialog->IsOpen());
        dialog->ApplicationEvents1Message(main->edt1, &press);
        EXPECT_FALSE(dialog->IsOpen());
    });
}

}  // namespace
}  // namespace fw::test
