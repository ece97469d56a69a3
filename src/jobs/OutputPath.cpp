/*
 * Builds output file names and finds, makes or repairs the output folder stored in the settings
 * file. The builders share UniqueOutputPath, which appends a tag to the source's stem and counts
 * up until the name is free on disk and not among names already handed out. They differ in where
 * the folder comes from and what happens when it cannot be made. The folder helpers read and write
 * the "settings" section through SettingsIni, and some tell the user through IPrompts before
 * falling back to the platform's default folder.
 */
#include "jobs/OutputPath.h"

#include "platform/FileNames.h"
#include "platform/Platform.h"
#include "platform/Prompts.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace fw {

namespace {

const QString kSettings = QStringLiteral("settings");
const QString kOutPutDir = QStringLiteral("OutPutDir");

// Only an absolute folder can be used on this system; a stored Windows path
// such as "E:\out" would otherwise become a folder of that name in the
// current directory.
bool MakeFolder(const QString& folder) {
    if (!folder.startsWith(QLatin1Char('/'))) return false;
    return platform::MakeFolders(folder);
}

// Whether MakeFolder would succeed, making nothing: the folder exists, or
// its nearest existing parent is a folder this process may write in.
bool CouldMakeFolder(const QString& folder) {
    // Only absolute paths are accepted, so the parent walk below ends at the root at the latest.
    if (!folder.startsWith(QLatin1Char('/'))) return false;
    QString path = QDir::cleanPath(folder);
    while (!QFileInfo::exists(path)) path = QFileInfo(path).path();
    const QFileInfo existing(path);
    // A folder that already exists counts without a write check; otherwise its nearest existing
    // ancestor must be a writable folder, e.g. /a/b/c with only /a present needs /a writable.
    return existing.isDir() && (path == QDir::cleanPath(folder) || existing.isWritable());
}

QString BaseName(const QString& sourcePath) {
    QString name = QFileInfo(sourcePath).fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // A dot at position 0 is kept, so ".profile" stays whole; "clip.tar.gz" becomes "clip.tar".
    if (dot > 0) name.truncate(dot);
    return name;
}

}  // namespace

bool IsPlainFileExt(const QString& ext) {
    // Empty, or with a dot at either end, the name would end in "." or hold
    // "..": clip_(new). or clip_(new)..mp4.
    if (ext.isEmpty() || ext.startsWith(QLatin1Char('.')) || ext.endsWith(QLatin1Char('.')))
        return false;
    if (ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('\\')) ||
        ext.contains(QLatin1String("..")))
        return false;
    // Control characters below 0x20 and DEL are refused, which covers line breaks.
    for (const QChar c : ext)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

bool IsDirectlyInside(const QString& folder, const QString& path) {
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    if (!path.startsWith(prefix)) return false;
    const QString name = path.mid(prefix.size());
    // The test is on the text as written, not a cleaned path: folder "/out" takes "/out/x.mp4" but
    // not "/out/sub/x.mp4" or "/out/.".
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

QString StoredOutputFolder() {
    return SettingsIni().ReadString(kSettings, kOutPutDir, platform::DefaultFolderText());
}

QString PrepareStoredFolder(const QString& key, IPrompts& prompts) {
    const QString stored = SettingsIni().ReadString(kSettings, key, platform::DefaultFolderText());
    const QString folder = platform::ResolveFolder(stored);
    if (MakeFolder(folder)) return folder;
    const QString fallback = platform::DefaultFolderPath();
    prompts.MessageBox(QStringLiteral("Warning"),
                       QStringLiteral("Cannot create output directory:") + stored +
                           QStringLiteral(".It will create default directory ") + fallback +
                           QStringLiteral("!"),
                       MsgIcon::Warning, MsgButtons::Ok);
    // Storing the fallback under the key makes it the folder that later calls start from.
    QDir().mkpath(fallback);
    SettingsIni().WriteString(kSettings, key, fallback);
    return fallback;
}

QString RunOutputFolder(bool create, QString* notice) {
    const QString stored = StoredOutputFolder();
    const QString folder = platform::ResolveFolder(stored);
    // With create false nothing is made and only CouldMakeFolder's test is applied.
    if (create ? MakeFolder(folder) : CouldMakeFolder(folder)) return folder;
    const QString fallback = platform::DefaultFolderPath();
    *notice = QStringLiteral(
                  "The output folder %1 cannot be created; the files go to %2 for this run "
                  "only (the stored folder is unchanged)")
                  .arg(stored, fallback);
    return fallback;
}

QString BuildOutputPath(const QString& sourcePath, const QString& suffix, IPrompts& prompts,
                        const QStringList& taken, QString* error) {
    return UniqueOutputPath(PrepareStoredFolder(kOutPutDir, prompts), sourcePath, suffix, taken,
                            error);
}

QString UniqueOutputPath(QString folder, const QString& sourcePath, const QString& suffix,
                         const QStringList& taken, QString* error) {
    // A trailing separator is added so folder and name join without doubling it, and
    // IsDirectlyInside sees the same prefix.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString stem = BaseName(sourcePath);
    const int maxBytes = platform::MaxNameBytes(folder);
    // A long source name is shortened, never the tag or the extension, so
    // that the whole name fits the file system.
    auto candidate = [&](const QString& tag) {
        QString fitted = stem;
        // FitNameStem may shorten the stem so that stem, tag and suffix fit maxBytes; an empty
        // result means even the tag and suffix do not fit.
        if (!platform::FitNameStem(&fitted, tag + suffix, maxBytes)) return QString();
        return folder + fitted + tag + suffix;
    };
    auto isTaken = [&taken](const QString& path) {
        // Entries of taken are compared with the cleaned candidate, so they must be held as
        // cleaned paths to match.
        return platform::NameTaken(path) || taken.contains(QDir::cleanPath(path));
    };
    QString name = candidate(QStringLiteral("_(new)"));
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("The output file name ending \"%1\" is too long").arg(suffix);
        return {};
    }
    // The tag cannot move a name out of the folder, so the first candidate
    // tells for all of them.
    if (!IsDirectlyInside(folder, name)) {
        if (error) *error = QStringLiteral("The output file name would leave the folder ") + folder;
        return {};
    }
    // Counting always restarts at 1, so the lowest free number is used: with clip_(new).swf and
    // clip_(new_2).swf present, clip.flv gets clip_(new_1).swf.
    for (qint64 n = 1; isTaken(name); ++n) {
        name = candidate(QStringLiteral("_(new_") + QString::number(n) + QLatin1Char(')'));
        if (name.isEmpty()) {
            if (error) *error = QStringLiteral("No free output name in ") + folder;
            return {};
        }
    }
    return name;
}

QString BuildOutputPathIn(const QString& folder, const QString& sourcePath, const QString& suffix,
                          QString* error, const QStringList& taken) {
    // A relative folder fails here as well; error is dereferenced without a check, so it must not
    // be null.
    if (!MakeFolder(folder)) {
        *error = QStringLiteral("Cannot create output directory:") + folder;
        return {};
    }
    return UniqueOutputPath(folder, sourcePath, suffix, taken, error);
}

BrowseOutcome ApplyBrowsedFolder(const QString& chosen, const QString& shown, IPrompts& prompts,
                                 QString* newShown, const QString& key) {
    if (chosen.isEmpty() || chosen == shown) return BrowseOutcome::Unchanged;
    // Texts shorter than four characters, such as "/" or "/tm", are refused before any write test.
    if (chosen.size() < 4) {
        prompts.MessageBox(
            QStringLiteral("Warning"),
            QStringLiteral("The path ") + chosen + QStringLiteral(" is not a valid directory."),
            MsgIcon::Warning, MsgButtons::Ok);
        return BrowseOutcome::Invalid;
    }
    if (TGlobalObject::IsFolderWritable(chosen)) {
        SettingsIni().WriteString(kSettings, key, chosen);
        if (newShown) *newShown = chosen;
        return BrowseOutcome::Accepted;
    }
    prompts.MessageBox(QStringLiteral("Warning"),
                       QStringLiteral("You login as ") + TGlobalObject::GetLoginName().trimmed() +
                           QStringLiteral(" .You don't have permission to write to directory:") +
                           chosen,
                       MsgIcon::Warning, MsgButtons::Ok);
    const QString fallback = platform::DefaultFolderPath();
    // The default folder is stored, not created, when the chosen one is not writable.
    SettingsIni().WriteString(kSettings, key, fallback);
    if (newShown) *newShown = fallback;
    return BrowseOutcome::Replaced;
}

bool OpenOutputFolder(const QString& shownText) {
    return OpenOutputFolder(shownText, [](const QString& f) { return platform::OpenInDesktop(f); });
}

bool OpenOutputFolder(const QString& shownText, const std::function<bool(const QString&)>& opener) {
    // shownText only gates the action by its length; the folder opened is the one stored in the
    // settings, not the box's text.
    if (shownText.size() <= 2) return false;
    return opener(platform::ResolveFolder(StoredOutputFolder()));
}

QString RepairFolderKey(const QString& key) {
    IniFile settings = SettingsIni();
    const QString stored = settings.ReadString(kSettings, key, platform::DefaultFolderText());
    // A writable stored folder is returned resolved and nothing is written; otherwise the default
    // replaces it in the settings.
    if (TGlobalObject::IsFolderWritable(stored)) return platform::ResolveFolder(stored);
    const QString fallback = platform::DefaultFolderPath();
    settings.WriteString(kSettings, key, fallback);
    return fallback;
}

}  // namespace fw
