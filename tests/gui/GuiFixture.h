// A main window over a private configuration and home folder, with the
// prompts double answering every box and a power-off that only counts.
#pragma once

#include "app/WinMain.h"
#include "common/AppTestEnv.h"
#include "common/EventWait.h"
#include "common/TestSupport.h"
#include "platform/PowerOff.h"
#include "platform/Prompts.h"
#include "settings/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fw::test {

// A power-off that only counts its calls and reports success.
class CountingPowerOff : public IPowerOff {
  public:
    bool PowerOff() override {
        ++calls;
        return true;
    }
    int calls = 0;
};

class GuiTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Members are initialised in declaration order, so dir exists before these folders are made,
    // and the folders exist before the environment points at them.
    bool made = QDir().mkpath(dir.File("home")) && QDir().mkpath(dir.File("config")) &&
                QDir().mkpath(dir.File("out"));
    // Each EnvScope redirects a variable for the fixture's lifetime.
    EnvScope config{"XDG_CONFIG_HOME", dir.File("config")};
    EnvScope home{"HOME", dir.File("home")};
    EnvScope state{"XDG_STATE_HOME", dir.File("state")};  // where the window keeps its list
    ScriptedPrompts prompts;
    CountingPowerOff power;
    QStringList opened;  // folders and addresses handed to the desktop
    // Empty until StartWindow runs.
    std::unique_ptr<TfrmMain> frm;

    QString SettingsPath() const { return dir.File("config") + "/orvextarnwellconverter.ini"; }
    IniFile Settings() const { return IniFile(SettingsPath()); }
    // Opens the file afresh for every write, under the "settings" section.
    void Set(const QString& key, const QString& value) {
        IniFile ini = Settings();
        ini.WriteString("settings", key, value);
    }
    QString Get(const QString& key, const QString& section = "settings") const {
        // The "<absent>" default lets a test tell a missing key from an empty value.
        return Settings().ReadString(section, key, "<absent>");
    }

    void StartWindow() {
        // The window is built over the fixture's scripted prompts and counting power-off. Desktop
        // opens are recorded rather than performed.
        frm = std::make_unique<TfrmMain>(prompts, power);
        frm->OpenDesktop = [this](const QString& target) {
            opened << target;
            return true;
        };
        frm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    }

    void TearDown() override {
        // Destroys the window in TearDown, while the temporary folders and redirected environment
        // still exist.
        if (frm) frm.reset();
    }

    template <typename T>
    T* Find(const char* name) const {
        return frm->findChild<T*>(name);
    }
    QAction* Action(const char* name) const { return frm->findChild<QAction*>(name); }

    // Rows appended without probing, for tests about the list itself.
    void AppendRows(const QStringList& captions) {
        for (const QString& c : captions) {
            TTaskRow row;
            row.Caption = c;
            row.Length = "2";
            row.TrimmedLength = "2";
            row.Destination = QFileInfo(c).completeBaseName() + "_(new)_ipod.mp4";
            row.Record.SourceFile = c;
            // Rows go straight into the task list, with a fixed length of "2" and a destination
            // built from the caption's base name.
            frm->Tasks().AppendRow(row);
        }
        frm->Tasks().Select(0);
        frm->RefreshList();
    }
};

}  // namespace fw::test
