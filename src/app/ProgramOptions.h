// The windowed program's command line: framewright [OPTIONS] [FILE...]. It is
// read before the application object is made, so that --help, --version and
// usage errors need no display.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace fw {

struct TProgramOptions {
    std::vector<std::string> files;  // as given on the command line
};

// The parser of the program's options; parsing fills *options, which must
// outlive the parser.
std::unique_ptr<CLI::App> MakeProgramCommandLine(TProgramOptions* options);

// The files to add to the task list, made absolute and clean so that the
// list shows where they really are.
QStringList RowFiles(const std::vector<std::string>& files);

// Empty when a window system can be reached as far as the environment tells
// (QT_QPA_PLATFORM names a platform, or DISPLAY or WAYLAND_DISPLAY is set);
// otherwise the reason the program cannot show its window.
QString MissingDisplayText();

}  // namespace fw
