// The program's own manual (HTML pages installed with it) and the three
// addresses of the Help menu. A distribution may point the addresses at real
// web pages with the CMake cache variables FW_HELP_URL, FW_WEBSITE_URL and
// FW_SUPPORT_URL; left empty, they open the local manual, so no build ever
// opens an address that does not exist.
#pragma once

#include <QString>
#include <QStringList>

namespace fw {

// Where the manual's start page may be: beside the executables of a build
// tree, then in the installation's share folder.
QStringList ManualPageCandidates();
// The first candidate that exists; empty when the manual is not installed.
QString ManualPage();

// A file address of the manual's start page, with "#section" when given;
// empty when the manual is not installed.
QString ManualAddress(const QString& section = {});

// The Help menu's three addresses: the configured ones, else the manual's
// start page (help, web site) and its section on reporting a problem.
QString DefaultHelpAddress();
QString DefaultWebSiteAddress();
QString DefaultSupportAddress();

// Manual sections other windows link to.
inline constexpr const char* kManualReportingSection = "reporting-a-problem";
inline constexpr const char* kManualWatermarkSection = "effects-and-watermarks";

}  // namespace fw
