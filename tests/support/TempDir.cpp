/*
 * Provides a temporary folder owned by one test and removed with it, helpers to write and read
 * whole files, a guard that caps file size for the process, and a way to run a function in a child
 * with fewer rights. The size guard and the rights helper each restore or confine their changes:
 * the first in its destructor, the second by running in a forked child whose result comes back
 * through a pipe.
 */
#include "tests/support/TempDir.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kt::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "klangtruhe-test-XXXXXX").string();
  // mkdtemp replaces the X's in place and creates the folder only for the current user; a failure
  // throws, so no TempDir exists without its folder.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code keeps a destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  // A file that cannot be opened yields an empty string rather than an error.
  ss << in.rdbuf();
  return ss.str();
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  saved_ = limit.rlim_cur;
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
  // process; only the soft limit is changed.
  handler_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = saved_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, handler_);
}

std::string WithoutPrivileges(const std::function<std::string()>& f, bool noThreads) {
  // A non-root caller with threads allowed already has ordinary rights, so f runs in this process.
  if (::geteuid() != 0 && !noThreads) return f();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "child failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    int rc = 1;
    const rlimit none{0, 0};
    // The group is set before the user, since once the user id has changed there is no right left
    // to change the group. A zero process limit makes any new thread or process of that user fail.
    if ((::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) &&
        (!noThreads || ::setrlimit(RLIMIT_NPROC, &none) == 0)) {
      const std::string out = f();
      // Exit code 0 only when the whole result went into the pipe, and _exit skips the exit
      // handlers of the forked copy.
      rc = ::write(pipeFds[1], out.data(), out.size()) == ssize_t(out.size()) ? 0 : 1;
    }
    ::_exit(rc);
  }
  ::close(pipeFds[1]);
  std::string out;
  char buf[4096];
  // Reads until end of file, which comes once the child's write end closes at its exit.
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

}  // namespace kt::test
