// The preferences dialog ("Preference"): the snapshot folder, which snapshot
// sizes and formats are written, the JPEG quality, the work priority of
// conversions and how many convert at once ("Simultaneous conversions"). "&Ok" writes them all;
// "&Cancel" writes nothing (a folder already repaired at showing or chosen with "&Brows" stays
// written).
//
// Created by the main window on first use and kept; modal, user-interface
// thread only.
#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace fw {

class IPrompts;

class TfrmPreference : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmPreference(IPrompts& prompts, QWidget* parent = nullptr);

    // Opens a folder in the file browser; the main window hands in its opener.
    std::function<bool(const QString&)> OpenDesktop;

    // The folder text "&Ok" stores for the folder box's text: the default
    // folder keeps its stored form, an empty box stores the default folder.
    static QString SnapFolderToStore(const QString& shown);

    // Event handlers, named after their controls.
    void FormShow();
    void ckFullSizeClick();
    void ckSmallSizeClick();
    void ckBmpClick();
    void ckJpgClick();
    void trcCmpChange();
    void spedCmpChange();
    void btnOpenClick();
    void btnBrowsClick();
    void btnDefaultClick();
    void btnOkClick();
    void btnCancelClick();

    // Controls, named as the program names them.
    QGroupBox* grpSnapshot = nullptr;
    QLineEdit* edtSnapDirectory = nullptr;
    QPushButton* btnBrows = nullptr;
    QPushButton* btnOpen = nullptr;
    QCheckBox* ckSmallSize = nullptr;
    QCheckBox* ckFullSize = nullptr;
    QCheckBox* ckBmp = nullptr;
    QCheckBox* ckJpg = nullptr;
    QSpinBox* spedCmp = nullptr;
    QSlider* trcCmp = nullptr;
    QGroupBox* rdGrpPriority = nullptr;
    QButtonGroup* rdGrpPriorityItems = nullptr;  // ids 0..3: Idle, Normal, Lower, Lowest
    QComboBox* cmbSimultaneous = nullptr;        // index 0 Automatic, then 1..8 at a time
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 424;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void EnableQuality(bool on);
    void SetQuality(int quality);
    void SetPriority(int index);
    void SetSimultaneous(int setting);

    IPrompts& prompts_;
};

}  // namespace fw
