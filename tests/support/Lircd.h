#pragma once
// The infrared server for tests: Debian's lircd without hardware, listening
// on 127.0.0.1:8765 (the fixed port the program connects to), with its pid
// file, socket and log in a folder of the test's own. Key presses are
// injected with irsend; connected clients receive them as LF-ended lines.
//
// The port is fixed, so tests that start one run one at a time.

#include "tests/support/Process.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace kt::test {

class Lircd {
 public:
  explicit Lircd(std::filesystem::path folder);
  ~Lircd();
  Lircd(const Lircd&) = delete;
  Lircd& operator=(const Lircd&) = delete;

  // Starts the server and waits until it accepts connections. False, with the
  // reason, when it cannot start.
  bool Start(std::string* why = nullptr);
  // Ends the server (TERM, then KILL) and waits until the port is free.
  void Stop();
  bool Running();
  void Pause() { server_.Signal(SIGSTOP); }
  void Resume() { server_.Signal(SIGCONT); }

  // The clients the server has taken in (from its log). A connection is
  // complete for the client before the server has accepted it, and a press
  // sent in between reaches nobody, so tests wait for this.
  int Clients() const;
  bool WaitForClients(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Sends one line to every connected client; false when irsend failed.
  bool Simulate(const std::string& line);
  // Sends many lines through one connection to the server's control socket,
  // pausing between two; false when the server refused one.
  bool SimulateMany(const std::vector<std::string>& lines, std::chrono::milliseconds pause);
  // The line of a first press (repeat 0) of a button of remote "myremote".
  static std::string Press(const std::string& button, int repeat = 0);
  // True when something accepts connections on 127.0.0.1:8765.
  static bool PortAccepts();

 private:
  std::filesystem::path folder_;
  ChildProcess server_;
};

}  // namespace kt::test
