/*
 * Builds benchmark inputs. Two kinds of synthetic catalog line lists are generated once per size
 * and kept for the whole process. The helpers create a unique temporary folder, write a file whole
 * and build a 128-byte ID3v1 block. ReadTree walks a tree and counts the files whose last 128
 * bytes start with "TAG", so files written by WriteFile with a Tag block are exactly what it
 * counts.
 */
#include "bench/Fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kt::bench {

std::filesystem::path MakeTempFolder(const std::string& prefix) {
  // mkdtemp replaces the six trailing X in the writable buffer with a unique part and creates the
  // folder; if that fails, the call throws.
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

const TLineList& TrackLines(size_t count) {
  // One list is kept per count in a std::map, whose elements never move on insert, so every
  // returned reference stays valid for the rest of the process.
  static std::map<size_t, TLineList> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;

  // Literals such as "\xFC" "e" are split because a hex escape would otherwise swallow a following
  // hex digit like e or d.
  static const std::vector<std::string> artists = {
      "Die \xC4rzte", "Kraftwerk", "Pink Floyd", "Herbert Gr\xF6nemeyer", "AC/DC", "Rolling Stones",
      "Beatles", "Caf\xE9 del Mar", "Seeed", "Tocotronic", "Einst\xFCrzende Neubauten", "Mozart",
      "Miles Davis", "Nena", "Falco", "Wir sind Helden", "Deichkind", "M\xF6tley Cr\xFC" "e"};
  static const std::vector<std::string> words = {
      "Song", "Liebe", "Nacht", "Stra\xDF" "e", "Modell", "Sommer", "Zeit", "Radio", "Autobahn", "(Live)",
      "Remix", "Blue", "Heart", "Angie", "M\xE4" "dchen", "Sonne", "Regen", "Tanz", "[Demo]", "Version"};
  static const std::vector<std::string> roots = {"d:\\sounds", "e:\\mp3", "\\\\server\\musik", "z:\\home\\anna\\Musik"};
  // The fixed seed gives the same lines on every call. Each line draws from the generator in the
  // same order, so the lines for a smaller count are the first lines for a larger one.
  std::mt19937 rng(42);
  TLineList lines;
  lines.Reserve(count, count * 110);
  for (size_t i = 0; i < count; ++i) {
    const std::string& artist = artists[rng() % artists.size()];
    std::string title = words[rng() % words.size()];
    for (int w = int(rng() % 3); w > 0; --w) title += " " + words[rng() % words.size()];
    // The title has one to three words, since rng() % 3 adds zero to two more. The album number
    // runs 0 to 39 and the track number 1 to 20.
    std::string line = roots[rng() % roots.size()] + "\\" + artist + "\\Album " + std::to_string(rng() % 40) + "\\" +
                       std::to_string(1 + rng() % 20) + " - " + title + ".mp3 [" + artist + " - " + title + "]";
    lines.Append(line);
  }
  return made.emplace(count, std::move(lines)).first->second;
}

const TLineList& FolderLines(size_t count) {
  static std::map<size_t, TLineList> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;

  static const std::vector<std::string> roots = {"d:\\sounds", "e:\\mp3", "\\\\server\\musik",
                                                 "z:\\home\\anna\\Musik", "D:\\Sounds"};
  static const std::vector<std::string> genres = {
      "rock", "Rock", "pop", "Jazz", "klassik", "Hip-Hop", "_unsortiert", "Schlager", "Elektro", "Sampler",
      "Soundtracks", "Live", "80er", "90er", "Neue Deutsche Welle", "Punk", "Metal", "Chanson"};
  static const std::vector<std::string> syllables = {
      "Ka", "ra", "mel", "St\xF6", "ne", "\xC4rz", "te", "fun", "Bl", "ue", "Cr", "\xFC" "e", "de", "ich",
      "kind", "Za", "ppa", "Mo", "zart", "Fal", "co", "Ne", "na", "See", "ed", "Gr\xF6", "ne", "mey", "er"};
  static const std::vector<std::string> albums = {
      "Greatest Hits", "Live in Berlin", "Best of", "Demo", "Unplugged", "Singles", "Remixes", "B-Seiten",
      "Stra\xDF" "e", "M\xE4" "dchen", "Sommer", "Nacht", "Radio", "Autobahn"};
  std::mt19937 rng(7);
  TLineList lines;
  lines.Reserve(count, count * 60);
  // Lines come in runs per artist below one root and genre: one to six album folders, about one in
  // five followed by "CD 1" and "CD 2". Every append checks the count, so the list ends at exactly
  // count lines.
  while (lines.size() < count) {
    const std::string base = roots[rng() % roots.size()] + "\\" + genres[rng() % genres.size()] + "\\";
    std::string artist;
    for (int s = 2 + int(rng() % 3); s > 0; --s) artist += syllables[rng() % syllables.size()];
    if (rng() % 4 == 0) artist += " & " + syllables[rng() % syllables.size()] + syllables[rng() % syllables.size()];
    for (int a = 1 + int(rng() % 6); a > 0 && lines.size() < count; --a) {
      const std::string album = base + artist + "\\" + albums[rng() % albums.size()] + " " +
                                std::to_string(1970 + rng() % 50);
      lines.Append(album);
      if (rng() % 5 == 0)
        for (int cd = 1; cd <= 2 && lines.size() < count; ++cd) lines.Append(album + "\\CD " + std::to_string(cd));
    }
    if (rng() % 50 == 0 && lines.size() < count) {  // a folder a second search path covers again
      // The line is copied into a std::string first, because a view into the list's own bytes
      // could dangle once Append grows the list.
      const std::string again(lines[rng() % lines.size()]);
      lines.Append(again);
    }
  }
  return made.emplace(count, std::move(lines)).first->second;
}

std::string Tag(const std::string& artist, const std::string& title) {
  // The block is zero-filled, so unset fields and short title or artist text stay NUL-padded.
  // Longer text is cut to 30 bytes: a 40-byte title keeps its first 30 bytes in bytes 3 to 32.
  std::string block(128, '\0');
  block.replace(0, 3, "TAG");
  block.replace(3, std::min<size_t>(title.size(), 30), title.substr(0, 30));
  block.replace(33, std::min<size_t>(artist.size(), 30), artist.substr(0, 30));
  block[127] = char(255);
  return block;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // A short write counts as a failure, so the file either holds all the bytes or the call throws.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    throw std::runtime_error("cannot write " + path);
  ::close(fd);
}

size_t ReadTree(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  size_t tags = 0;
  std::vector<std::string> folders;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // Subfolders are only collected here and walked after closedir, so only one directory handle
    // is open at any time.
    if (e->d_type == DT_DIR) {
      folders.push_back(dir + "/" + e->d_name);
      continue;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. Files under 128 bytes are
    // opened but never counted.
    const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st{};
    char block[128];
    if (::fstat(fd, &st) == 0 && st.st_size >= 128 && ::pread(fd, block, 128, st.st_size - 128) == 128 &&
        std::memcmp(block, "TAG", 3) == 0)
      ++tags;
    ::close(fd);
  }
  ::closedir(d);
  for (const std::string& f : folders) tags += ReadTree(f);
  return tags;
}

}  // namespace kt::bench
