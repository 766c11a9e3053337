#include "tools/TrackCopy.h"

#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kt {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Records what the copy shows; answers errors from a script and stops when told.
class TRecorder : public ICopyProgress {
 public:
  std::vector<std::string> started, errors;
  std::vector<bool> skipAnswers;  // in order; "stop" when they run out
  size_t stopBeforeFile = SIZE_MAX;  // Abbrechen pressed while this file is under way
  uint64_t lastDone = 0, lastTotal = 0;
  bool movedBackwards = false;

  void Started(size_t index, size_t count, const TSyncCopy& pair) override {
    started.push_back(std::to_string(index + 1) + "/" + std::to_string(count) + " " + pair.SourceCatalog);
    current_ = index;
  }
  void Moved(uint64_t done, uint64_t total) override {
    if (done < lastDone && total == lastTotal) movedBackwards = true;
    lastDone = done;
    lastTotal = total;
  }
  bool ProcessEvents() override { return current_ != SIZE_MAX && current_ >= stopBeforeFile; }
  bool SkipAfterError(const std::string& message) override {
    errors.push_back(message);
    if (errors.size() > skipAnswers.size()) return false;
    return skipAnswers[errors.size() - 1];
  }

 private:
  size_t current_ = SIZE_MAX;
};

class TrackCopyTest : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path src = dir / "quelle", dst = dir / "ziel";

  TSyncCopy Pair(const std::string& from, const std::string& to) {
    return {"d:\\quelle\\" + from, "e:\\ziel\\" + to, src / from, dst / to};
  }
  // Every file below the target, temporary ones included, relative to it.
  std::vector<std::string> TargetFiles() {
    std::vector<std::string> files;
    if (!fs::exists(dst)) return files;
    for (const auto& e : fs::recursive_directory_iterator(dst))
      if (!e.is_directory()) files.push_back(fs::relative(e.path(), dst).string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

// Folders are made, a target that exists is replaced, two pairs with the same
// target leave the later file, and the copies keep the tracks' times.
TEST_F(TrackCopyTest, CopiesIntoNewFoldersAndReplacesWithoutAsking) {
  WriteBytes(src / "Pop" / "Abba" / "Waterloo.mp3", "waterloo");
  WriteBytes(src / "Pop" / "Lied.mp3", "pop");
  WriteBytes(src / "Rock" / "Lied.mp3", "rock");
  WriteBytes(dst / "Alt.mp3", "old");
  WriteBytes(src / "Alt.mp3", std::string(3 << 20, 'n'));  // more than one piece
  const auto mtime = fs::last_write_time(src / "Pop" / "Abba" / "Waterloo.mp3") - std::chrono::hours(48);
  fs::last_write_time(src / "Pop" / "Abba" / "Waterloo.mp3", mtime);

  TRecorder r;
  const std::vector<TSyncCopy> pairs = {Pair("Pop/Abba/Waterloo.mp3", "Pop/Abba/Waterloo.mp3"),
                                        Pair("Pop/Lied.mp3", "Lied.mp3"), Pair("Rock/Lied.mp3", "Lied.mp3"),
                                        Pair("Alt.mp3", "Alt.mp3")};
  const TCopyOutcome o = CopyTrackFiles(pairs, r);
  EXPECT_EQ(o.Copied, 4u);
  EXPECT_EQ(o.Skipped, 0u);
  EXPECT_FALSE(o.Cancelled);
  EXPECT_THAT(TargetFiles(), ElementsAre("Alt.mp3", "Lied.mp3", "Pop/Abba/Waterloo.mp3"));
  EXPECT_EQ(ReadBytes(dst / "Pop" / "Abba" / "Waterloo.mp3"), "waterloo");
  EXPECT_EQ(ReadBytes(dst / "Lied.mp3"), "rock");
  EXPECT_EQ(ReadBytes(dst / "Alt.mp3"), std::string(3 << 20, 'n'));
  EXPECT_EQ(fs::last_write_time(dst / "Pop" / "Abba" / "Waterloo.mp3"), mtime);
  EXPECT_THAT(r.started, ElementsAre("1/4 d:\\quelle\\Pop/Abba/Waterloo.mp3", "2/4 d:\\quelle\\Pop/Lied.mp3",
                                     "3/4 d:\\quelle\\Rock/Lied.mp3", "4/4 d:\\quelle\\Alt.mp3"));
  EXPECT_EQ(r.lastTotal, 8u + 3 + 4 + (3u << 20));
  EXPECT_EQ(r.lastDone, r.lastTotal);
  EXPECT_FALSE(r.movedBackwards);
  EXPECT_THAT(r.errors, IsEmpty());
  EXPECT_EQ(CopyOutcomeText(o, pairs.size()), "");
}

// Abbrechen stops after the file under way: that one is complete, the rest
// is not started, and nothing half-written is left.
TEST_F(TrackCopyTest, CancelFinishesTheFileUnderWayAndStops) {
  for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) WriteBytes(src / n, std::string(2 << 20, n[0]));
  TRecorder r;
  r.stopBeforeFile = 1;  // pressed while b.mp3 is copied
  const std::vector<TSyncCopy> pairs = {Pair("a.mp3", "a.mp3"), Pair("b.mp3", "b.mp3"), Pair("c.mp3", "c.mp3")};
  const TCopyOutcome o = CopyTrackFiles(pairs, r);
  EXPECT_TRUE(o.Cancelled);
  EXPECT_EQ(o.Copied, 2u);
  EXPECT_THAT(TargetFiles(), ElementsAre("a.mp3", "b.mp3"));
  EXPECT_EQ(ReadBytes(dst / "b.mp3"), std::string(2 << 20, 'b'));
  EXPECT_EQ(CopyOutcomeText(o, pairs.size()), "Kopieren abgebrochen. Kopiert: 2 von 3 Tracks.");
}

// A file that cannot be read or written is named with the reason; the user
// skips it or stops the run. A failed write never leaves a truncated file
// under the track's name, and a target that was there stays as it was.
TEST_F(TrackCopyTest, FailedFilesAreNamedAndSkippedOrStopTheRun) {
  WriteBytes(src / "gut.mp3", "gut");
  WriteBytes(src / "gross.mp3", std::string(3 << 20, 'g'));
  WriteBytes(dst / "gross.mp3", "the old one");
  WriteBytes(src / "auch.mp3", "auch");
  ASSERT_EQ(::mkfifo((src / "rohr.mp3").c_str(), 0644), 0);
  WriteBytes(dir / "datei", "a file where a folder should be");

  const std::vector<TSyncCopy> pairs = {
      Pair("fehlt.mp3", "fehlt.mp3"),  // gone since the scan
      Pair("rohr.mp3", "rohr.mp3"),    // a pipe: no track (and no hang)
      Pair("gross.mp3", "gross.mp3"),  // the disk is full
      {"d:\\quelle\\gut.mp3", "e:\\datei\\gut.mp3", src / "gut.mp3", dir / "datei" / "gut.mp3"},
      Pair("gut.mp3", "gut.mp3"),
      Pair("auch.mp3", "auch.mp3")};
  TRecorder r;
  r.skipAnswers = {true, true, true, true};  // then: stop
  TCopyOutcome o;
  {
    test::FileSizeLimit full(1 << 20);
    o = CopyTrackFiles(pairs, r);
  }
  EXPECT_EQ(o.Copied, 2u);
  EXPECT_EQ(o.Skipped, 4u);
  EXPECT_FALSE(o.Cancelled);
  ASSERT_EQ(r.errors.size(), 4u);
  EXPECT_EQ(r.errors[0],
            "Die Datei \"d:\\quelle\\fehlt.mp3\" kann nicht gelesen werden: Datei oder Ordner nicht gefunden.\r\n\r\n"
            "Diese Datei \xFC" "berspringen und die \xFC" "brigen kopieren?");
  EXPECT_THAT(r.errors[1], HasSubstr("\"d:\\quelle\\rohr.mp3\" kann nicht gelesen werden: Keine gew\xF6hnliche Datei."));
  EXPECT_THAT(r.errors[2], HasSubstr("\"e:\\ziel\\gross.mp3\" kann nicht geschrieben werden: Die Datei ist zu gro\xDF"));
  EXPECT_THAT(r.errors[3], HasSubstr("Der Zielordner von \"e:\\datei\\gut.mp3\" kann nicht angelegt werden: "));
  EXPECT_EQ(ReadBytes(dst / "gross.mp3"), "the old one");
  EXPECT_THAT(TargetFiles(), ElementsAre("auch.mp3", "gross.mp3", "gut.mp3"));
  EXPECT_EQ(CopyOutcomeText(o, pairs.size()), "Kopiert: 2 von 6 Tracks. \xDC" "bersprungen: 4.");

  // Stopping at the first failure copies nothing after it.
  fs::remove_all(dst);
  TRecorder stop;
  const TCopyOutcome stopped = CopyTrackFiles(pairs, stop);
  EXPECT_TRUE(stopped.Cancelled);
  EXPECT_EQ(stopped.Copied, 0u);
  EXPECT_EQ(stop.errors.size(), 1u);
  EXPECT_THAT(TargetFiles(), IsEmpty());
}

// Without the rights to read a source or to write the target folder (an
// ordinary user's rights): both named with the reason, nothing left behind.
TEST_F(TrackCopyTest, NoRightsAreReportedAndLeaveNothing) {
  WriteBytes(src / "a.mp3", "a");
  WriteBytes(src / "geheim.mp3", "b");
  fs::create_directories(dst / "zu");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(src.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((src / "a.mp3").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((src / "geheim.mp3").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dst.c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dst / "zu").c_str(), 0555), 0);
  const std::string result = test::WithoutPrivileges([&] {
    TRecorder r;
    r.skipAnswers = {true, true};
    const TCopyOutcome o =
        CopyTrackFiles({Pair("geheim.mp3", "geheim.mp3"), Pair("a.mp3", "zu/a.mp3"), Pair("a.mp3", "a.mp3")}, r);
    std::string out = std::to_string(o.Copied) + "\n";
    for (const std::string& e : r.errors) out += e.substr(0, e.find('\r')) + "\n";
    return out;
  });
  ::chmod((dst / "zu").c_str(), 0755);
  EXPECT_EQ(result,
            "1\n"
            "Die Datei \"d:\\quelle\\geheim.mp3\" kann nicht gelesen werden: Zugriff verweigert.\n"
            "Die Datei \"e:\\ziel\\zu/a.mp3\" kann nicht geschrieben werden: Zugriff verweigert.\n");
  EXPECT_THAT(TargetFiles(), ElementsAre("a.mp3"));
}

TEST(CopyErrorReason, EveryReasonIsGerman) {
  EXPECT_EQ(CopyErrorReason(EACCES), "Zugriff verweigert");
  EXPECT_EQ(CopyErrorReason(ENOSPC), "Nicht gen\xFCgend Speicherplatz auf dem Datentr\xE4ger");
  EXPECT_EQ(CopyErrorReason(EROFS), "Der Datentr\xE4ger ist schreibgesch\xFCtzt");
  EXPECT_EQ(CopyErrorReason(12345), "Systemfehler 12345");
}

}  // namespace
}  // namespace kt
