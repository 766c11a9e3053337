#pragma once
// The link to the infrared server: a TCP client on 127.0.0.1 port 8765 that
// only listens. The server sends one LF-ended line per decoded key press;
// the link collects the bytes of its reads and hands on the key text of every
// whole line whose repeat counter is "00" (the first frame of a press).
// Everything runs on the user-interface thread, driven by the socket's
// notifications.

#include "remote/LircLines.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>

namespace kt {

class TLircLink : public QObject {
 public:
  static constexpr quint16 kPort = 8765;
  // A server that takes longer than this to accept the connection counts as
  // unreachable.
  static constexpr int kConnectMs = 5000;

  TLircLink();
  ~TLircLink() override;

  // Opening an open link does nothing; closing a closed one does nothing.
  // A link the server has closed counts as closed: the next opening connects
  // afresh.
  void Open();
  void Close();
  bool IsOpen() const;
  bool IsConnected() const;

  // Set by the first failure (refused, unreachable, a read error) and never
  // cleared. A connection the server closes is no failure.
  bool LinkError = false;

  // The key text of every accepted line, in the order the lines arrived.
  std::function<void(std::string_view keyText)> OnKeyText;
  // Once, at the first failure.
  std::function<void()> OnError;

 private:
  void Read();
  void Failed();

  QTcpSocket socket_;
  QTimer connectTimer_;
  TLircLineBuffer lines_;
};

}  // namespace kt
