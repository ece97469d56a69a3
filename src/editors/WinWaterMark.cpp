#include "editors/WinWaterMark.h"

#include "effects/Adjustments.h"
#include "effects/FrameHook.h"
#include "effects/ImageItem.h"
#include "engine/EngineLoader.h"
#include "engine/Player.h"
#include "jobs/TaskRecord.h"
#include "jobs/TimeTexts.h"
#include "platform/Prompts.h"
#include "settings/HelpPages.h"
#include "widgets/WinEngineLibraries.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinFormControls.h"
#include "widgets/WinLayerView.h"
#include "widgets/WinListLook.h"
#include "widgets/WinPlacement.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinRangeBar.h"
#include "widgets/WinTrackBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace fw {

using effects::TWmItemRec;
using effects::TWmItemRow;

namespace {

constexpr int kViewWidth = 440;
constexpr int kViewHeight = 330;
constexpr int kRowHeight = 24;
constexpr int kKindRole = Qt::UserRole + 1;

// ---------------------------------------------------------------- colour boxes

struct TNamedColor {
    const char* Name;
    QRgb Value;
};

// The 16 standard colours, then the 4 extended ones.
constexpr TNamedColor kColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x800000},      {"Green", 0x008000},
    {"Olive", 0x808000}, {"Navy", 0x000080},        {"Purple", 0x800080},
    {"Teal", 0x008080},  {"Gray", 0x808080},        {"Silver", 0xC0C0C0},
    {"Red", 0xFF0000},   {"Lime", 0x00FF00},        {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF},     {"Aqua", 0x00FFFF},
    {"White", 0xFFFFFF}, {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xA6CAF0},
    {"Cream", 0xFFFBF0}, {"Medium Gray", 0xA4A0A0},
};

QIcon Swatch(QRgb c) {
    QPixmap p(14, 14);
    p.fill(QColor::fromRgb(c));
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(p);
}

void AddColor(QComboBox* box, const QString& name, QRgb c) {
    box->addItem(Swatch(c), name, QVariant::fromValue<uint>(c & 0xFFFFFF));
}

// The standard and extended colours, then the desktop's own colours as the
// palette has them now.
void FillColorBox(QComboBox* box) {
    for (const TNamedColor& c : kColors) AddColor(box, c.Name, c.Value);
    const QPalette pal = box->palette();
    const struct {
        const char* Name;
        QPalette::ColorRole Role;
    } system[] = {{"Window", QPalette::Window},
                  {"Window Text", QPalette::WindowText},
                  {"Button Face", QPalette::Button},
                  {"Button Text", QPalette::ButtonText},
                  {"Highlight", QPalette::Highlight},
                  {"Highlight Text", QPalette::HighlightedText},
                  {"Info Background", QPalette::ToolTipBase},
                  {"Info Text", QPalette::ToolTipText}};
    for (const auto& s : system) AddColor(box, s.Name, pal.color(s.Role).rgb());
}

QRgb BoxColor(const QComboBox* box) {
    return qRgb(0, 0, 0) | (box->currentData().toUInt() & 0xFFFFFF);
}

// Selects the colour's entry; a colour the list lacks gets an entry of its own.
void SetBoxColor(QComboBox* box, QRgb c) {
    const uint value = c & 0xFFFFFF;
    int i = box->findData(QVariant::fromValue<uint>(value));
    if (i < 0) {
        AddColor(box, QStringLiteral("#%1").arg(value, 6, 16, QChar('0')).toUpper(), c);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// ---------------------------------------------------------------- list look

QPixmap Glyph(int index) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {  // a text item: a letter on a page
        g.setPen(QColor(90, 90, 90));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(1.5, 1.5, 13, 13));
        QFont f;
        f.setPixelSize(12);
        f.setBold(true);
        g.setFont(f);
        g.setPen(QColor(30, 60, 160));
        g.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, "A");
    } else {  // a picture item: hills under a sun
        g.setPen(QColor(90, 90, 90));
        g.setBrush(QColor(200, 225, 250));
        g.drawRect(QRectF(1.5, 2.5, 13, 11));
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(240, 190, 40));
        g.drawEllipse(QPointF(10.5, 6), 1.8, 1.8);
        g.setBrush(QColor(60, 140, 60));
        QPolygonF hills;
        hills << QPointF(2, 13) << QPointF(6, 7.5) << QPointF(9, 11) << QPointF(11, 9)
              << QPointF(14, 13);
        g.drawPolygon(hills);
    }
    return p;
}

// Rows of the item list: the focused row in the shared focus colours, the
// others light with a tinted text background; the glyph of the item's kind,
// then its text cut with an ellipsis.
class TItemRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), kRowHeight);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool focused = option.state.testFlag(QStyle::State_Selected);
        p->save();
        if (focused) {
            p->fillRect(r, Qt::white);
            p->fillRect(r.adjusted(2, 2, -2, -2), kFocusRowFill);
            p->setPen(kFocusRowFrame);
            p->drawRect(r.adjusted(1, 1, -2, -2));
        } else {
            p->fillRect(r, QColor(246, 247, 248));
        }
        const QRect inner = r.adjusted(3, 0, -3, 0);
        static const QPixmap glyphs[2] = {Glyph(0), Glyph(1)};
        const int glyph = effects::RowGlyph(index.data(kKindRole).toInt());
        p->drawPixmap(inner.left() + 1, r.top() + (r.height() - 16) / 2, glyphs[glyph]);
        const QRect textArea(inner.left() + 19, r.top(), inner.width() - 19, r.height());
        const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, textArea.width() - 2);
        if (!focused) {
            const QRect ink =
                option.fontMetrics.boundingRect(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
            p->fillRect(ink & textArea, QColor(229, 236, 248));
        }
        p->setPen(Qt::black);
        p->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        p->restore();
    }
};

// ---------------------------------------------------------------- picture helpers

// The crop frame: a 2-pixel green outline of the part the conversion keeps.
void DrawCropFrame(QImage& picture, int left, int top, int right, int bottom) {
    if (picture.format() != QImage::Format_BGR888 && picture.format() != QImage::Format_RGB888)
        return;
    const int w = picture.width(), h = picture.height();
    const int x0 = left, y0 = top, x1 = w - right, y1 = h - bottom;  // x1, y1 exclusive
    if (x1 <= x0 || y1 <= y0) return;
    const bool bgr = picture.format() == QImage::Format_BGR888;
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uchar* px = picture.scanLine(y) + qsizetype(x) * 3;
        px[0] = 0;
        px[1] = 128;
        px[2] = 0;
        (void)bgr;  // green sits in the middle either way
    };
    for (int d = 0; d < 2; ++d) {
        for (int x = x0; x < x1; ++x) {
            put(x, y0 + d);
            put(x, y1 - 1 - d);
        }
        for (int y = y0; y < y1; ++y) {
            put(x0 + d, y);
            put(x1 - 1 - d, y);
        }
    }
}

QSlider* Slider(const char* name, const QRect& geometry, QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setGeometry(geometry);
    return s;
}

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
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                event->accept();
                hide();  // leaving the editor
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
    return [fn](auto&&...) { RunGuarded(fn); };
}

// Holds `loading_` up while controls are set by the program.
class TLoading {
  public:
    explicit TLoading(int& counter) : counter_(counter) { ++counter_; }
    ~TLoading() { --counter_; }
    TLoading(const TLoading&) = delete;
    TLoading& operator=(const TLoading&) = delete;

  private:
    int& counter_;
};

}  // namespace

// ---------------------------------------------------------------- item layer

// A row's layer: its item drawn by the conversion's own routines at the
// layer's place, so the view shows exactly what the conversion will draw.
class TfrmWaterMark::TItemLayer : public TViewLayer {
  public:
    QString Text;
    TWmItemRec Item;
    QImage Picture;  // an image item's picture; null when it cannot be loaded

    TWmItemRow Row() const { return TWmItemRow{Text, Item, Location, Opacity}; }

    void Draw(QImage& picture, const QRect& box) const override {
        const effects::TWmRec item = effects::ItemOf(TWmItemRow{Text, Item, QRectF(box), Opacity});
        if (Item.Kind == effects::kImageItem)
            effects::DrawImageItem(picture, item, Picture);
        else
            effects::DrawTextItem(picture, item);
    }
    bool IsEmpty() const override {
        return Item.Kind == effects::kImageItem ? Picture.isNull() : Text.isEmpty();
    }
};

// ---------------------------------------------------------------- building

TfrmWaterMark::TfrmWaterMark(TlvFilesRecord& record, IPrompts& prompts, QWidget* parent)
    : QDialog(parent),
      record_(record),
      prompts_(prompts),
      FFPlayer(std::make_unique<engine::TFFPlayer>()) {
    setObjectName("frmWaterMark");
    setWindowTitle("Water Mark");
    setModal(true);
    setFixedSize(786, 605);
    BuildControls();
    BindPlayer();
}

TfrmWaterMark::~TfrmWaterMark() {
    // No hook may reach the dialog while it goes.
    FFPlayer->Hook = false;
    FFPlayer->OnHook = nullptr;
    FFPlayer->ClosePlayback(false);
}

void TfrmWaterMark::BuildControls() {
    grpPreview = new QGroupBox("Source Preview", this);
    grpPreview->setObjectName("grpPreview");
    grpPreview->setGeometry(8, 8, 460, 552);

    imgPreview = new TPlayerView(grpPreview);
    imgPreview->setObjectName("imgPreview");
    imgPreview->setGeometry(10, 24, kViewWidth, kViewHeight);
    imgPreview->hide();
    ImgView = new TLayerView(grpPreview);
    ImgView->setObjectName("ImgView");
    ImgView->setGeometry(10, 24, kViewWidth, kViewHeight);

    spdBtnPlay = new QToolButton(grpPreview);
    spdBtnPlay->setObjectName("spdBtnPlay");
    spdBtnPlay->setToolTip("play");
    spdBtnPlay->setIcon(QIcon(":/icons/play.png"));
    spdBtnPlay->setGeometry(10, 364, 28, 24);
    spdBtnPause = new QToolButton(grpPreview);
    spdBtnPause->setObjectName("spdBtnPause");
    spdBtnPause->setToolTip("pause");
    spdBtnPause->setIcon(QIcon(":/icons/pause.png"));
    spdBtnPause->setGeometry(42, 364, 28, 24);
    trcPreview = new TTrackBar(grpPreview);
    trcPreview->setObjectName("trcPreview");
    trcPreview->setGeometry(78, 364, 372, 24);
    lblPTS = new QLabel("0.0", grpPreview);
    lblPTS->setObjectName("lblPTS");
    lblPTS->setGeometry(12, 394, 210, 20);
    lblLength = new QLabel(grpPreview);
    lblLength->setObjectName("lblLength");
    lblLength->setGeometry(228, 394, 220, 20);
    lblLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(spdBtnPlay, &QToolButton::clicked, this, Guarded([this] { spdBtnPlayClick(); }));
    connect(spdBtnPause, &QToolButton::clicked, this, Guarded([this] { spdBtnPauseClick(); }));
    connect(trcPreview, &TTrackBar::leftReleased, this, Guarded([this] { trcPreviewMouseUp(); }));

    pgc = new QTabWidget(this);
    pgc->setObjectName("pgc");
    pgc->setGeometry(476, 8, 302, 552);
    pgc->addTab(BuildWatermarkPage(), "Watermark");
    pgc->addTab(BuildEffectPage(), "Effect");
    connect(pgc, &QTabWidget::currentChanged, this,
            [this](int page) { RunGuarded([this, page] { pgcChange(page); }); });

    btnOk = new QPushButton("&Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(484, 568, 92, 28);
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

    connect(ImgView, &TLayerView::layerPressed, this,
            [this](TViewLayer* layer) { RunGuarded([this, layer] { ImgViewMouseDown(layer); }); });
    connect(ImgView, &TLayerView::backgroundPressed, this,
            Guarded([this] { ImgViewMouseDown(nullptr); }));
    connect(ImgView, &TLayerView::layerMoved, this, Guarded([this] { ImgViewMouseMove(); }));
}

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
        spin->findChild<QLineEdit*>()->setReadOnly(true);  // the arrows only
        *r.Slider = s;
        *r.Spin = spin;
        connect(s, &QSlider::valueChanged, this, [this, spin](int v) {
            RunGuarded([&] {
                {
                    const QSignalBlocker quiet(spin);
                    spin->setValue(v);
                }
                EffectSliderChange();
            });
        });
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
    lsbox->setUniformItemSizes(true);
    lsbox->setItemDelegate(new TItemRowDelegate(lsbox));
    lsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lsbox, &QListWidget::itemClicked, this, Guarded([this] { lsboxClick(); }));
    connect(lsbox, &QListWidget::currentRowChanged, this, [this](int) {
        if (!loading_) RunGuarded([this] { lsboxClick(); });
    });
    connect(lsbox, &QListWidget::itemDoubleClicked, this, Guarded([this] { lsboxDblClick(); }));
    edt1 = new TInlineEdit(lsbox->viewport());
    edt1->setObjectName("edt1");
    QFont small = edt1->font();
    small.setPointSize(11);
    edt1->setFont(small);
    edt1->hide();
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
    trcTextTran->setRange(0, 255);
    connect(trcTextHoriz, &QSlider::valueChanged, this, Guarded([this] { trcTextHorizChange(); }));
    connect(trcTextVert, &QSlider::valueChanged, this, Guarded([this] { trcTextVertChange(); }));
    connect(trcTextTran, &QSlider::valueChanged, this, Guarded([this] { trcTextTranChange(); }));

    auto* rangeText =
        new QLabel("Set the period of time when a watermark will be\nshow in the video", page);
    QFont note = rangeText->font();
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
    suiColorBoxbackground = new QComboBox(background);
    suiColorBoxbackground->setObjectName("suiColorBoxbackground");
    suiColorBoxbackground->setGeometry(140, 17, 138, 24);
    rb2 = new QRadioButton("Transparent", background);
    rb2->setObjectName("rb2");
    rb2->setGeometry(8, 41, 128, 22);
    connect(rb1, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) RunGuarded([this] { rb1Click(); });
    });
    connect(rb2, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) RunGuarded([this] { rb2Click(); });
    });
    y += 70;

    MakeLabel("Font Color:", QRect(6, y, 72, 24), page);
    suiColorBoxcmb = new QComboBox(page);
    suiColorBoxcmb->setObjectName("suiColorBoxcmb");
    suiColorBoxcmb->setGeometry(78, y, 214, 24);
    y += 28;
    MakeLabel("Font:", QRect(6, y, 72, 24), page);
    suiFontCmb = new QFontComboBox(page);
    suiFontCmb->setObjectName("suiFontCmb");
    suiFontCmb->setGeometry(78, y, 214, 24);
    suiFontCmb->setEditable(false);
    y += 28;
    MakeLabel("Font Size:", QRect(6, y, 72, 24), page);
    suiFontSizeCmb = new QComboBox(page);
    suiFontSizeCmb->setObjectName("suiFontSizeCmb");
    suiFontSizeCmb->setGeometry(78, y, 70, 24);
    suiFontSizeCmb->setEditable(true);
    suiFontSizeCmb->setValidator(new QIntValidator(1, 999, suiFontSizeCmb));
    suiFontSizeCmb->setInsertPolicy(QComboBox::NoInsert);
    y += 28;
    MakeLabel("Font Style:", QRect(6, y, 72, 20), page);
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

    FillColorBox(suiColorBoxbackground);
    FillColorBox(suiColorBoxcmb);
    connect(suiColorBoxbackground, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!loading_) RunGuarded([this] { suiColorBoxbackgroundChange(); });
    });
    connect(suiColorBoxcmb, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!loading_) RunGuarded([this] { suiColorBoxcmbChange(); });
    });
    connect(suiFontCmb, &QFontComboBox::currentFontChanged, this, [this](const QFont&) {
        if (!loading_) RunGuarded([this] { suiFontCmbChange(); });
    });
    connect(suiFontSizeCmb, &QComboBox::currentTextChanged, this, [this](const QString&) {
        if (!loading_) RunGuarded([this] { suiFontSizeCmbChange(); });
    });
    return page;
}

void TfrmWaterMark::BindPlayer() {
    FFPlayer->Hook = true;
    FFPlayer->OnFileOpen = [this](int64_t duration, int w, int h, int& sw, int& sh) {
        FFPlayerFileOpen(duration, w, h, sw, sh);
    };
    FFPlayer->OnPosition = [this](int64_t pts) { RunGuarded([&] { FFPlayerPosition(pts); }); };
    FFPlayer->OnState = [this](engine::TPlayState state) {
        RunGuarded([&] { FFPlayerState(state); });
    };
    FFPlayer->OnHook = [this](QImage& picture, int64_t pts) { FFPlayerHook(picture, pts); };
}

void TfrmWaterMark::SetHook(bool on) {
    FFPlayer->Hook = on;
}

// ---------------------------------------------------------------- opening

void TfrmWaterMark::showEvent(QShowEvent* event) {
    if (!shown_) CentreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmWaterMark::SetItemControlDefaults() {
    const TLoading loading(loading_);
    trcTextHoriz->setRange(0, 100);
    trcTextVert->setRange(0, 100);
    trcTextHoriz->setValue(0);
    trcTextVert->setValue(0);
    edtTextHoriz->setText("0");
    edtTextVert->setText("0");
    trcTextTran->setValue(125);
    edtTextTran->setText("125");
    EnablePositionSliders(false);
    rb1->setChecked(true);
    suiColorBoxbackground->setCurrentIndex(2);  // green
    suiColorBoxcmb->setCurrentIndex(12);        // blue
    // The items' usual face when the machine has it, else the list's first.
    const int usual = suiFontCmb->findText(effects::TWmFont().Name);
    suiFontCmb->setCurrentIndex(usual >= 0 ? usual : 0);
    suiFontSizeCmb->setCurrentText("26");
    for (QCheckBox* c : {suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
        c->setChecked(false);
    EnableTextControls(true);
    suiColorBoxbackground->setEnabled(true);
    edtStart->clear();
    edtEnd->clear();
}

void TfrmWaterMark::FormShow() {
    setFixedSize(786, 605);
    pgc->setCurrentIndex(0);
    ImgView->show();
    imgPreview->hide();
    {
        const TLoading loading(loading_);
        suiFontSizeCmb->clear();
        for (int size = 7; size <= 70; ++size) suiFontSizeCmb->addItem(QString::number(size));
        trcBrightness->setValue(record_.Brightness);
        trcContrast->setValue(record_.Contrast);
        trcSaturation->setValue(record_.Saturation);
        trcExposure->setValue(record_.Exposure);
        chkProcessText->setChecked(record_.ProcessText);
        chkProcessImage->setChecked(record_.ProcessImage);
    }
    brightness_ = trcBrightness->value();
    contrast_ = trcContrast->value();
    saturation_ = trcSaturation->value();
    exposure_ = trcExposure->value();
    cropLeft_ = record_.CropLeft;
    cropTop_ = record_.CropTop;
    cropRight_ = record_.CropRight;
    cropBottom_ = record_.CropBottom;
    SetItemControlDefaults();
    setWindowTitle(effects::WaterMarkCaption(record_.SourceFile));
    spdBtnPlay->setEnabled(true);
    spdBtnPause->setEnabled(false);
    trcPreview->setEnabled(false);

    QString why;
    bool opened = false;
    if (!EnsureEngineLibraries()) {
        why = engine::EngineLoadError();
    } else {
        opened = FFPlayer->OpenMedia(record_.SourceFile, imgPreview, false);
        if (!opened) why = FFPlayer->LastError();
    }
    if (opened) {
        spdBtnPlay->setEnabled(false);
        spdBtnPause->setEnabled(true);
        trcPreview->setEnabled(true);
    }
    if (!opened_) {
        // A source that cannot be played still has its items: they are shown
        // over an empty picture and "&Ok" keeps them.
        RestoreItems();
        if (lsbox->count() > 0) {
            SelectListRow(lsbox->count() - 1);
            lsboxClick();
        }
        prompts_.MessageBox("Warning",
                            "The file cannot be played, so the items are shown without its "
                            "picture:\n" +
                                record_.SourceFile + (why.isEmpty() ? QString() : "\n" + why),
                            MsgIcon::Warning, MsgButtons::Ok);
    }
}

void TfrmWaterMark::FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight,
                                     int& screenWidth, int& screenHeight) {
    const QSize area = imgPreview->contentsRect().size() * imgPreview->devicePixelRatioF();
    screenWidth = area.width();
    screenHeight = area.height();
    SetHook(false);
    opened_ = true;
    duration_ = duration;
    lblLength->setText("Duration:    " + MicrosToClock(duration));
    lblPTS->setText("0.0");
    {
        const TLoading loading(loading_);
        trcRange->SetMinimum(0);
        trcRange->SetMaximum(effects::WholeSeconds(duration));
        trcRange->SetPositions(0, trcRange->Maximum());
        // Without a known length the range cannot be chosen: new items are
        // shown up to the end.
        trcRange->setEnabled(duration > 0);
        for (QToolButton* b :
             {btnStartUp1, btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown})
            b->setEnabled(duration > 0);
        trcPreview->setTickInterval(1);
        trcPreview->setMaximum(trcPreview->width());
        trcPreview->SetSelection(0, 0);
        trcPreview->SetThumbVisible(duration > 0);
        trcPreview->setValue(0);
        trcTextHoriz->setRange(0, std::max(0, frameWidth));
        trcTextVert->setRange(0, std::max(0, frameHeight));
    }
    if (frameWidth > 0 && frameHeight > 0) ImgView->SetPictureSize(QSize(frameWidth, frameHeight));
    RestoreItems();
    if (lsbox->count() > 0) {
        SelectListRow(lsbox->count() - 1);
        if (ImgView->isVisible()) lsboxClick();
    }
    SetHook(true);
}

// ---------------------------------------------------------------- preview

void TfrmWaterMark::FFPlayerHook(QImage& picture, int64_t pts) {
    std::lock_guard lock(busy_);
    rawFrame_ = picture.copy();
    DrawCropFrame(picture, cropLeft_, cropTop_, cropRight_, cropBottom_);
    effects::ApplyPreviewAdjustments(picture, brightness_, contrast_, saturation_, exposure_);
    // The view shows the newest picture; older ones not yet shown are dropped.
    handOver_ = picture.copy();
    handOverTime_ = pts;
    if (!handOverQueued_) {
        handOverQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { ShowHookedPicture(); }, Qt::QueuedConnection);
    }
}

// The layers shown are those of the picture's second, set with the picture.
void TfrmWaterMark::ShowHookedPicture() {
    QImage picture;
    int64_t time = 0;
    {
        std::lock_guard lock(busy_);
        picture = std::move(handOver_);
        handOver_ = QImage();
        time = handOverTime_;
        handOverQueued_ = false;
    }
    if (picture.isNull()) return;
    // Player times count from the file's start, as the items' seconds do.
    const int64_t second = effects::FrameSecond(time);
    for (int i = 0; i < ImgView->LayerCount(); ++i) {
        auto* layer = RowLayer(i);
        layer->Visible = layer->Item.StartSecond <= second && second <= layer->Item.EndSecond;
    }
    ImgView->SetPicture(picture);
    shownTime_ = time;
}

QImage TfrmWaterMark::RawFrame() const {
    std::lock_guard lock(busy_);
    return rawFrame_;
}

QImage TfrmWaterMark::EditorPicture() const {
    return ImgView->RenderedPicture();
}

// While paused the still picture is drawn again from the raw picture with
// the new values (without the crop frame).
void TfrmWaterMark::RerenderPaused() {
    if (!FFPlayer->IsPlaybackPaused()) return;
    QImage picture = RawFrame();
    if (picture.isNull()) return;
    picture.detach();
    effects::ApplyPreviewAdjustments(picture, brightness_, contrast_, saturation_, exposure_);
    ImgView->SetPicture(picture);
    ImgView->show();
    ImgView->raise();
}

void TfrmWaterMark::EffectSliderChange() {
    brightness_ = trcBrightness->value();
    contrast_ = trcContrast->value();
    saturation_ = trcSaturation->value();
    exposure_ = trcExposure->value();
    if (!loading_) RerenderPaused();
}

void TfrmWaterMark::btnResetClick() {
    trcBrightness->setValue(effects::kNeutralBrightness);
    trcContrast->setValue(effects::kNeutralContrast);
    trcSaturation->setValue(effects::kNeutralSaturation);
    trcExposure->setValue(effects::kNeutralExposure);
    chkProcessText->setChecked(false);
    chkProcessImage->setChecked(false);
}

void TfrmWaterMark::pgcChange(int page) {
    const bool watermark = page == 0;
    ImgView->setVisible(watermark);
    imgPreview->setVisible(!watermark);
}

void TfrmWaterMark::spdBtnPlayClick() {
    std::lock_guard lock(busy_);
    FFPlayer->ResumePlayback();
    spdBtnPlay->setEnabled(false);
    spdBtnPause->setEnabled(true);
    trcPreview->setEnabled(true);
}

void TfrmWaterMark::spdBtnPauseClick() {
    std::lock_guard lock(busy_);
    FFPlayer->PausePlayback();
    spdBtnPause->setEnabled(false);
    spdBtnPlay->setEnabled(true);
}

void TfrmWaterMark::trcPreviewMouseUp() {
    const int maximum = trcPreview->maximum();
    const int64_t target =
        maximum > 0 ? int64_t(double(trcPreview->value()) / maximum * double(duration_)) : 0;
    FFPlayer->SeekPlayback(target, 0);
}

void TfrmWaterMark::FFPlayerPosition(int64_t pts) {
    lblPTS->setText("Time:    " + MicrosToClock(pts));
}

void TfrmWaterMark::FFPlayerState(engine::TPlayState state) {
    if (state != engine::TPlayState::psEnd) return;
    {
        // Released before the rewind, whose picture makes the next one.
        std::lock_guard lock(busy_);
        rawFrame_ = QImage();
    }
    trcPreview->setValue(0);
    FFPlayer->SeekPlayback(0, engine::TFFPlayer::kSeekAny);
    FFPlayer->PausePlayback();
    spdBtnPlay->setEnabled(true);
    spdBtnPause->setEnabled(false);
    trcPreview->SetSelection(0, 0);
    trcPreview->setEnabled(false);
}

// ---------------------------------------------------------------- closing

void TfrmWaterMark::btnOkClick() {
    SaveItems();
    record_.Brightness = trcBrightness->value();
    record_.Contrast = trcContrast->value();
    record_.Saturation = trcSaturation->value();
    record_.Exposure = trcExposure->value();
    record_.ProcessText = chkProcessText->isChecked();
    record_.ProcessImage = chkProcessImage->isChecked();
    SetHook(false);
    FFPlayer->ClosePlayback(true);
    accept();
}

void TfrmWaterMark::btnCancelClick() {
    SetHook(false);
    if (FFPlayer->IsPlaybackPaused()) FFPlayer->ResumePlayback();
    FFPlayer->ClosePlayback(true);
    reject();
}

void TfrmWaterMark::done(int result) {
    SetHook(false);
    FFPlayer->ClosePlayback(false);
    {
        std::lock_guard lock(busy_);
        rawFrame_ = QImage();
        handOver_ = QImage();
    }
    ReleaseRows();
    QDialog::done(result);
}

void TfrmWaterMark::btnHelpClick() {
    if (OpenHelp) OpenHelp(ManualAddress(kManualWatermarkSection));
}

// ---------------------------------------------------------------- rows

TfrmWaterMark::TItemLayer* TfrmWaterMark::RowLayer(int row) const {
    return static_cast<TItemLayer*>(ImgView->Layer(row));
}

int TfrmWaterMark::CurrentRow() const {
    const int row = lsbox->currentRow();
    return row >= 0 && row < lsbox->count() ? row : -1;
}

void TfrmWaterMark::SelectListRow(int row) {
    const TLoading loading(loading_);
    lsbox->setCurrentRow(row);
}

QList<TWmItemRow> TfrmWaterMark::Rows() const {
    QList<TWmItemRow> rows;
    for (int i = 0; i < ImgView->LayerCount(); ++i) rows.append(RowLayer(i)->Row());
    return rows;
}

void TfrmWaterMark::AppendRow(const TWmItemRow& row, const QImage& picture) {
    auto layer = std::make_unique<TItemLayer>();
    layer->Text = row.Text;
    layer->Item = row.Item;
    layer->Picture = picture;
    layer->Location = row.Location;
    layer->Opacity = row.Opacity;
    layer->Tag = row.Item.Kind;
    ImgView->SetSelected(ImgView->AddLayer(std::move(layer)));
    auto* item = new QListWidgetItem(row.Text);
    item->setData(kKindRole, row.Item.Kind);
    item->setToolTip(row.Text);
    lsbox->addItem(item);
}

void TfrmWaterMark::RestoreItems() {
    for (TWmItemRow row : effects::RestoreItems(record_.WaterMarks)) {
        QImage picture;
        if (row.Item.Kind == effects::kImageItem && !row.Item.ImageFile.isEmpty()) {
            // A picture that cannot be loaded keeps its row and its box: it
            // shows as an empty frame, and "&Ok" writes the item back as it was.
            picture = effects::LoadItemPicture(row.Item.ImageFile);
            if (!picture.isNull() && (row.Location.width() <= 0 || row.Location.height() <= 0))
                row.Location.setSize(picture.size());
        }
        AppendRow(row, picture);
    }
}

void TfrmWaterMark::SaveItems() {
    effects::SaveItems(Rows(), record_.WaterMarks);
}

void TfrmWaterMark::ReleaseRows() {
    edt1->hide();
    ImgView->SetSelected(nullptr);
    ImgView->ClearLayers();
    const TLoading loading(loading_);
    lsbox->clear();
}

QPointF TfrmWaterMark::NewItemCentre() const {
    const QRect v = ImgView->ViewportRect();
    const QPoint centre((v.left() + v.right() + 1) / 2, (v.top() + v.bottom() + 1) / 2);
    return ImgView->ViewToPicture(QPointF(centre));
}

effects::TWmFont TfrmWaterMark::FontFromControls() const {
    effects::TWmFont f;
    f.Name = suiFontCmb->currentFont().family();
    bool ok = false;
    const int size = suiFontSizeCmb->currentText().toInt(&ok);
    f.Size = ok && size > 0 ? size : 26;
    f.Style = quint8((suiChkBold->isChecked() ? effects::kBold : 0) |
                     (suiChkItalic->isChecked() ? effects::kItalic : 0) |
                     (suiChkUnderline->isChecked() ? effects::kUnderline : 0) |
                     (suiChkStrikeOut->isChecked() ? effects::kStrikeOut : 0));
    f.Color = BoxColor(suiColorBoxcmb);
    return f;
}

void TfrmWaterMark::btnAddTextClick() {
    SetHook(false);
    edt1->hide();
    TWmItemRow row;
    row.Text = "Add Text";
    row.Item.Kind = effects::kTextItem;
    row.Item.Font = FontFromControls();
    row.Item.BackColor = BoxColor(suiColorBoxbackground);
    row.Item.HasBackground = rb1->isChecked();
    const effects::TSecondRange seconds = effects::NewItemSeconds(duration_);
    row.Item.StartSecond = seconds.Start;
    row.Item.EndSecond = seconds.End;
    row.Opacity = trcTextTran->value();
    row.Location =
        effects::CentredOn(NewItemCentre(), QSizeF(effects::MeasureText(effects::ItemOf(row))));
    AppendRow(row, QImage());
    lsbox->setFocus();
    SelectListRow(lsbox->count() - 1);
    SetHook(true);
    EnablePositionSliders(true);
    lsboxClick();
    lsboxDblClick();
}

void TfrmWaterMark::btnAddImageClick() {
    SetHook(false);
    edt1->hide();
    const QStringList files = prompts_.OpenFiles("Bitmap files (*.bmp)");
    if (files.isEmpty()) {
        SetHook(true);
        return;
    }
    QString error;
    const QImage picture = effects::LoadItemPicture(files.first(), &error);
    if (picture.isNull()) {
        SetHook(true);
        throw std::runtime_error(error.toStdString());
    }
    TWmItemRow row;
    row.Text = files.first();
    row.Item.Kind = effects::kImageItem;
    row.Item.ImageFile = files.first();
    const effects::TSecondRange seconds = effects::NewItemSeconds(duration_);
    row.Item.StartSecond = seconds.Start;
    row.Item.EndSecond = seconds.End;
    row.Opacity = trcTextTran->value();
    row.Location = effects::CentredOn(NewItemCentre(), QSizeF(picture.size()));
    AppendRow(row, picture);
    lsbox->setFocus();
    SelectListRow(lsbox->count() - 1);
    SetHook(true);
    lsboxClick();
}

void TfrmWaterMark::EnableTextControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             rb1, rb2, suiColorBoxbackground, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb,
             suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
        w->setEnabled(on);
}

void TfrmWaterMark::EnablePositionSliders(bool on) {
    trcTextHoriz->setEnabled(on);
    trcTextVert->setEnabled(on);
}

void TfrmWaterMark::ShowRange(const TWmItemRec& item) {
    auto text = [](int32_t second) {
        return second == effects::kEndOfSource ? QStringLiteral("end") : SecondsToClock(second);
    };
    edtStart->setText(text(item.StartSecond));
    edtEnd->setText(text(item.EndSecond));
}

// The controls show the row's item; setting them changes nothing of it.
void TfrmWaterMark::LoadControlsFromRow(int row) {
    TItemLayer* layer = RowLayer(row);
    if (!layer) return;
    const TLoading loading(loading_);
    trcTextHoriz->setValue(effects::RoundToPixel(layer->Location.left()));
    trcTextVert->setValue(effects::RoundToPixel(layer->Location.top()));
    edtTextHoriz->setText(QString::number(trcTextHoriz->value()));
    edtTextVert->setText(QString::number(trcTextVert->value()));
    trcTextTran->setValue(layer->Opacity);
    edtTextTran->setText(QString::number(trcTextTran->value()));
    trcRange->SetPositions(layer->Item.StartSecond, layer->Item.EndSecond);
    ShowRange(layer->Item);
    EnablePositionSliders(true);
    const bool text = layer->Item.Kind != effects::kImageItem;
    if (text) {
        const effects::TWmFont& f = layer->Item.Font;
        SetBoxColor(suiColorBoxbackground, layer->Item.BackColor);
        SetBoxColor(suiColorBoxcmb, f.Color);
        suiFontSizeCmb->setCurrentText(QString::number(f.Size));
        suiFontCmb->setCurrentFont(QFont(f.Name));
        suiChkBold->setChecked(f.Style & effects::kBold);
        suiChkItalic->setChecked(f.Style & effects::kItalic);
        suiChkUnderline->setChecked(f.Style & effects::kUnderline);
        suiChkStrikeOut->setChecked(f.Style & effects::kStrikeOut);
        (layer->Item.HasBackground ? rb1 : rb2)->setChecked(true);
        EnableTextControls(true);
        suiColorBoxbackground->setEnabled(layer->Item.HasBackground);
    } else {
        EnableTextControls(false);
    }
}

void TfrmWaterMark::lsboxClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    ImgView->SetSelected(RowLayer(row));
    LoadControlsFromRow(row);
}

void TfrmWaterMark::lsboxDblClick() {
    const int row = CurrentRow();
    TItemLayer* layer = RowLayer(row);
    if (!layer || layer->Item.Kind == effects::kImageItem) return;
    const QRect r = lsbox->visualItemRect(lsbox->item(row));
    edt1->setGeometry(21, r.top() + 2, lsbox->width() - 25, 20);
    edt1->setText(layer->Text);
    edt1->show();
    edt1->setFocus();
    edt1->selectAll();
}

void TfrmWaterMark::edt1Change() {
    const int row = CurrentRow();
    TItemLayer* layer = RowLayer(row);
    if (!layer) return;
    layer->Text = edt1->text();
    lsbox->item(row)->setText(layer->Text);
    lsbox->item(row)->setToolTip(layer->Text);
    Rerender();
}

void TfrmWaterMark::edt1Exit() {
    edt1->hide();
}

// The selected text item drawn again with the row's font: its box fits the
// text once more (a box stretched with the rubber band returns to the
// text's own size). A blank text keeps its box.
void TfrmWaterMark::Rerender() {
    const int row = CurrentRow();
    TItemLayer* layer = RowLayer(row);
    if (!layer || layer->Item.Kind == effects::kImageItem) return;
    ImgView->SetSelected(layer);
    if (!layer->Text.trimmed().isEmpty()) {
        const QSize size = effects::MeasureText(effects::ItemOf(layer->Row()));
        layer->Location = QRectF(layer->Location.topLeft(), QSizeF(size));
    }
    ImgView->LayerChanged();
}

void TfrmWaterMark::PlaceFromSlider(bool horizontal) {
    TViewLayer* layer = ImgView->Selected();
    QSlider* slider = horizontal ? trcTextHoriz : trcTextVert;
    (horizontal ? edtTextHoriz : edtTextVert)->setText(QString::number(slider->value()));
    if (!layer || loading_) return;
    const double edge = horizontal ? layer->Location.left() : layer->Location.top();
    const auto moved =
        effects::EdgeFromSlider(edge, slider->value(), slider->minimum(), slider->maximum());
    if (!moved) return;
    if (horizontal)
        layer->Location.moveLeft(*moved);
    else
        layer->Location.moveTop(*moved);
    ImgView->LayerChanged();
}

void TfrmWaterMark::trcTextHorizChange() {
    PlaceFromSlider(true);
}

void TfrmWaterMark::trcTextVertChange() {
    PlaceFromSlider(false);
}

void TfrmWaterMark::trcTextTranChange() {
    edtTextTran->setText(QString::number(trcTextTran->value()));
    if (loading_) return;
    if (TViewLayer* layer = ImgView->Selected()) {
        layer->Opacity = trcTextTran->value();
        ImgView->LayerChanged();
    }
}

void TfrmWaterMark::trcRangeChange() {
    if (loading_) return;
    TItemLayer* layer = RowLayer(CurrentRow());
    if (!layer) return;
    layer->Item.StartSecond = trcRange->Lower();
    layer->Item.EndSecond = trcRange->Upper();
    ShowRange(layer->Item);
}

void TfrmWaterMark::btnStartUp1Click() {
    trcRange->SetLower(trcRange->Lower() + 1);
}
void TfrmWaterMark::btnStartUpStartDownClick() {
    trcRange->SetLower(trcRange->Lower() - 1);
}
void TfrmWaterMark::btnStartUpEndUpClick() {
    trcRange->SetUpper(trcRange->Upper() + 1);
}
void TfrmWaterMark::btnStartUpEndDownClick() {
    trcRange->SetUpper(trcRange->Upper() - 1);
}

// A change of a text control goes into the selected row's item, which is
// then drawn again.
void TfrmWaterMark::rb1Click() {
    suiColorBoxbackground->setEnabled(true);
    if (TItemLayer* layer = RowLayer(CurrentRow());
        layer && layer->Item.Kind != effects::kImageItem) {
        layer->Item.HasBackground = true;
        Rerender();
    }
}

void TfrmWaterMark::rb2Click() {
    suiColorBoxbackground->setEnabled(false);
    if (TItemLayer* layer = RowLayer(CurrentRow());
        layer && layer->Item.Kind != effects::kImageItem) {
        layer->Item.HasBackground = false;
        Rerender();
    }
}

void TfrmWaterMark::suiColorBoxbackgroundChange() {
    if (TItemLayer* layer = RowLayer(CurrentRow());
        layer && layer->Item.Kind != effects::kImageItem) {
        layer->Item.BackColor = BoxColor(suiColorBoxbackground);
        Rerender();
    }
}

void TfrmWaterMark::suiColorBoxcmbChange() {
    if (TItemLayer* layer = RowLayer(CurrentRow());
        layer && layer->Item.Kind != effects::kImageItem) {
        layer->Item.Font.Color = BoxColor(suiColorBoxcmb);
        Rerender();
    }
}

void TfrmWaterMark::suiFontCmbChange() {
    if (TItemLayer* layer = RowLayer(CurrentRow());
        layer && layer->Item.Kind != effects::kImageItem) {
        layer->Item.Font.Name = suiFontCmb->currentFont().family();
        Rerender();
    }
}

void TfrmWaterMark::suiFontSizeCmbChange() {
    bool ok = false;
    const int size = suiFontSizeCmb->currentText().toInt(&ok);
    if (!ok || size <= 0) return;
    if (TItemLayer* layer = RowLayer(CurrentRow());
        layer && layer->Item.Kind != effects::kImageItem) {
        layer->Item.Font.Size = size;
        Rerender();
        PlaceFromSlider(true);
    }
}

void TfrmWaterMark::FontStyleClick(quint8 bit, bool on) {
    if (TItemLayer* layer = RowLayer(CurrentRow());
        layer && layer->Item.Kind != effects::kImageItem) {
        layer->Item.Font.Style =
            quint8(on ? (layer->Item.Font.Style | bit) : (layer->Item.Font.Style & ~bit));
        Rerender();
    }
}

// ---------------------------------------------------------------- view mouse

void TfrmWaterMark::ImgViewMouseDown(TViewLayer* layer) {
    if (pgc->currentIndex() != 0) return;
    if (!layer) return;  // the view took the selection away
    const int row = ImgView->IndexOf(layer);
    if (row < 0) return;
    SelectListRow(row);
    LoadControlsFromRow(row);
}

void TfrmWaterMark::ImgViewMouseMove() {
    TViewLayer* layer = ImgView->Selected();
    if (pgc->currentIndex() != 0 || !layer) return;
    const TLoading loading(loading_);
    trcTextHoriz->setValue(effects::RoundToPixel(layer->Location.left()));
    trcTextVert->setValue(effects::RoundToPixel(layer->Location.top()));
    edtTextHoriz->setText(QString::number(trcTextHoriz->value()));
    edtTextVert->setText(QString::number(trcTextVert->value()));
}

// ---------------------------------------------------------------- delete, up, down

void TfrmWaterMark::btnDeleteClick() {
    edt1->hide();
    {
        std::lock_guard lock(busy_);
        const int row = CurrentRow();
        if (row >= 0) {
            ImgView->SetSelected(nullptr);
            ImgView->RemoveLayer(RowLayer(row));
            const TLoading loading(loading_);
            delete lsbox->takeItem(row);
            lsbox->setCurrentRow(effects::RowAfterDelete(row, lsbox->count()));
        }
    }
    lsbox->setFocus();
}

void TfrmWaterMark::btnUpClick() {
    TViewLayer* layer = ImgView->Selected();
    const int row = ImgView->IndexOf(layer);
    if (!layer || row <= 0) return;
    const TLoading loading(loading_);
    lsbox->insertItem(row - 1, lsbox->takeItem(row));
    lsbox->setCurrentRow(row - 1);
    ImgView->MoveLayer(layer, row - 1);
}

void TfrmWaterMark::btnDownClick() {
    TViewLayer* layer = ImgView->Selected();
    const int row = ImgView->IndexOf(layer);
    if (!layer || row < 0 || row >= lsbox->count() - 1) return;
    const TLoading loading(loading_);
    lsbox->insertItem(row + 1, lsbox->takeItem(row));
    lsbox->setCurrentRow(row + 1);
    ImgView->MoveLayer(layer, row + 1);
}

}  // namespace fw
