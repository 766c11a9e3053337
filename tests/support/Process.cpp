/*
 * Starts child processes with posix_spawn and keeps track of whether each has been reaped, so no
 * child outlives its owner unwaited. A ChildProcess is reaped whenever it has no live child:
 * default, moved-from, or after Running, Wait or Kill saw it end; pid_ is -1 in the first two.
 * Running polls without blocking and caches the exit status, Wait polls Running, and Kill blocks
 * until the child is gone. Small helpers locate the test binaries and build the environment
 * children run with.
 */
#include "tests/support/Process.h"

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kt::test {

// Reads the running executable's link under /proc, so it names the test program's own folder
// whatever the working directory.
std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::filesystem::path CopyStandinPlayer(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path exe = folder / "standin-player";
  std::filesystem::copy_file(BinFolder() / "standin-player", exe);
  return exe;
}

// The runtime folder and registry file both lie below tmp, so peers of different tests never share
// them.
std::map<std::string, std::string> PeerEnvironment(const std::filesystem::path& tmp) {
  return {{"KLANGTRUHE_RUNTIME_DIR", (tmp / "run").string()},
          {"KLANGTRUHE_REGISTRY", (tmp / "registry.reg").string()},
          {"SDL_AUDIODRIVER", "disk"},
          {"SDL_DISKAUDIOFILE", "/dev/null"},
          {"QT_QPA_PLATFORM", "offscreen"}};
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
  // The inherited environment is split at the first '=' of each entry, then the given entries
  // override by key; the map leaves the final list sorted by name.
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) all[std::string(*e, size_t(eq - *e))] = eq + 1;
  }
  for (const auto& [k, v] : env) all[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp and argv point into envStrings and argStrings, so those vectors must stay alive until
  // posix_spawn returns.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings{program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // posix_spawn does no PATH search, so program must be a path; reaped_ turns false only after a
  // successful start.
  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start " + program.string());
  reaped_ = false;
}

ChildProcess::~ChildProcess() {
  if (!reaped_) Kill();
}

// Members start from their defaults, reaped_ true, so the assignment's kill of an old child is
// skipped.
ChildProcess::ChildProcess(ChildProcess&& o) noexcept { *this = std::move(o); }

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    if (!reaped_) Kill();
    pid_ = o.pid_;
    reaped_ = o.reaped_;
    status_ = o.status_;
    // The source gives up its child, so its destructor kills nothing.
    o.reaped_ = true;
    o.pid_ = -1;
  }
  return *this;
}

bool ChildProcess::Running() {
  if (reaped_) return false;
  int st;
  // Reaps a child that has ended and keeps its status for Wait; a child still running, or a
  // failing waitpid, counts as running.
  if (::waitpid(pid_, &st, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = st;
    return false;
  }
  return true;
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout, int* status) {
  const bool ended = WaitFor([&] { return !Running(); }, timeout);
  if (ended && status) *status = status_;
  return ended;
}

void ChildProcess::Signal(int sig) {
  if (!reaped_) ::kill(pid_, sig);
}

void ChildProcess::Kill() {
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  ::kill(pid_, SIGCONT);
  int st;
  ::waitpid(pid_, &st, 0);
  reaped_ = true;
  status_ = st;
}

}  // namespace kt::test
