// The effects and watermark editor's controls: where each one sits (the
// fixed coordinates of the dialog's design) and which handler each one's
// events run. The handlers themselves are in WinWaterMark.cpp.
#include "editors/WinWaterMark.h"

#include "widgets/WinColorBox.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinFormControls.h"
#include "widgets/WinItemRows.h"
#include "widgets/WinLayerView.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinRangeBar.h"
#include "widgets/WinTrackBar.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace fw {

namespace {

// The player's own view and the layered view get this size at the same place in the preview group.
// Only one of them is shown, so each fills exactly the other's rectangle.
constexpr int kViewWidth = 440;
constexpr int kViewHeight = 330;

// Only the name and place are set here; each caller picks the range, and a slider it leaves alone
// keeps QSlider's default.
QSlider* Slider(const char* name, const QRect& geometry, QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setGeometry(geometry);
    return s;
}

// Auto-repeat makes a held arrow keep emitting clicked, so holding it steps the time again and
// again.
QToolButton* Arrow(const char* name, Qt::ArrowType arrow, const QRect& geometry, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setGeometry(geometry);
    b->setAutoRepeat(true);
    return b;
}

// The inline text editor: Return and Escape end the editing and go no
// further (the dialog would take Return for "&Ok" and Escape for Cancel).
class TInlineEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    // Return, Enter and Escape are accepted and never reach QLineEdit's own handling or the
    // dialog. Escape does the same as Return: it hides the editor without restoring the text.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                event->accept();
                hide();  // leaving the editor
                // edt1 is created on the list's viewport, so the parent's parent is the list
                // itself; focus goes back there once the editor hides.
                if (QWidget* list = parentWidget() ? parentWidget()->parentWidget() : nullptr)
                    list->setFocus();
                return;
            default:
                QLineEdit::keyPressEvent(event);
        }
    }
};

// Runs a handler with the application's error handling.
template <typename F>
auto Guarded(F fn) {
    // The wrapper ignores whatever arguments the signal carries, so one form fits clicked(bool),
    // valueChanged(int) and argument-less signals alike. Handlers that need the argument use their
    // own lambda.
    return [fn](auto&&...) { RunGuarded(fn); };
}
}  // namespace

// Layout: the preview group on the left holds both views, the transport and the time labels. The
// tab pages sit on the right and the dialog buttons along the bottom.
void TfrmWaterMark::BuildControls() {
    grpPreview = new QGroupBox("Source Preview", this);
    grpPreview->setObjectName("grpPreview");
    grpPreview->setGeometry(8, 8, 460, 552);

    imgPreview = new TPlayerView(grpPreview);
    imgPreview->setObjectName("imgPreview");
    imgPreview->setGeometry(10, 24, kViewWidth, kViewHeight);
    // The layered view starts as the visible one, lying over the hidden player view in the same
    // rectangle.
    imgPreview->hide();
    ImgView = new TLayerView(grpPreview);
    ImgView->setObjectName("ImgView");
    ImgView->setGeometry(10, 24, kViewWidth, kViewHeight);

    spdBtnPlay = MakePlayerButton("spdBtnPlay", "play", ":/icons/play.png", QRect(10, 364, 28, 24),
                                  grpPreview);
    spdBtnPause = MakePlayerButton("spdBtnPause", "pause", ":/icons/pause.png",
                                   QRect(42, 364, 28, 24), grpPreview);
    trcPreview = new TTrackBar(grpPreview);
    trcPreview->setObjectName("trcPreview");
    trcPreview->setGeometry(78, 364, 372, 24);
    // The transport is handed the play and pause buttons and the seek bar together.
    controls_ = {.Play = spdBtnPlay, .Pause = spdBtnPause, .Bar = trcPreview};
    lblPTS = new QLabel("0.0", grpPreview);
    lblPTS->setObjectName("lblPTS");
    lblPTS->setGeometry(12, 394, 210, 20);
    lblLength = new QLabel(grpPreview);
    lblLength->setObjectName("lblLength");
    lblLength->setGeometry(228, 394, 220, 20);
    lblLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(spdBtnPlay, &QToolButton::clicked, this, Guarded([this] { spdBtnPlayClick(); }));
    connect(spdBtnPause, &QToolButton::clicked, this, Guarded([this] { spdBtnPauseClick(); }));
    BindSeekingBar(trcPreview, this, [this] { trcPreviewMouseUp(); });

    pgc = new QTabWidget(this);
    pgc->setObjectName("pgc");
    pgc->setGeometry(476, 8, 302, 552);
    // Page order fixes the indexes pgcChange receives: 0 is Watermark and 1 is Effect.
    pgc->addTab(BuildWatermarkPage(), "Watermark");
    pgc->addTab(BuildEffectPage(), "Effect");
    // This is connected only after both pages are added. Otherwise the current-page change made by
    // adding the first page would run pgcChange while the dialog is still half built.
    connect(pgc, &QTabWidget::currentChanged, this,
            [this](int page) { RunGuarded([this, page] { pgcChange(page); }); });

    btnOk = new QPushButton("&Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(484, 568, 92, 28);
    // As the default button, Ok is what Return presses anywhere in the dialog. That is why the
    // inline editor swallows Return.
    btnOk->setDefault(true);
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(584, 568, 92, 28);
    btnHelp = new QPushButton("&Help", this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setGeometry(684, 568, 92, 28);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    connect(btnHelp, &QPushButton::clicked, this, Guarded([this] { btnHelpClick(); }));

    // A press on an item passes its layer. A press on empty picture passes nullptr to the same
    // handler, meaning no layer.
    connect(ImgView, &TLayerView::layerPressed, this,
            [this](TViewLayer* layer) { RunGuarded([this, layer] { ImgViewMouseDown(layer); }); });
    connect(ImgView, &TLayerView::backgroundPressed, this,
            Guarded([this] { ImgViewMouseDown(nullptr); }));
    connect(ImgView, &TLayerView::layerMoved, this, Guarded([this] { ImgViewMouseMove(); }));
}

// Each of the four rows is built the same way: a label, a slider and a spin box with the same
// range. Rows are 62 pixels apart, at y 16, 78, 140 and 202, which puts Reset at y 270.
QWidget* TfrmWaterMark::BuildEffectPage() {
    auto* page = new QWidget;
    page->setObjectName("tsEffect");
    struct TRow {
        const char* Label;
        QSlider** Slider;
        QSpinBox** Spin;
        const char* SliderName;
        const char* SpinName;
        int Min, Max;
    };
    // Brightness and saturation run 0..512 around their 255 starting value, contrast runs
    // -100..100, and exposure runs -255..512, both of the last two starting at 0.
    const TRow rows[] = {
        {"Brightness:", &trcBrightness, &spedtBrightness, "trcBrightness", "spedtBrightness", 0,
         512},
        {"Contrast:", &trcContrast, &spedtContrast, "trcContrast", "spedtContrast", -100, 100},
        {"Saturation:", &trcSaturation, &spedtSaturation, "trcSaturation", "spedtSaturation", 0,
         512},
        {"Exposure:", &trcExposure, &spedtExposure, "trcExposure", "spedtExposure", -255, 512},
    };
    int y = 16;
    for (const TRow& r : rows) {
        MakeLabel(r.Label, QRect(12, y, 200, 20), page);
        QSlider* s = Slider(r.SliderName, QRect(12, y + 22, 196, 24), page);
        s->setRange(r.Min, r.Max);
        auto* spin = new QSpinBox(page);
        spin->setObjectName(r.SpinName);
        spin->setGeometry(214, y + 22, 70, 24);
        spin->setRange(r.Min, r.Max);
        spin->setSingleStep(1);
        // Typing into the spin box is turned off; only its arrows and keys step the value.
        spin->findChild<QLineEdit*>()->setReadOnly(true);  // the arrows only
        *r.Slider = s;
        *r.Spin = spin;
        // Every change, from either control, passes through this slider handler exactly once. The
        // spin box is updated with its signals blocked so it does not echo the value back, and
        // then EffectSliderChange runs.
        connect(s, &QSlider::valueChanged, this, [this, spin](int v) {
            RunGuarded([&] {
                {
                    const QSignalBlocker quiet(spin);
                    spin->setValue(v);
                }
                EffectSliderChange();
            });
        });
        // The spin box only moves the slider; the slider's own handler does the guarded work.
        connect(spin, &QSpinBox::valueChanged, this, [s](int v) { s->setValue(v); });
        y += 62;
    }
    btnReset = new QPushButton("Reset", page);
    btnReset->setObjectName("btnReset");
    btnReset->setGeometry(12, y + 6, 90, 28);
    connect(btnReset, &QPushButton::clicked, this, Guarded([this] { btnResetClick(); }));
    chkProcessText = new QCheckBox("Process  Added Text", page);
    chkProcessText->setObjectName("chkProcessText");
    chkProcessText->hide();
    chkProcessImage = new QCheckBox("Process  Added Image", page);
    chkProcessImage->setObjectName("chkProcessImage");
    chkProcessImage->hide();
    return page;
}

// The controls are stacked top to bottom with a running y. The position rows take y 118, 158 and
// 198, the range bar 268, the time boxes 294, the background group 322, and the font rows 392
// through 476.
QWidget* TfrmWaterMark::BuildWatermarkPage() {
    auto* page = new QWidget;
    page->setObjectName("tsWatermark");
    auto button = [&](const char* name, const QString& caption, const QRect& g) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(name);
        b->setGeometry(g);
        return b;
    };
    btnAddText = button("btnAddText", "Add Text", QRect(6, 6, 66, 26));
    btnAddImage = button("btnAddImage", "Add Image", QRect(76, 6, 74, 26));
    btnDelete = button("btnDelete", "Delete", QRect(154, 6, 54, 26));
    btnUp = button("btnUp", "Up", QRect(212, 6, 34, 26));
    btnDown = button("btnDown", "Down", QRect(250, 6, 42, 26));
    connect(btnAddText, &QPushButton::clicked, this, Guarded([this] { btnAddTextClick(); }));
    connect(btnAddImage, &QPushButton::clicked, this, Guarded([this] { btnAddImageClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnUp, &QPushButton::clicked, this, Guarded([this] { btnUpClick(); }));
    connect(btnDown, &QPushButton::clicked, this, Guarded([this] { btnDownClick(); }));

    lsbox = new QListWidget(page);
    lsbox->setObjectName("lsbox");
    lsbox->setGeometry(6, 36, 286, 78);
    // Rows are drawn by the delegate. Edit triggers are off, so the only text editor is edt1,
    // started by the double-click handler.
    lsbox->setUniformItemSizes(true);
    lsbox->setItemDelegate(new TItemRowDelegate(lsbox));
    lsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lsbox, &QListWidget::itemClicked, this, Guarded([this] { lsboxClick(); }));
    // A click on another row changes the current row as well, so lsboxClick runs for both signals.
    // Keyboard moves reach it only through this one, and only when loading_ is zero.
    connect(lsbox, &QListWidget::currentRowChanged, this, [this](int) {
        if (!loading_) RunGuarded([this] { lsboxClick(); });
    });
    connect(lsbox, &QListWidget::itemDoubleClicked, this, Guarded([this] { lsboxDblClick(); }));
    // Because edt1 is a child of the viewport, it scrolls with the rows and its parent's parent is
    // the list.
    edt1 = new TInlineEdit(lsbox->viewport());
    edt1->setObjectName("edt1");
    QFont small = edt1->font();
    small.setPointSize(11);
    edt1->setFont(small);
    edt1->hide();
    // textEdited comes only from typing, not from setText, so filling the editor in code does not
    // run edt1Change.
    connect(edt1, &QLineEdit::textEdited, this, Guarded([this] { edt1Change(); }));
    connect(edt1, &QLineEdit::editingFinished, this, Guarded([this] { edt1Exit(); }));

    int y = 118;
    auto position = [&](const QString& label, const char* sliderName, const char* boxName,
                        QSlider** slider, QLineEdit** box) {
        MakeLabel(label, QRect(6, y, 200, 16), page);
        *slider = Slider(sliderName, QRect(6, y + 16, 230, 22), page);
        *box = MakeReadOnlyBox(boxName, QRect(240, y + 16, 52, 22), page);
        y += 40;
    };
    position("Horizontal Position:", "trcTextHoriz", "edtTextHoriz", &trcTextHoriz, &edtTextHoriz);
    position("Vertical Position:", "trcTextVert", "edtTextVert", &trcTextVert, &edtTextVert);
    position("Transparency:", "trcTextTran", "edtTextTran", &trcTextTran, &edtTextTran);
    // Only transparency gets its range here (0..255). The horizontal and vertical sliders keep
    // QSlider's default range at this point.
    trcTextTran->setRange(0, 255);
    // These three run on every value change, including ones set in code; unlike the font controls,
    // they are not filtered by loading_ at this point.
    connect(trcTextHoriz, &QSlider::valueChanged, this, Guarded([this] { trcTextHorizChange(); }));
    connect(trcTextVert, &QSlider::valueChanged, this, Guarded([this] { trcTextVertChange(); }));
    connect(trcTextTran, &QSlider::valueChanged, this, Guarded([this] { trcTextTranChange(); }));

    auto* rangeText =
        new QLabel("Set the period of time when a watermark will be\nshow in the video", page);
    QFont note = rangeText->font();
    // The note is drawn at 90% of the page's font size.
    note.setPointSizeF(note.pointSizeF() * 0.9);
    rangeText->setFont(note);
    rangeText->setGeometry(6, y + 2, 286, 28);
    trcRange = new TRangeBar(page);
    trcRange->setObjectName("trcRange");
    trcRange->setGeometry(6, y + 30, 286, 22);
    connect(trcRange, &TRangeBar::changed, this, Guarded([this] { trcRangeChange(); }));
    y += 56;
    MakeLabel("Start time:", QRect(6, y, 66, 22), page);
    edtStart = MakeReadOnlyBox("edtStart", QRect(72, y, 58, 22), page);
    // Each up and down pair shares the 22-pixel height of its time box, 11 pixels apiece.
    btnStartUp1 = Arrow("btnStartUp1", Qt::UpArrow, QRect(131, y, 16, 11), page);
    btnStartUpStartDown =
        Arrow("btnStartUpStartDown", Qt::DownArrow, QRect(131, y + 11, 16, 11), page);
    MakeLabel("End Time:", QRect(154, y, 60, 22), page);
    edtEnd = MakeReadOnlyBox("edtEnd", QRect(214, y, 58, 22), page);
    btnStartUpEndUp = Arrow("btnStartUpEndUp", Qt::UpArrow, QRect(273, y, 16, 11), page);
    btnStartUpEndDown = Arrow("btnStartUpEndDown", Qt::DownArrow, QRect(273, y + 11, 16, 11), page);
    connect(btnStartUp1, &QToolButton::clicked, this, Guarded([this] { btnStartUp1Click(); }));
    connect(btnStartUpStartDown, &QToolButton::clicked, this,
            Guarded([this] { btnStartUpStartDownClick(); }));
    connect(btnStartUpEndUp, &QToolButton::clicked, this,
            Guarded([this] { btnStartUpEndUpClick(); }));
    connect(btnStartUpEndDown, &QToolButton::clicked, this,
            Guarded([this] { btnStartUpEndDownClick(); }));
    y += 28;

    auto* background = new QGroupBox("Font background color", page);
    background->setObjectName("grpBackground");
    background->setGeometry(6, y, 286, 66);
    rb1 = new QRadioButton("Background color", background);
    rb1->setObjectName("rb1");
    rb1->setGeometry(8, 18, 128, 22);
    suiColorBoxbackground = new TColorBox(background);
    suiColorBoxbackground->setObjectName("suiColorBoxbackground");
    suiColorBoxbackground->setGeometry(140, 17, 138, 24);
    rb2 = new QRadioButton("Transparent", background);
    rb2->setObjectName("rb2");
    rb2->setGeometry(8, 41, 128, 22);
    // Switching radio buttons toggles both of them. Only the one turned on runs its handler, and
    // only when the change is the user's.
    connect(rb1, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) RunGuarded([this] { rb1Click(); });
    });
    connect(rb2, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) RunGuarded([this] { rb2Click(); });
    });
    y += 70;

    MakeLabel("Font Color:", QRect(6, y, 72, 24), page);
    suiColorBoxcmb = new TColorBox(page);
    suiColorBoxcmb->setObjectName("suiColorBoxcmb");
    suiColorBoxcmb->setGeometry(78, y, 214, 24);
    y += 28;
    MakeLabel("Font:", QRect(6, y, 72, 24), page);
    suiFontCmb = new QFontComboBox(page);
    suiFontCmb->setObjectName("suiFontCmb");
    suiFontCmb->setGeometry(78, y, 214, 24);
    // With the font box not editable, only families from its list can be chosen.
    suiFontCmb->setEditable(false);
    y += 28;
    MakeLabel("Font Size:", QRect(6, y, 72, 24), page);
    suiFontSizeCmb = new QComboBox(page);
    suiFontSizeCmb->setObjectName("suiFontSizeCmb");
    suiFontSizeCmb->setGeometry(78, y, 70, 24);
    suiFontSizeCmb->setEditable(true);
    // Sizes 1..999 may be typed, and NoInsert keeps typed sizes out of the list.
    suiFontSizeCmb->setValidator(new QIntValidator(1, 999, suiFontSizeCmb));
    suiFontSizeCmb->setInsertPolicy(QComboBox::NoInsert);
    y += 28;
    MakeLabel("Font Style:", QRect(6, y, 72, 20), page);
    // Each style box passes its own bit from effects, plus whether it is now on, to the single
    // FontStyleClick handler.
    auto style = [&](const char* name, const QString& caption, const QRect& g, quint8 bit) {
        auto* c = new QCheckBox(caption, page);
        c->setObjectName(name);
        c->setGeometry(g);
        connect(c, &QCheckBox::toggled, this, [this, bit](bool on) {
            if (!loading_) RunGuarded([this, bit, on] { FontStyleClick(bit, on); });
        });
        return c;
    };
    suiChkBold = style("suiChkBold", "Bold", QRect(78, y, 56, 20), effects::kBold);
    suiChkItalic = style("suiChkItalic", "Italic", QRect(136, y, 60, 20), effects::kItalic);
    suiChkUnderline =
        style("suiChkUnderline", "Underline", QRect(198, y, 92, 20), effects::kUnderline);
    suiChkStrikeOut =
        style("suiChkStrikeOut", "Strikeout", QRect(78, y + 21, 92, 20), effects::kStrikeOut);

    // TColorBox is a QComboBox, so both colour boxes report through its index signal.
    connect(suiColorBoxbackground, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!loading_) RunGuarded([this] { suiColorBoxbackgroundChange(); });
    });
    connect(suiColorBoxcmb, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!loading_) RunGuarded([this] { suiColorBoxcmbChange(); });
    });
    connect(suiFontCmb, &QFontComboBox::currentFontChanged, this, [this](const QFont&) {
        if (!loading_) RunGuarded([this] { suiFontCmbChange(); });
    });
    // In an editable box this fires on every keystroke. The handler can therefore see intermediate
    // text, such as an empty box while "12" is being retyped.
    connect(suiFontSizeCmb, &QComboBox::currentTextChanged, this, [this](const QString&) {
        if (!loading_) RunGuarded([this] { suiFontSizeCmbChange(); });
    });
    return page;
}

}  // namespace fw
