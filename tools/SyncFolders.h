#pragma once
// The synchronisation dialog's checks before a run: the source folder must
// exist; a missing target folder may be created when its drive exists.
// Folders are typed in catalog form ("d:\musik", "\\server\share\musik") or
// natively ("/home/anna/Musik"); the drive of a catalog form is what stands
// before its first "\", that of a native path its first folder ("/home").

#include "platform/Paths.h"

#include <QString>

#include <filesystem>
#include <string>

namespace kt {

enum class TSyncVerdict {
  Run,        // both folders exist
  NoSource,   // "Das angegebene Quellverzeichnis existiert nicht!"
  NoTarget,   // "Das angegebene Zielverzeichnis existiert nicht!"
  AskCreate,  // the target is missing but its drive is there: ask, then create it
};

struct TSyncFolders {
  TSyncVerdict Verdict = TSyncVerdict::NoSource;
  std::string SourceCatalog, TargetCatalog;
  std::filesystem::path SourceNative, TargetNative;
};

// A field's text without one trailing "\" (what the field shows after OK).
QString FieldWithoutTrailingBackslash(const QString& field);

// source and target: the fields' texts.
TSyncFolders CheckSyncFolders(const QString& source, const QString& target, const TPathMapper& paths);

}  // namespace kt
