/*
 * Frames CBOR maps over a non-blocking socket, with one byte queue for each direction. Send
 * appends to the outgoing queue and WriteQueued sends what the socket accepts, leaving the rest to
 * the write notifier or Flush. ReadMessages gathers incoming bytes and hands each complete map to
 * the message handler. A failed send, malformed input and the peer's end all lead to Close, after
 * which fd_ is -1 and Send does nothing.
 */
#include "platform/browser/BrowserChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCborValue>
#include <QDeadlineTimer>
#include <QtEndian>
#include <cerrno>

namespace platform {
namespace {

constexpr qsizetype kLengthBytes = 4;
// Pages and scripts are a few kilobytes; a length past this is a broken stream, not a message.
constexpr quint32 kMaxMessageBytes = 64u << 20;
constexpr qsizetype kReadChunk = 64 * 1024;

}  // namespace

BrowserChannel::BrowserChannel(int socket_fd, MessageHandler message, ClosedHandler closed)
    : fd_(socket_fd), message_(std::move(message)), closed_(std::move(closed)) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
  // A socket with room counts as writable, so with nothing queued an enabled write notifier would
  // keep firing.
  writable_->setEnabled(false);
  // Both run on the event loop of this thread.
  QObject::connect(readable_.get(), &QSocketNotifier::activated, readable_.get(), [this] { ReadMessages(); });
  QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(), [this] { WriteQueued(); });
}

// Does not run the closed handler. The notifiers go first so that neither watches a closed
// descriptor.
BrowserChannel::~BrowserChannel() {
  readable_.reset();
  writable_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool BrowserChannel::IsOpen() const { return fd_ >= 0; }

void BrowserChannel::Send(const QCborMap& message) {
  if (!IsOpen()) return;
  const QByteArray body = message.toCborValue().toCbor();
  char length[kLengthBytes];
  // A 300-byte body gets the prefix 00 00 01 2C.
  qToBigEndian(static_cast<quint32>(body.size()), length);
  queued_.append(length, kLengthBytes).append(body);
  WriteQueued();
}

void BrowserChannel::WriteQueued() {
  while (IsOpen() && !queued_.isEmpty()) {
    const ssize_t sent = ::send(fd_, queued_.constData(), static_cast<size_t>(queued_.size()), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent <= 0) return Close();
    // After a partial send the unsent tail stays at the front, which keeps the byte order.
    queued_.remove(0, sent);
  }
  if (IsOpen()) writable_->setEnabled(!queued_.isEmpty());
}

// Needs no event loop: poll waits for room within the time left, then WriteQueued sends.
void BrowserChannel::Flush(int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  while (IsOpen() && !queued_.isEmpty() && !deadline.hasExpired()) {
    pollfd ready{fd_, POLLOUT, 0};
    ::poll(&ready, 1, static_cast<int>(deadline.remainingTime()));
    WriteQueued();
  }
}

void BrowserChannel::ReadMessages() {
  bool ended = false;
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got > 0) {
      received_.append(chunk, got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes mean the peer has ended; EAGAIN only means nothing more is waiting now.
    ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  // What the other end sent before it went still counts.
  qsizetype used = 0;
  // With 10 bytes held and a length of 3, one message uses 7; the other 3 cannot hold a prefix and
  // wait for the next read. IsOpen is checked each round because the handler may call Send, which
  // can close the channel.
  while (IsOpen() && received_.size() - used >= kLengthBytes) {
    const auto length = qFromBigEndian<quint32>(received_.constData() + used);
    if (length > kMaxMessageBytes) return Close();
    if (received_.size() - used - kLengthBytes < static_cast<qsizetype>(length)) break;
    const QCborValue value = QCborValue::fromCbor(received_.mid(used + kLengthBytes, length));
    used += kLengthBytes + length;
    if (!value.isMap()) return Close();
    message_(value.toMap());
  }
  received_.remove(0, used);
  if (ended) Close();
}

void BrowserChannel::Close() {
  if (!IsOpen()) return;
  // The notifiers go once their own signal has returned: Close may run inside it.
  readable_->setEnabled(false);
  writable_->setEnabled(false);
  readable_.release()->deleteLater();
  writable_.release()->deleteLater();
  ::close(fd_);
  // Set before the handler runs, so that it finds the channel closed and a repeated Close returns
  // at once.
  fd_ = -1;
  closed_();
}

}  // namespace platform
