// klangtruhe-index, started as a program on a temporary program folder.

#include "catalog/CatalogFiles.h"
#include "catalog/IndexingRun.h"
#include "catalog/RtfCatalog.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "tests/support/Mp3Fixtures.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// posix_spawn is handed this environment, so the child sees the same variables as the test.
extern char** environ;

namespace fs = std::filesystem;

namespace kt {
namespace {

using test::BinFolder;
using test::Id3v1Block;
using test::ReadBytes;
using test::TempDir;
using test::UntaggedMp3Bytes;
using test::WriteBytes;
using ::testing::HasSubstr;

// What one run left behind: the exit code, plus the full text the child wrote to stdout and
// stderr, read back from the files once it has ended.
struct TExit {
  int status = -1;  // the exit status, -1 when the program did not end by itself
  std::string out, err;
};

// Runs the program with its stdout and stderr in files of outputs and waits
// at most a minute for it.
TExit RunProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& outputs) {
  // Every run writes to the same two files in the outputs folder, and O_TRUNC empties them first,
  // so one run's text never carries over into the next.
  const fs::path out = outputs / "stdout", err = outputs / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions open the files as descriptors 1 and 2 in the child before exec; the test's own
  // descriptors are untouched.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv[0] is the program path and the given arguments follow it.
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings held by all, which must not grow after this, and the array
  // ends with the nullptr that exec requires.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno, which is why strerror is given
  // spawned.
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TExit exit;
  // When the start fails, status stays -1 and out and err stay empty.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return exit;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    // WNOHANG with a 5 ms sleep lets the loop check the deadline; a blocking waitpid could not
    // give up after a minute.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // Only EINTR is retried; any other error from waitpid ends the wait.
    if (r < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << program << " did not end within a minute";
      // Setting -1 here keeps a killed child from being reported as if it had exited.
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Only a normal exit sets a status, so a child ended by a signal keeps -1.
  if (status != -1 && WIFEXITED(status)) exit.status = WEXITSTATUS(status);
  exit.out = ReadBytes(out);
  exit.err = ReadBytes(err);
  return exit;
}

// A collection below drive d: and program folders whose d: leads to it.
class IndexerProgramTest : public ::testing::Test {
 protected:
  // Six files, one of them without a tag; with kSearchPaths the first test expects a catalog of 5
  // tracks.
  void SetUp() override {
    indexer = BinFolder() / "klangtruhe-index";
    ASSERT_TRUE(fs::exists(indexer)) << "build the target klangtruhe-index first";
    music = tmp / "musik";
    const std::string mp3 = UntaggedMp3Bytes();
    WriteBytes(music / "Rock" / "Band - Song.mp3", mp3 + Id3v1Block("Band", "Song"));
    WriteBytes(music / "Rock" / "Live" / "Zugabe.MP3", mp3 + Id3v1Block("Band", "Zugabe"));
    WriteBytes(music / "Rock" / "Privat" / "x.mp3", mp3 + Id3v1Block("Wir", "Privat"));
    // The file name is UTF-8 on disk, while the tag bytes are Windows-1252, the encoding the
    // expected track line in the first test checks for.
    WriteBytes(music / "Pop" / "\xC3\x84rzte - Zu Sp\xC3\xA4t.mp3", mp3 + Id3v1Block("\xC4rzte", "Zu Sp\xE4t"));
    WriteBytes(music / "Pop" / "ohne Tag.mp3", mp3);
    WriteBytes(music / "Neu" / "neu.mp3", mp3 + Id3v1Block("Neu", "Ganz neu"));
    fs::create_directories(tmp / "outputs");
  }

  // A program folder with its own drive d: and this "Pfade.txt".
  fs::path ProgramFolder(const std::string& name, const std::string& searchPaths) {
    const fs::path prog = tmp / name;
    fs::create_directories(prog / "dosdevices");
    // The dosdevices/d: link makes catalog paths such as d:\rock resolve into the music folder.
    fs::create_symlink(music, prog / "dosdevices" / "d:");
    WriteBytes(prog / kSearchPathFile, searchPaths);
    return prog;
  }

  fs::path WithIndexer(const fs::path& prog) {
    // A copy inside the program folder, so running it with no argument works on that folder.
    fs::copy_file(indexer, prog / "klangtruhe-index");
    return prog / "klangtruhe-index";
  }

  TExit Run(const fs::path& program, const std::vector<std::string>& args = {}) {
    return RunProgram(program, args, tmp / "outputs");
  }

  // Lines end in CR LF and vary in spacing; the first test checks that the run writes this text
  // back byte for byte.
  static constexpr const char* kSearchPaths =
      "[C] d:\\rock\r\n[U]     d:\\rock\\privat\r\n[G]     d:\\rock\\live\r\n[C] d:\\pop\r\n[G] d:\\neu\r\n";

  TempDir tmp;
  fs::path indexer, music;
};

// The five files compared between the program run and the in-process run.
constexpr const char* kCatalogFiles[] = {kSearchPathFile, kTrackFile, kFolderFile, kTreeCatalogFile,
                                         kIndexCatalogFile};

TEST_F(IndexerProgramTest, WritesTheSameFilesAsTheRunInProcess) {
  const fs::path batch = ProgramFolder("batch", kSearchPaths);
  const TExit exit = Run(WithIndexer(batch));
  ASSERT_EQ(exit.status, 0) << exit.err;
  // The literal is split after \x9F so the hex escape does not swallow the following 'e'.
  EXPECT_EQ(exit.out, "Indizierung abgeschlossen. Datenbankgr\xC3\xB6\xC3\x9F" "e: 5 Tracks.\n");
  EXPECT_THAT(exit.err, HasSubstr("100%"));

  // It starts with an empty search path file, but the in-process run writes it again from the
  // paths read out of the batch folder, so every file can be compared.
  const fs::path inProcess = ProgramFolder("in-process", "");
  TPathMapper mapper(inProcess);
  TCatalog catalog;
  std::vector<TSearchPath> paths;
  // The test expects false here, where the file exists and can be read.
  ASSERT_FALSE(ReadSearchPathFile(batch / kSearchPathFile, paths));
  const TIndexingResult result = RunIndexingSteps(paths, mapper, inProcess, catalog);
  ASSERT_TRUE(result.AllWritten());
  ASSERT_EQ(result.TrackCount, 5u);
  for (const char* name : kCatalogFiles) {
    EXPECT_EQ(ReadBytes(batch / name), ReadBytes(inProcess / name)) << name;
    EXPECT_GT(fs::file_size(batch / name), 0u) << name;
  }
  EXPECT_EQ(ReadBytes(batch / kSearchPathFile), kSearchPaths);
  // The track file holds Windows-1252 bytes, not the UTF-8 of the name on disk.
  EXPECT_THAT(ReadBytes(batch / kTrackFile), HasSubstr("d:\\pop\\\xC4rzte - Zu Sp\xE4t.mp3 [\xC4rzte - Zu Sp\xE4t]\r\n"));
}

TEST_F(IndexerProgramTest, TakesTheProgramFolderAsArgument) {
  const fs::path prog = ProgramFolder("elsewhere", "[C] d:\\neu\n");
  const TExit exit = Run(indexer, {prog.string()});
  ASSERT_EQ(exit.status, 0) << exit.err;
  EXPECT_EQ(ReadBytes(prog / kTrackFile), "d:\\neu\\neu.mp3 [Neu - Ganz neu]\r\n");
  // A single LF-ended line comes back ending in CR LF.
  EXPECT_EQ(ReadBytes(prog / kSearchPathFile), "[C] d:\\neu\r\n");  // written back as the run writes it
}

TEST_F(IndexerProgramTest, MissingSearchPathFileGivesAnEmptyCatalog) {
  const fs::path prog = tmp / "bare";
  fs::create_directories(prog);
  const TExit exit = Run(indexer, {prog.string()});
  ASSERT_EQ(exit.status, 0) << exit.err;
  EXPECT_EQ(exit.out, "Indizierung abgeschlossen. Datenbankgr\xC3\xB6\xC3\x9F" "e: 0 Tracks.\n");
  // Even with no search paths, the track file is created, empty.
  EXPECT_EQ(fs::file_size(prog / kTrackFile), 0u);
}

// The run's files are replaced all together or not at all.
TEST_F(IndexerProgramTest, UnwritableIndexFailsWithStatusOneAndChangesNothing) {
  // LF-only lines would come back as CR LF, so an unchanged file proves the run wrote nothing.
  const std::string handWritten = "[C] d:\\rock\n[C] d:\\pop\n";  // the run would write CR LF
  const fs::path prog = ProgramFolder("blocked", handWritten);
  // A folder where the track file should go makes writing it fail.
  fs::create_directories(prog / kTrackFile / "inside");
  WriteBytes(prog / kFolderFile, "old folders");
  const TExit exit = Run(WithIndexer(prog));
  EXPECT_EQ(exit.status, 1);
  EXPECT_THAT(exit.err, HasSubstr("Fehler: Die Datei \xE2\x80\x9EIndex.txt\xE2\x80\x9C konnte nicht geschrieben werden"));
  // No file past the failing one is named in the error output.
  EXPECT_THAT(exit.err, ::testing::Not(HasSubstr("Baum.txt")));
  EXPECT_EQ(exit.out, "");
  EXPECT_TRUE(fs::is_directory(prog / kTrackFile / "inside"));
  EXPECT_EQ(ReadBytes(prog / kFolderFile), "old folders");
  EXPECT_EQ(ReadBytes(prog / kSearchPathFile), handWritten);
  EXPECT_FALSE(fs::exists(prog / kTreeCatalogFile));
  EXPECT_FALSE(fs::exists(prog / kIndexCatalogFile));
}

// A file size limit stops the writes as it stops root (a full disk does the
// same): the temporary "Index.txt" cannot be written, so nothing is replaced
// and no temporary stays.
TEST_F(IndexerProgramTest, FailedWriteOfATemporaryChangesNothing) {
  const fs::path prog = ProgramFolder("limited", "[C] d:\\viele\r\n");
  // 300 long names with long tags push the track file past the size limit set below.
  const std::string tag = Id3v1Block("Ein ziemlich langer Interpret", "Ein ziemlich langer Titel");
  for (int i = 0; i < 300; ++i)
    WriteBytes(music / "viele" / ("Ein ziemlich langer Dateiname Nummer " + std::to_string(i) + ".mp3"),
               std::string(200, 'x') + tag);
  WriteBytes(prog / kTrackFile, "old tracks");
  WriteBytes(prog / kFolderFile, "old folders");
  const fs::path indexer = WithIndexer(prog);
  // 16 blocks: at most 16 KiB (bash) or 8 KiB (dash); "Index.txt" needs about 30 KiB.
  const TExit exit = RunProgram("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\"", indexer.string()},
                                tmp / "outputs");
  EXPECT_EQ(exit.status, 1) << exit.err;
  EXPECT_THAT(exit.err, HasSubstr("Die Datei \xE2\x80\x9EIndex.txt\xE2\x80\x9C konnte nicht geschrieben werden"));
  EXPECT_EQ(ReadBytes(prog / kTrackFile), "old tracks");
  EXPECT_EQ(ReadBytes(prog / kFolderFile), "old folders");
  EXPECT_EQ(ReadBytes(prog / kSearchPathFile), "[C] d:\\viele\r\n");
  EXPECT_FALSE(fs::exists(prog / kTreeCatalogFile));
  // A name starting with '.' would be a leftover temporary.
  for (const auto& e : fs::directory_iterator(prog))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// Only a missing "Pfade.txt" is an empty list; one that is there but cannot
// be read (here a folder, which stops root as well) is an error, and every
// catalog file stays as it was.
TEST_F(IndexerProgramTest, UnreadableSearchPathFileFailsAndChangesNothing) {
  const fs::path prog = ProgramFolder("unreadable", "");
  fs::remove(prog / kSearchPathFile);
  // A folder under the search path file's name exists but cannot be read as a file.
  fs::create_directories(prog / kSearchPathFile);
  WriteBytes(prog / kTrackFile, "d:\\rock\\Band - Song.mp3 [Band - Song]\r\n");
  WriteBytes(prog / kFolderFile, "d:\\rock\r\n");
  const TExit exit = Run(WithIndexer(prog));
  EXPECT_EQ(exit.status, 1);
  EXPECT_THAT(exit.err, HasSubstr("Fehler: Die Datei \xE2\x80\x9EPfade.txt\xE2\x80\x9C konnte nicht gelesen werden."));
  EXPECT_THAT(exit.err, HasSubstr("Es wurde nichts ge\xC3\xA4ndert."));
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(ReadBytes(prog / kTrackFile), "d:\\rock\\Band - Song.mp3 [Band - Song]\r\n");
  EXPECT_EQ(ReadBytes(prog / kFolderFile), "d:\\rock\r\n");
  EXPECT_TRUE(fs::is_directory(prog / kSearchPathFile));
  EXPECT_FALSE(fs::exists(prog / kTreeCatalogFile));
  EXPECT_FALSE(fs::exists(prog / kIndexCatalogFile));
}

// One track line per track whatever the tag holds, and names Windows-1252
// cannot hold (or holding a backslash) keep lines of their own that lead back
// to their files.
TEST_F(IndexerProgramTest, OddTagsAndNamesKeepOneLineEach) {
  const std::string mp3 = UntaggedMp3Bytes();
  // The tag's CR, LF and tab each become one space, so "Zwei\r\nZeilen" turns into "Zwei  Zeilen"
  // with two spaces.
  WriteBytes(music / "odd" / "\xE6\x97\xA5\xE6\x9C\xAC.mp3", mp3 + Id3v1Block("Zwei\r\nZeilen", "Tab\tund\nLF"));
  WriteBytes(music / "odd" / "\xE6\x9D\xB1\xE4\xBA\xAC.mp3", mp3 + Id3v1Block("Tokio", "Lied"));
  WriteBytes(music / "odd" / "a\\b.mp3", mp3 + Id3v1Block("Back", "Slash"));
  // A native absolute path; the run writes it back as d:\odd.
  const fs::path prog = ProgramFolder("odd", "[C] " + (music / "odd").string() + "\r\n");  // written by hand
  const TExit exit = Run(WithIndexer(prog));
  ASSERT_EQ(exit.status, 0) << exit.err;
  EXPECT_EQ(ReadBytes(prog / kSearchPathFile), "[C] d:\\odd\r\n");
  EXPECT_EQ(ReadBytes(prog / kFolderFile), "d:\\odd\r\n");
  const std::vector<std::string> lines = ReadLineFile(prog / kTrackFile).ToVector();
  // Characters Windows-1252 cannot hold, and the backslash (<5C>), are written as hex codes in
  // angle brackets, as the expected lines show.
  EXPECT_THAT(lines, ::testing::UnorderedElementsAre("d:\\odd\\<65E5><672C>.mp3 [Zwei  Zeilen - Tab und LF]",
                                                     "d:\\odd\\<6771><4EAC>.mp3 [Tokio - Lied]",
                                                     "d:\\odd\\a<5C>b.mp3 [Back - Slash]"));
  TPathMapper mapper(prog);
  // Round trip: the path part of each line must map back to an existing file, and CatalogName of
  // that file's name must give the line's last component again.
  for (const std::string& line : lines) {
    const fs::path native = mapper.ToNative(line.substr(0, line.find(" [")));
    EXPECT_TRUE(fs::is_regular_file(native)) << line;
    EXPECT_EQ(CatalogName(native.filename().string()) + line.substr(line.find(" [")),
              line.substr(line.rfind('\\') + 1)) << line;
  }
}

TEST_F(IndexerProgramTest, WrongUsage) {
  // Two arguments, unknown options, an empty argument, a missing folder and a regular file all
  // count as wrong usage, with status 2.
  const std::vector<std::vector<std::string>> cases = {
      {"a", "b"}, {"--bogus"}, {"-x"}, {""}, {(tmp / "no such folder").string()}, {(tmp / "outputs" / "stdout").string()},
  };
  for (const auto& args : cases) {
    const TExit exit = Run(indexer, args);
    EXPECT_EQ(exit.status, 2) << args[0];
    EXPECT_THAT(exit.err, HasSubstr("Aufruf: klangtruhe-index [PROGRAMMORDNER]")) << args[0];
  }
  // --help is the one case that succeeds, printing usage on stdout.
  const TExit help = Run(indexer, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("Aufruf: klangtruhe-index"));
}

}  // namespace
}  // namespace kt
