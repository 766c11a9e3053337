#include "tools/SyncFolders.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace kt {
namespace {

// The folders the dialog accepts, typed in catalog form or natively, and
// when a missing target may be created.
TEST(SyncFolders, ChecksSourceThenTargetAndItsDrive) {
  test::TempDir dir;
  const fs::path prog = dir / "prog", music = dir / "musik", share = dir / "share";
  fs::create_directories(music / "Pop");
  fs::create_directories(share / "Alt");
  fs::create_directories(prog / "dosdevices" / "unc" / "srv");
  fs::create_symlink(music, prog / "dosdevices" / "d:");
  fs::create_symlink(share, prog / "dosdevices" / "unc" / "srv" / "share");
  TPathMapper paths(prog);
  const fs::path cwd = fs::current_path();
  fs::create_directories(dir / "neu");
  fs::current_path(dir.path());  // holds "musik" and "neu"
  const QString native = QString::fromStdString(music.string());

  struct Case {
    QString source, target;
    TSyncVerdict verdict;
  } cases[] = {
      {"d:\\pop", "d:\\", TSyncVerdict::Run},          // letter case as Windows ignores it
      {"D:\\Pop\\", "d:\\pop", TSyncVerdict::Run},     // one trailing "\" makes no difference
      {native, native + "/Pop", TSyncVerdict::Run},    // typed natively
      {"\\\\srv\\share\\alt", "d:\\pop", TSyncVerdict::Run},
      {"d:\\fehlt", "d:\\pop", TSyncVerdict::NoSource},
      {"", "d:\\pop", TSyncVerdict::NoSource},
      {"x:\\pop", "d:\\pop", TSyncVerdict::NoSource},   // no such drive
      {"d:\\pop", "d:\\neu", TSyncVerdict::AskCreate},  // the drive is there
      {"d:\\pop", "d:\\neu\\tiefer", TSyncVerdict::AskCreate},
      {"d:\\pop", "x:\\neu", TSyncVerdict::NoTarget},   // the drive is not
      {"d:\\pop", "neu", TSyncVerdict::NoTarget},       // no "\" at all
      {"musik", "d:\\pop", TSyncVerdict::NoSource},      // not looked for where the program runs
      {"d:\\pop", "", TSyncVerdict::NoTarget},
      {"d:\\pop", "\\\\srv\\share\\neu", TSyncVerdict::NoTarget},  // nothing stands before the first "\"
      {"d:\\pop", native + "/neu", TSyncVerdict::AskCreate},  // native: its first folder is the drive
      {"d:\\pop", "/gibt-es-nicht/neu", TSyncVerdict::NoTarget},
      {"d:\\pop", "/neu", TSyncVerdict::NoTarget},
  };
  for (const Case& c : cases) {
    const TSyncFolders f = CheckSyncFolders(c.source, c.target, paths);
    EXPECT_EQ(f.Verdict, c.verdict) << c.source.toStdString() << " -> " << c.target.toStdString();
  }

  // Both forms of the folders the run works with.
  const TSyncFolders f = CheckSyncFolders("D:\\Pop\\", native + "/neu", paths);
  EXPECT_EQ(f.SourceCatalog, "D:\\Pop");
  EXPECT_EQ(fs::canonical(f.SourceNative), fs::canonical(music / "Pop"));
  EXPECT_EQ(f.TargetCatalog, "d:\\neu");  // the drive that holds it
  EXPECT_EQ(fs::weakly_canonical(f.TargetNative), fs::canonical(music) / "neu");
  fs::current_path(cwd);
  EXPECT_EQ(FieldWithoutTrailingBackslash("d:\\pop\\"), "d:\\pop");
  EXPECT_EQ(FieldWithoutTrailingBackslash("d:\\pop"), "d:\\pop");
}

}  // namespace
}  // namespace kt
