/*
 * Turns the first existing manual start page into a file URL and uses it for any Help menu address
 * whose compile-time URL macro is empty.
 */
#include "settings/HelpPages.h"

#include "platform/Platform.h"

#include <QFileInfo>
#include <QUrl>

#ifndef FW_HELP_URL
// An undefined macro becomes empty text, which makes the Default functions below fall back to the
// manual.
#define FW_HELP_URL ""
#endif
#ifndef FW_WEBSITE_URL
#define FW_WEBSITE_URL ""
#endif
#ifndef FW_SUPPORT_URL
#define FW_SUPPORT_URL ""
#endif

namespace fw {

QStringList ManualPageCandidates() {
    const QString exe = platform::ExecutableFolder();
    return {exe + QStringLiteral("manual/index.html"),
            exe + QStringLiteral("../share/framewright/manual/index.html")};
}

QString ManualPage() {
    for (const QString& candidate : ManualPageCandidates())
        if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).canonicalFilePath();
    return {};
}

QString ManualAddress(const QString& section) {
    const QString page = ManualPage();
    if (page.isEmpty()) return {};
    QUrl url = QUrl::fromLocalFile(page);
    if (!section.isEmpty()) url.setFragment(section);
    return url.toString();
}

QString DefaultHelpAddress() {
    const QString configured = QStringLiteral(FW_HELP_URL);
    // With no URL configured and no manual installed, these return empty text, which
    // SetHelpAddress and SetWebSiteAddress ignore.
    return configured.isEmpty() ? ManualAddress() : configured;
}

QString DefaultWebSiteAddress() {
    const QString configured = QStringLiteral(FW_WEBSITE_URL);
    return configured.isEmpty() ? ManualAddress() : configured;
}

QString DefaultSupportAddress() {
    const QString configured = QStringLiteral(FW_SUPPORT_URL);
    return configured.isEmpty() ? ManualAddress(QLatin1String(kManualReportingSection))
                                : configured;
}

}  // namespace fw
