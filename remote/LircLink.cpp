#include "remote/LircLink.h"

#include <QHostAddress>

namespace kt {

TLircLink::TLircLink() {
  socket_.setObjectName(QStringLiteral("ClientSocket1"));
  connectTimer_.setSingleShot(true);
  connectTimer_.setInterval(kConnectMs);
  connect(&connectTimer_, &QTimer::timeout, this, [this] {
    if (socket_.state() != QAbstractSocket::ConnectedState) Failed();
  });
  connect(&socket_, &QTcpSocket::connected, this, [this] { connectTimer_.stop(); });
  connect(&socket_, &QTcpSocket::readyRead, this, [this] { Read(); });
  connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    // The server ending the connection is no failure: the link is closed
    // quietly and opened again by the next opening.
    if (e == QAbstractSocket::RemoteHostClosedError) {
      connectTimer_.stop();
      socket_.abort();
      lines_.Clear();
      return;
    }
    Failed();
  });
}

TLircLink::~TLircLink() {
  // No notification may reach a half-destroyed owner.
  socket_.disconnect(this);
  socket_.abort();
}

bool TLircLink::IsOpen() const { return socket_.state() != QAbstractSocket::UnconnectedState; }
bool TLircLink::IsConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

void TLircLink::Open() {
  if (IsOpen()) return;
  lines_.Clear();
  socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), kPort);
  connectTimer_.start();
}

void TLircLink::Close() {
  connectTimer_.stop();
  if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
  lines_.Clear();
}

void TLircLink::Read() {
  // The socket does not announce data that arrives while its announcement is
  // being handled (a command that runs for a while), so everything waiting is
  // read before the handler returns.
  while (IsConnected() && socket_.bytesAvailable() > 0) {
    const QByteArray bytes = socket_.readAll();
    for (const std::string& line : lines_.Feed(std::string_view(bytes.constData(), size_t(bytes.size())))) {
      const std::optional<std::string> key = KeyTextOf(line);
      if (!key) continue;
      if (OnKeyText) OnKeyText(*key);
      // The handler may have closed the link (a learn that ended): the rest
      // of this read belongs to no one.
      if (!IsConnected()) return;
    }
  }
}

void TLircLink::Failed() {
  Close();
  if (LinkError) return;
  LinkError = true;
  if (OnError) OnError();
}

}  // namespace kt
