// The settings dialog ("Settings"): its own format drop-down and the output
// parameter panel of the chosen profile. OK stores the panel's choices for the
// dialog's profile, makes that profile the current one and saves the list's
// collapsed states; Cancel drops everything. OK first checks every typed value
// once more with the check of its box kind (ParameterChecks.h) and stays open,
// storing nothing, on one that fails. The rules are TParameterPanel's;
// this window only shows the panel in its combo boxes and reports the user's
// picks, typing and leaving of a box back to it.
//
// Created by the main window on first use and kept; every showing rebuilds the
// list and the boxes from the settings and format files. Modal, user-interface
// thread only.
#pragma once

#include "profiles/ParameterPanel.h"

#include <QDialog>
#include <QList>

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace fw {

class IPrompts;
class TFormatDropDown;

class TfrmSettings : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmSettings(IPrompts& prompts, QWidget* parent = nullptr);
    ~TfrmSettings() override;

    const TParameterPanel& Panel() const { return panel_; }
    // The dialog's current profile: its display name and its code as text.
    QString ProfileName() const;
    QString ProfileCode() const;
    QComboBox* BoxWidget(TParamBox box) const;

    // Event handlers, named after their controls.
    void FormShow();
    void edt1Change();
    void btnOkClick();
    void btnDefaultClick();
    void btnCancelClick();
    // Cancel, the close button and Escape.
    void reject() override;
    void cmbVideoSizeExit();
    void cmbVideoBitRateExit();
    void cmbSamplerateExit();
    void cmbAudioBitRateExit();
    // True when the key may reach the box.
    bool cmbVideoSizeKeyPress(QChar key);
    bool cmbVideoBitRateKeyPress(QChar key);
    bool cmbSamplerateKeyPress(QChar key);
    bool cmbAudioBitRateKeyPress(QChar key);

    // Controls, named as the program names them.
    TFormatDropDown* formatDropDown = nullptr;  // edt1, imgbtn1, lst1
    QGroupBox* grpbxVideo = nullptr;
    QGroupBox* grpbxAudio = nullptr;
    QComboBox* cmbVideoSize = nullptr;
    QComboBox* cmbVideoBitRate = nullptr;
    QComboBox* cmbVideoEncoder = nullptr;
    QComboBox* cmbFrameRate = nullptr;
    QComboBox* cmbZoom = nullptr;
    QComboBox* cmbSamplerate = nullptr;
    QComboBox* cmbAudioBitRate = nullptr;
    QComboBox* cmbAudioEncoder = nullptr;
    QComboBox* cmbChannel = nullptr;
    QComboBox* cmbVolume = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    static constexpr int kWidth = 475;
    static constexpr int kHeight = 370;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void FitLabels();
    QComboBox* MakeBox(QGroupBox* group, const TProfileField& field);
    std::optional<TParamBox> BoxOf(const QObject* widget) const;
    int CurrentCode() const;
    void RefillForCurrentProfile(TParameterPanel::RestoreMode mode);
    void ShowPanel();
    void ShowBox(TParamBox box);
    void BoxExit(TParamBox box);
    bool BoxKeyPress(TParamBox box, QChar key);
    // Tells the user what a check found and applies its fallback to the box.
    void ReportCheck(TParamBox box, const TValueCheck& check);
    void RunPendingExits();
    bool ChoicesConvertible();

    IPrompts& prompts_;
    TParameterPanel panel_;
    QList<QComboBox*> boxes_;  // indexed by TParamBox
    QList<QLabel*> labels_;
    QList<TParamBox> pendingExits_;  // boxes left, checked once the focus has moved on
    bool building_ = false;          // the showing rebuilds the list, then fills the boxes itself
    bool closing_ = false;
};

}  // namespace fw
