/*
 * Runs a real lircd as a child process for tests, on a fixed loopback TCP port with its pid file,
 * control socket and log kept in the test's own folder. Start launches it and waits until the port
 * and socket answer and its probing connections are gone. Tests then inject presses through irsend
 * or the control socket directly. Clients() tells from the server's log how many connections it
 * has taken in, which is how a test knows a press will reach its client. Stop ends the server and
 * waits until the port is free again for the next test.
 */
#include "tests/support/Lircd.h"

#include "tests/support/TempDir.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace kt::test {

using namespace std::chrono_literals;

namespace {

// Tries four fixed system folders in order and returns the first executable hit, without
// consulting PATH; an empty path means not installed, which Start and Simulate both report as
// failure.
std::filesystem::path Which(const char* name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

}  // namespace

// Creates the folder and its parents at once, so the pid file, socket and log paths handed to
// lircd in Start already have a home.
Lircd::Lircd(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

// A server still running when the object goes away is ended here, so a failing test does not leave
// the port taken for the next one.
Lircd::~Lircd() { Stop(); }

// A blocking connect to loopback 8765 that is closed at once either way; close-on-exec keeps the
// probe socket out of any child started meanwhile. Every successful probe is itself a client the
// server logs.
bool Lircd::PortAccepts() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(8765);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Calling it on a running server does nothing and reports success; it is never restarted.
bool Lircd::Start(std::string* why) {
  if (Running()) return true;
  const std::filesystem::path lircd = Which("lircd");
  if (lircd.empty()) {
    if (why) *why = "lircd is not installed";
    return false;
  }
  // A server of an earlier test may still hold the port for a moment.
  WaitFor([] { return !PortAccepts(); }, 5s);
  // Each run of the server starts a log of its own, which counts its clients.
  std::filesystem::remove(folder_ / "lircd.log");
  // Every file lircd writes lies below folder_, and the log is named with -L so Clients() can read
  // it back.
  server_ = ChildProcess(lircd,
                         {"-n", "-a", "-O", "/dev/null", "-H", "file", "-d", "/dev/null", "-P",
                          (folder_ / "lircd.pid").string(), "-o", (folder_ / "lircd.sock").string(), "-L",
                          (folder_ / "lircd.log").string(), "--listen=127.0.0.1:8765", "/dev/null"});
  // Ready only when both the TCP port answers and the control socket file exists, and the process
  // has not exited meanwhile; otherwise the child is killed so the port is not left half open.
  if (!WaitFor([&] { return PortAccepts() && std::filesystem::exists(folder_ / "lircd.sock"); }, 10s) ||
      !server_.Running()) {
    if (why) *why = "lircd did not start listening on 127.0.0.1:8765";
    server_.Kill();
    return false;
  }
  // The probing connections are gone before the test's clients come.
  if (!WaitForClients(0)) {
    if (why) *why = "lircd did not let go of the probing connection";
    return false;
  }
  return true;
}

// Counts occurrences of the two log phrases and subtracts them: two accepts and one removal give
// 1. A missing log reads as empty, giving 0.
int Lircd::Clients() const {
  const std::string log = ReadBytes(folder_ / "lircd.log");
  auto count = [&](std::string_view what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + what.size())) ++n;
    return n;
  };
  return count("accepted new client") - count("removed client");
}

bool Lircd::WaitForClients(int count, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Clients() == count; }, timeout);
}

// A negative pid means nothing was started or it was already stopped.
void Lircd::Stop() {
  if (server_.pid() < 0) return;
  // A server stopped by Pause would keep a TERM pending without acting on it, so it is continued
  // first; otherwise Wait would time out and fall back to Kill.
  server_.Signal(SIGCONT);
  server_.Signal(SIGTERM);
  if (!server_.Wait(5s)) server_.Kill();
  // Replacing the reaped child with an empty one makes pid() negative, so a second Stop returns at
  // once.
  server_ = ChildProcess();
  WaitFor([] { return !PortAccepts(); }, 5s);
}

bool Lircd::Running() { return server_.pid() >= 0 && server_.Running(); }

bool Lircd::Simulate(const std::string& line) {
  const std::filesystem::path irsend = Which("irsend");
  if (irsend.empty()) return false;
  // irsend talks to lircd through the control socket in folder_, not through the TCP port. A child
  // still running after the 10 s wait is killed when send goes out of scope.
  ChildProcess send(irsend, {"-d", (folder_ / "lircd.sock").string(), "SIMULATE", line});
  int status = 0;
  if (!send.Wait(10s, &status)) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Lircd::SimulateMany(const std::vector<std::string>& lines, std::chrono::milliseconds pause) {
  // Keeps a single control-socket connection open for all lines, unlike Simulate, which starts one
  // irsend per line.
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = (folder_ / "lircd.sock").string();
  if (path.size() >= sizeof a.sun_path) return close(s), false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return close(s), false;
  // Each command is answered by BEGIN, the command, SUCCESS or ERROR, END.
  std::string replies;
  size_t answered = 0;
  bool ok = true;
  // Reads until the count of complete answers reaches until; a partial answer stays in replies for
  // the next read. An ERROR anywhere in one answer clears ok, and a closed or failing socket
  // returns false.
  auto readAnswers = [&](size_t until) {
    char buffer[4096];
    while (answered < until) {
      const ssize_t n = read(s, buffer, sizeof buffer);
      if (n <= 0) return false;
      replies.append(buffer, size_t(n));
      for (size_t end; (end = replies.find("END\n")) != std::string::npos;) {
        if (replies.substr(0, end).find("ERROR") != std::string::npos) ok = false;
        replies.erase(0, end + 4);
        ++answered;
      }
    }
    return true;
  };
  // Writing command i and then waiting for answer i + 1 keeps exactly one command in flight; the
  // loop stops after the first refusal or failed write.
  for (size_t i = 0; i < lines.size() && ok; ++i) {
    const std::string command = "SIMULATE " + lines[i] + "\n";
    if (write(s, command.data(), command.size()) != ssize_t(command.size()) || !readAnswers(i + 1)) ok = false;
    std::this_thread::sleep_for(pause);
  }
  close(s);
  return ok;
}

std::string Lircd::Press(const std::string& button, int repeat) {
  char code[64];
  // The repeat count goes in as two hex digits: Press("KEY_1", 2) gives "0000000000000001 02 KEY_1
  // myremote", and a repeat of 10 gives "0a".
  std::snprintf(code, sizeof code, "0000000000000001 %02x ", repeat);
  return code + button + " myremote";
}

}  // namespace kt::test
