// Output file naming and the output folder ("OutPutDir" of section "settings").
// An output name never names an existing file: clip.flv becomes
// clip_(new).swf, then clip_(new_1).swf, clip_(new_2).swf, ... reusing gaps.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace fw {

class IPrompts;

// Whether a format file's "FileExt" can end a file name: a plain, non-empty
// name with no dot at either end, no folder separator, no "..", no line
// break or other control character.
bool IsPlainFileExt(const QString& ext);

// Whether `path` is `folder` as written, a separator and one plain name (not
// "." or ".."): no component may lead elsewhere, not even "sub/../name".
bool IsDirectlyInside(const QString& folder, const QString& path);

// The output folder text stored in "OutPutDir" (the stored default when absent).
QString StoredOutputFolder();

// Output folder + the source's file name without its last extension + the
// uniqueness tag + suffix. A folder that does not exist is created; when it
// cannot be (or is not an absolute path), the user is told and the default
// folder ($HOME/framewright) is created, stored and used instead. Nothing is
// created or reserved for the file itself: a name that anything has (a file,
// a folder, a link: platform::NameTaken) and the names in `taken` (those
// handed out earlier in the same batch) are skipped. A source name too long
// for the file system once the tag is added is shortened, keeping the tag and
// the suffix. Every builder below returns an empty text (and *error, when
// given, says why) when the name would not stay inside its folder (a suffix
// with a separator in it) or the suffix alone is too long: nothing is ever
// written elsewhere.
QString BuildOutputPath(const QString& sourcePath, const QString& suffix, IPrompts& prompts,
                        const QStringList& taken = {}, QString* error = nullptr);

// The folder stored under `key` ("OutPutDir", "SnapOutPutDir"), created when
// missing. When it cannot be (or is not an absolute path), the user is told
// and the default folder ($HOME/framewright) is created, stored under the key
// and returned instead.
QString PrepareStoredFolder(const QString& key, IPrompts& prompts);

// The output folder of a command-line run that names none: "OutPutDir" when
// it is a folder that exists or can be made (with `create`, it is made now;
// without, as for a run that only shows what it would do, nothing is made
// and the folder counts when its nearest existing parent is writable).
// Otherwise the default folder ($HOME/framewright) for this run only, and
// *notice says so. Unlike PrepareStoredFolder nothing is stored: the
// settings file stays as the user left it.
QString RunOutputFolder(bool create, QString* notice);

// The same name in a folder the caller chose (the command line's
// --output-dir): the folder is created when missing; when it cannot be, the
// result is empty and *error says why. Nothing falls back or is stored.
QString BuildOutputPathIn(const QString& folder, const QString& sourcePath, const QString& suffix,
                          QString* error, const QStringList& taken = {});

// The first free name in an existing folder (the naming rule alone).
QString UniqueOutputPath(QString folder, const QString& sourcePath, const QString& suffix,
                         const QStringList& taken = {}, QString* error = nullptr);

// The folder-browse action without its dialog: what to do with the folder the
// chooser returned, given the text of the folder box. `key` is the settings
// key the folder is stored under ("OutPutDir", or "SnapOutPutDir" for the
// preferences' snapshot folder).
enum class BrowseOutcome {
    Unchanged,  // nothing chosen, or the folder already shown: nothing written
    Invalid,    // fewer than 4 characters: the user is told, nothing changes
    Accepted,   // writable: stored and shown
    Replaced,   // not writable: the user is told, the default folder is stored and shown
};
BrowseOutcome ApplyBrowsedFolder(const QString& chosen, const QString& shown, IPrompts& prompts,
                                 QString* newShown,
                                 const QString& key = QStringLiteral("OutPutDir"));

// The "Open" action: when the output-folder box holds more than 2 characters,
// the stored output folder is handed to the desktop. The opener is replaceable
// for tests; false when nothing was opened.
bool OpenOutputFolder(const QString& shownText);
bool OpenOutputFolder(const QString& shownText, const std::function<bool(const QString&)>& opener);

// First-show repair of "OutPutDir" or "SnapOutPutDir": a folder that is not
// writable (a missing one counts as not writable) is replaced by the default
// folder, which is written back (not created). Returns the folder in effect.
QString RepairFolderKey(const QString& key);

}  // namespace fw
