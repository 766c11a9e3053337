// The link to the infrared server, against Debian's lircd and, for the byte
// boundaries lircd does not let a test choose, a server of the test's own on
// the same port.

#include "remote/LircLink.h"
#include "tests/support/Lircd.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <thread>

namespace kt::test {
namespace {

using namespace std::chrono_literals;

// Returns whether pred became true within ms, so wrapping it in ASSERT_TRUE turns a timeout into a
// failed test.
bool Pump(const std::function<bool()>& pred, int ms = 5000) {
  return ProcessEventsUntil(pred, std::chrono::milliseconds(ms));
}
// The condition never holds, so this always runs the whole time; it lets late or wrong callbacks
// arrive before a test compares.
void PumpFor(int ms) { Pump([] { return false; }, ms); }

// Replaces both callbacks of the link: each key text is copied into keys, each error counted.
struct Recorder {
  explicit Recorder(TLircLink& link) {
    link.OnKeyText = [this](std::string_view k) { keys.emplace_back(k); };
    link.OnError = [this] { ++errors; };
  }
  std::vector<std::string> keys;
  int errors = 0;
};

// Members are built in order: the temporary folder before the server's folder below it, and the
// recorder after the link it hooks.
class RemoteLink : public ::testing::Test {
 protected:
  TempDir tmp;
  Lircd lircd{tmp / "lircd"};
  TLircLink link;
  Recorder seen{link};

  void StartServer() {
    std::string why;
    ASSERT_TRUE(lircd.Start(&why)) << why;
  }
  // The link's side of the connection completes before lircd accepts it, so the test also waits
  // for the server's log to count the client; a press sent earlier would reach nobody.
  void OpenAndConnect() {
    link.Open();
    ASSERT_TRUE(Pump([&] { return link.IsConnected(); })) << "no connection";
    ASSERT_TRUE(lircd.WaitForClients(1)) << "the server did not take the connection in";
  }
};

// Repeats 1 and 2 of a held button must be dropped, leaving exactly two keys.
TEST_F(RemoteLink, FirstFramesOfPressesArriveInOrderAndRepeatsDoNot) {
  StartServer();
  OpenAndConnect();
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1")));
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1", 1)));  // the button held
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1", 2)));
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_OK")));
  ASSERT_TRUE(Pump([&] { return seen.keys.size() >= 2; }));
  // Extra time so that a repeat passed on by mistake would show up before the comparison.
  PumpFor(200);
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"KEY_1 myremote", "KEY_OK myremote"}));
  EXPECT_EQ(seen.errors, 0);
}

TEST_F(RemoteLink, QuickPressesWhileTheHandlerIsBusyAreAllHandedOn) {
  StartServer();
  OpenAndConnect();
  // The handler of the first key holds the thread while the others arrive,
  // so they reach the socket together.
  bool first = true;
  link.OnKeyText = [&](std::string_view k) {
    seen.keys.emplace_back(k);
    if (first) {
      first = false;
      // The presses are injected from inside the handler, then the sleep keeps the thread busy so
      // all four wait together in the socket.
      for (int i = 2; i <= 5; ++i) ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_" + std::to_string(i))));
      std::this_thread::sleep_for(200ms);
    }
  };
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1")));
  ASSERT_TRUE(Pump([&] { return seen.keys.size() >= 5; })) << seen.keys.size();
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"KEY_1 myremote", "KEY_2 myremote", "KEY_3 myremote",
                                                  "KEY_4 myremote", "KEY_5 myremote"}));
}

TEST_F(RemoteLink, LinesJoinedInOneReadOrSplitOverTwoAreReadWhole) {
  QTcpServer server;
  // The test's own server takes lircd's port so it can choose where lines break.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, TLircLink::kPort)) << "port 8765 is taken";
  link.Open();
  ASSERT_TRUE(Pump([&] { return server.hasPendingConnections() || server.waitForNewConnection(10); }));
  QTcpSocket* client = server.nextPendingConnection();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(Pump([&] { return link.IsConnected(); }));
  auto send = [&](const char* bytes) {
    client->write(bytes);
    client->flush();
    client->waitForBytesWritten(1000);
    PumpFor(100);
  };
  // Two complete lines in one write give two keys.
  send("0000000000000001 00 KEY_1 myremote\n0000000000000002 00 KEY_2 myremote\n");
  send("0000000000000003 00 KEY_3 my");
  EXPECT_EQ(seen.keys.size(), 2u);  // the tail waits for its end
  send("remote\n0000000000000004 00 KEY_");
  send("4 myremote\n");
  // Garbage without a line end cannot grow without bound; the next line counts.
  send(std::string(20000, 'x').c_str());
  send("\n0000000000000005 00 KEY_5 myremote\n");
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"KEY_1 myremote", "KEY_2 myremote", "KEY_3 myremote",
                                                  "KEY_4 myremote", "KEY_5 myremote"}));
  EXPECT_EQ(seen.errors, 0);
}

TEST_F(RemoteLink, NoServerIsOneErrorAndOpeningNeverWaits) {
  // The test requires that nothing listens, so opening fails.
  ASSERT_FALSE(Lircd::PortAccepts()) << "something listens on 8765";
  QElapsedTimer t;
  t.start();
  link.Open();
  // Open must start connecting in the background and return in under a second.
  EXPECT_LT(t.elapsed(), 1000);
  ASSERT_TRUE(Pump([&] { return seen.errors > 0; }));
  EXPECT_TRUE(link.LinkError);
  EXPECT_FALSE(link.IsOpen());
  link.Open();  // the dialog's Record button opens it whatever happened before
  PumpFor(300);
  // Reopening after the failure must not report a second error within 300 ms.
  EXPECT_EQ(seen.errors, 1);
}

TEST_F(RemoteLink, AServerThatEndsIsNoErrorAndTheNextOpeningConnectsAgain) {
  StartServer();
  OpenAndConnect();
  lircd.Stop();
  // Losing the server closes the link without counting an error or setting LinkError.
  ASSERT_TRUE(Pump([&] { return !link.IsOpen(); }));
  EXPECT_EQ(seen.errors, 0);
  EXPECT_FALSE(link.LinkError);
  StartServer();
  OpenAndConnect();
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_9")));
  ASSERT_TRUE(Pump([&] { return !seen.keys.empty(); }));
  EXPECT_EQ(seen.keys, std::vector<std::string>{"KEY_9 myremote"});
}

// A paused server leaves the connection pending; the link must neither block nor fail meanwhile.
TEST_F(RemoteLink, AStoppedServerHoldsNothingAndItsKeysArriveWhenItGoesOn) {
  StartServer();
  lircd.Pause();
  QElapsedTimer t;
  t.start();
  link.Open();
  EXPECT_LT(t.elapsed(), 1000);
  // The event loop keeps turning while the server sleeps.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(50);
  PumpFor(1000);
  // A 50 ms timer over one second would tick about 20 times; at least 5 shows the loop was not
  // stalled.
  EXPECT_GE(ticks, 5);
  lircd.Resume();
  ASSERT_TRUE(Pump([&] { return link.IsConnected(); }));
  ASSERT_TRUE(lircd.WaitForClients(1));
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_2")));
  ASSERT_TRUE(Pump([&] { return !seen.keys.empty(); }));
  EXPECT_EQ(seen.errors, 0);
  link.Close();
  // Close takes effect at once, without pumping events.
  EXPECT_FALSE(link.IsOpen());
}

}  // namespace
}  // namespace kt::test
