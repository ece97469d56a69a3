// What the command-line tests share: the built program and a look into an
// output folder.
#pragma once

#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace fw::test {

inline QString Cli() {
    return BuiltProgram("framewright-cli");
}

// Every name in the folder, hidden ones included: what a run left behind.
inline QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

}  // namespace fw::test

// Skips the test when the program is not built (a partial build).
#define REQUIRE_CLI() \
    if (!QFileInfo(fw::test::Cli()).isExecutable()) GTEST_SKIP() << "framewright-cli is not built"
