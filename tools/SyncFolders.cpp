#include "tools/SyncFolders.h"

#include "player/DefaultAction.h"

#include <system_error>

namespace kt {

QString FieldWithoutTrailingBackslash(const QString& field) {
  return field.endsWith(QLatin1Char('\\')) ? field.chopped(1) : field;
}

namespace {

bool IsFolder(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}

// Whether a missing target folder's drive exists.
bool DriveExists(const QString& typed, const std::string& catalog, const TPathMapper& paths) {
  if (typed.startsWith(QLatin1Char('/'))) {
    const qsizetype end = typed.indexOf(QLatin1Char('/'), 1);
    if (end < 0) return false;  // the first folder is the target itself
    return IsFolder(std::filesystem::path(typed.left(end).toStdString()));
  }
  return CheckTargetFolder(catalog, [&](std::string_view p) { return IsFolder(paths.ToNative(p)); }).Verdict ==
         TTargetVerdict::AskCreate;
}

}  // namespace

TSyncFolders CheckSyncFolders(const QString& source, const QString& target, const TPathMapper& paths) {
  TSyncFolders r;
  const QString typedSource = FieldWithoutTrailingBackslash(source);
  const QString typedTarget = FieldWithoutTrailingBackslash(target);
  r.SourceCatalog = typedSource.isEmpty() ? std::string() : paths.FolderToCatalogForm(typedSource);
  r.TargetCatalog = typedTarget.isEmpty() ? std::string() : paths.FolderToCatalogForm(typedTarget);
  // A text that names no drive (nor "/" first) is no folder: it is not
  // looked for relative to wherever the program was started.
  if (IsCatalogPath(r.SourceCatalog)) r.SourceNative = paths.ToNative(r.SourceCatalog);
  if (IsCatalogPath(r.TargetCatalog)) r.TargetNative = paths.ToNative(r.TargetCatalog);
  if (!IsFolder(r.SourceNative)) r.Verdict = TSyncVerdict::NoSource;
  else if (IsFolder(r.TargetNative)) r.Verdict = TSyncVerdict::Run;
  else if (!r.TargetCatalog.empty() && DriveExists(typedTarget, r.TargetCatalog, paths)) r.Verdict = TSyncVerdict::AskCreate;
  else r.Verdict = TSyncVerdict::NoTarget;
  return r;
}

}  // namespace kt
