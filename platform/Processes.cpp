#include "platform/Processes.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt {

bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program.string()), list);
}

bool IsProgramRunning(std::string_view name) {
  DIR* d = ::opendir("/proc");
  if (!d) return false;
  bool found = false;
  const uid_t me = ::getuid();
  while (!found) {
    const dirent* e = ::readdir(d);
    if (!e) break;
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
    // "PID (NAME) STATE ...": the name may hold blanks and ")", the state follows the last ")".
    const int fd = ::open((dir + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0) continue;
    const std::string_view stat(buf, size_t(n));
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open || close + 2 >= stat.size())
      continue;
    // A program that has ended but is not yet reaped (a zombie) runs no more.
    const char state = stat[close + 2];
    if (state == 'Z' || state == 'X') continue;
    // The kernel keeps the first 15 bytes of the name.
    found = stat.substr(open + 1, close - open - 1) == name.substr(0, 15);
  }
  ::closedir(d);
  return found;
}

}  // namespace kt
