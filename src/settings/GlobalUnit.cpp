/*
 * Holds the single TGlobalObject behind a function-local static pointer that GlobalObjectScope
 * alone fills and empties, while GlobalObject() and GlobalObjectExists() only read it. The scope
 * seeds the file names from the application-data folder and the addresses from the help pages.
 * Each setter's guard means an empty or too-short start-up value leaves its field as it was.
 */
#include "settings/GlobalUnit.h"

#include "settings/HelpPages.h"

#include "platform/Platform.h"

#include <QStandardPaths>
#include <QtGlobal>

#include <memory>

namespace fw {

namespace {

// The one process-wide object; only GlobalObjectScope creates and destroys it.
std::unique_ptr<TGlobalObject>& Instance() {
    static std::unique_ptr<TGlobalObject> instance;
    return instance;
}

QString WithSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

}  // namespace

void TGlobalObject::SetHelpAddress(const QString& text) {
    if (!text.isEmpty()) helpAddress_ = text;
}
void TGlobalObject::SetProductName(const QString& text) {
    if (!text.isEmpty()) productName_ = text;
}
void TGlobalObject::SetVersionText(const QString& text) {
    if (!text.isEmpty()) versionText_ = text;
}
void TGlobalObject::SetWebSiteAddress(const QString& text) {
    if (!text.isEmpty()) webSiteAddress_ = text;
}
void TGlobalObject::SetSettingsFileName(const QString& text) {
    // An empty application-data folder still yields the bare file name, which is long enough to
    // pass this check.
    if (text.size() > 3) settingsFileName_ = text;
}
void TGlobalObject::SetFormatFileName(const QString& text) {
    if (text.size() > 3) formatFileName_ = text;
}

QString TGlobalObject::RightText(const QString& text, int n) {
    if (n <= 0) return {};
    return text.right(n);
}

QString TGlobalObject::BuildVersionText() {
    const platform::FileVersion v = platform::ExecutableVersion();
    return QStringLiteral(" %1.%2%3%4 ").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
}

bool TGlobalObject::IsFolderWritable(const QString& folder) {
    return platform::ProbeFolderWritable(platform::ResolveFolder(folder));
}

QString TGlobalObject::GetLoginName() {
    constexpr int kBufferLength = 254;
    return platform::LoginName().left(kBufferLength);
}

QString TGlobalObject::GetSpecialFolder(int csidl) {
    QString folder;
    switch (csidl) {
        // Returned as the platform gives it, without the zero-character cut or the trailing slash
        // that the other folders get.
        case kCsidlAppData:
            return platform::AppDataFolder();
        case kCsidlProfile:
            folder = platform::UserProfileFolder();
            break;
        case kCsidlDesktop:
            folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            break;
        case kCsidlPersonal:
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            break;
        case kCsidlMyVideo:
            folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
            break;
        case kCsidlMyPictures:
            folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            break;
        default:
            return {};
    }
    // A folder text with an embedded zero character ends there; an empty result stays empty
    // through WithSlash.
    const int zero = folder.indexOf(QChar(0));
    if (zero >= 0) folder.truncate(zero);
    return WithSlash(folder);
}

bool GlobalObjectExists() {
    return Instance() != nullptr;
}

TGlobalObject& GlobalObject() {
    auto& instance = Instance();
    // qFatal ends the process, so no caller gets a reference to a missing object; check
    // GlobalObjectExists first when it may be absent.
    if (!instance) qFatal("The global object is used before it was created.");
    return *instance;
}

GlobalObjectScope::GlobalObjectScope() {
    auto& instance = Instance();
    // A nested scope leaves owner_ false, so its destructor does not destroy the object that an
    // outer scope owns.
    if (instance) return;
    instance = std::make_unique<TGlobalObject>();
    owner_ = true;
    TGlobalObject& g = *instance;
    // The file names are the folder text with the name appended directly; no separator is added
    // here.
    const QString appData = TGlobalObject::GetSpecialFolder(TGlobalObject::kCsidlAppData);
    g.SetSettingsFileName(appData + QLatin1String(kSettingsFileName));
    g.SetFormatFileName(appData + QLatin1String(kFormatFileName));
    g.SetProductName(QStringLiteral("Orvex Tarnwell"));
    g.SetVersionText(QStringLiteral(" ver 1.20 "));
    g.SetWebSiteAddress(DefaultWebSiteAddress());
    g.SetHelpAddress(DefaultHelpAddress());
}

GlobalObjectScope::~GlobalObjectScope() {
    if (owner_) Instance().reset();
}

// Each call reads the file name held at that moment, so a later SetFormatFileName, such as the one
// EnsureFormatFileInstalled makes, applies to the next call.
IniFile SettingsIni() {
    return IniFile(GlobalObject().SettingsFileName());
}
IniFile FormatIni() {
    return IniFile(GlobalObject().FormatFileName());
}

}  // namespace fw
