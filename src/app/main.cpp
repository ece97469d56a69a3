// The windowed program's entry point: the command line (read before anything
// needs a display), the splash window, the application title, the main window
// (with any files named on the command line added as "&Add" adds them) and
// the message loop.
#include "app/ProgramOptions.h"
#include "app/WinCover.h"
#include "app/WinMain.h"
#include "app/WinPrompts.h"
#include "platform/FileNames.h"
#include "platform/PowerOff.h"
#include "settings/CommandLineStyle.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinResources.h"

#include <CLI/CLI.hpp>
#include <QIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    fw::PrefixErrorLines("framewright");
    fw::TProgramOptions options;
    const auto commandLine = fw::MakeProgramCommandLine(&options);
    if (const auto exitCode = fw::ParseCommandLine(*commandLine, {argv + 1, argv + argc}))
        return *exitCode;
    if (const QString missing = fw::MissingDisplayText(); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return fw::kExitFailure;
    }

    // The command line is ours alone: Qt gets none of it, so that no file
    // name is ever taken for one of Qt's own options.
    int qtArgc = 1;
    fw::TApplication app(qtArgc, argv);
    fw::InitWindowResources();
    QApplication::setWindowIcon(QIcon(":/icons/framewright.png"));
    QApplication::setApplicationName("framewright");
    QApplication::setApplicationVersion(fw::ProgramVersion());
    QApplication::setDesktopFileName("framewright");

    fw::TfrmCover cover(fw::TfrmCover::DefaultCoverFile());
    cover.show();
    cover.repaint();
    QApplication::processEvents();

    fw::TApplication::SetTitle("Orvex Framewright");
    fw::TQtPrompts prompts;
    fw::SystemPowerOff powerOff;
    fw::TfrmMain frmMain(prompts, powerOff);
    cover.SetMainWindow(&frmMain);
    frmMain.show();

    // Files named on the command line (a desktop entry passes them this way).
    const QStringList files = fw::RowFiles(options.files);
    if (!files.isEmpty())
        QTimer::singleShot(0, &frmMain,
                           [&frmMain, files] { fw::RunGuarded([&] { frmMain.AddFiles(files); }); });

    return app.exec();
}
