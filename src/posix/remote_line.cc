// SPDX-License-Identifier: MIT
#include "posix/remote_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "codec/cp437.h"
#include "codec/telnet.h"
#include "posix/clock.h"
#include "posix/host_source.h"
#include "posix/remote_io.h"
#include "posix/signals.h"

namespace zarvo {

namespace {

// Reads errno, so call it straight after the failed call, before another library call can
// overwrite the value.
std::string Reason() { return std::strerror(errno); }

/// Connects the socket `fd` without blocking, by `until` on the monotonic
/// clock. A signal the door acts on (the host's, the sysop's Ctrl-C) breaks
/// the wait off: a failure marked remoteLost, so no other address is tried.
Status ConnectWithin(int fd, const sockaddr* address, socklen_t length, int64_t until) {
  // The flags as found are kept, because a successful connect puts them back at the end. On a
  // failure they stay changed, and the caller closes the socket instead.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return Status::Fail(Reason());
  if (connect(fd, address, length) != 0) {
    // An interrupted connect carries on in the background just as EINPROGRESS does, so both are
    // waited for below and connect is not called again.
    if (errno != EINPROGRESS && errno != EINTR) return Status::Fail(Reason());
    for (;;) {
      if (TerminationPending() || SysopSignalPending())
        return Status::RemoteLost(std::strerror(EINTR));
      // Worked out anew on each round, so wake-ups do not lengthen the wait. The deadline is
      // shared by the host's addresses: with a limit of 10 s and 7 s spent on the first, the
      // second has 3 s left.
      const int64_t left = until - WallClock::MonotonicMs();
      if (left <= 0) return Status::Fail(std::strerror(ETIMEDOUT));
      pollfd fds[2] = {{fd, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
      const int ready = poll(fds, WakeFd() >= 0 ? 2 : 1, static_cast<int>(left));
      // Drained so that an old wake-up does not end the next poll at once; the loop then checks
      // the pending signals again before it waits.
      if (ready > 0 && fds[1].revents) DrainWake();
      if (ready > 0 && fds[0].revents) break;
    }
    // A socket turns writable when its connect fails as well as when it succeeds; only SO_ERROR
    // tells which of the two happened.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) return Status::Fail(std::strerror(error));
  }
  if (fcntl(fd, F_SETFL, flags) != 0) return Status::Fail(Reason());
  return Status::Ok();
}

}  // namespace

int RemoteLine::in() const {
  switch (kind_) {
    case Kind::kNone: return -1;
    case Kind::kKeyboard:
    case Kind::kStdio: return STDIN_FILENO;
    case Kind::kSerial: return owned_.get();
    // A connection made by OpenTcp is in owned_. A descriptor the host handed over is only in
    // plan_.fd, which is why Close never closes it.
    case Kind::kSocket: return owned_.valid() ? owned_.get() : plan_.fd;
  }
  return -1;
}

int RemoteLine::out() const {
  switch (kind_) {
    case Kind::kNone:
    case Kind::kKeyboard: return -1;
    case Kind::kStdio: return STDOUT_FILENO;
    case Kind::kSerial:
    case Kind::kSocket: return in();
  }
  return -1;
}

Status RemoteLine::OpenSerial(const std::string& path, const std::string& baudText) {
  Status s = CheckSerialSpeed(baudText, plan_.name);
  if (!s.ok) return s;
  // O_NOCTTY keeps the device from becoming the door's controlling terminal, and O_NONBLOCK keeps
  // open from waiting for a carrier.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return Status::Fail("cannot open " + plan_.name + ": " + Reason());
  s = ConfigureSerial(fd.get(), baudText, plan_.name);
  if (!s.ok) return s;
  // The members change only after each step has succeeded. On an earlier return the local UniqueFd
  // closes the device and the remote line still counts as not open.
  kind_ = Kind::kSerial;
  owned_ = std::move(fd);
  return Status::Ok();
}

Status RemoteLine::OpenDescriptor(int fd, std::optional<bool> telnet) {
  struct stat st;
  if (fstat(fd, &st) != 0) return Status::Fail("cannot use " + plan_.name + ": " + Reason());
  // Only a port mapped to fd:N is checked here. A connection from OpenTcp arrives with a kTcp
  // mapping and passes by.
  if (plan_.mapping.kind == RemoteMapping::Kind::kFd) {
    // The sysop's fd:N is held to what the drop files' descriptors are.
    using Kind = DropFileSource::DescriptorKind;
    const Kind kind = DescribeDescriptor(fd);
    const std::string n = "descriptor " + std::to_string(fd);
    std::string fault;
    if (kind == Kind::kOwn) fault = n + " is the door's own";
    else if (kind == Kind::kOther) fault = n + " is neither a terminal nor a socket";
    else if (kind == Kind::kTerminal && fd <= 2) fault = n + " is the local screen's";
    if (!fault.empty()) return Status::Fail("cannot use " + plan_.name + ": " + fault);
  }
  kind_ = Kind::kSocket;
  // The setting wins, then the caller's argument, then the descriptor's type. With no setting, an
  // fd:N mapping brings no default, so a socket speaks telnet and a terminal does not.
  telnet_ = settings_.telnet.value_or(telnet.value_or(S_ISSOCK(st.st_mode)));
  return Status::Ok();
}

Status RemoteLine::OpenTcp(const RemoteMapping& mapping) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int looked = getaddrinfo(mapping.host.c_str(), mapping.port.c_str(), &hints, &found);
  if (looked != 0)
    return Status::Fail("cannot connect " + plan_.name + ": " + gai_strerror(looked));
  std::string why = "no address";
  UniqueFd fd;
  // One bound for all of the host's addresses together.
  const int64_t until = WallClock::MonotonicMs() + int64_t{1000} * settings_.connectTimeoutSeconds;
  // The loop ends at the first address that connects. A failed attempt resets fd, which lets the
  // loop go on, and `why` keeps the latest reason for the report.
  for (addrinfo* a = found; a && !fd.valid(); a = a->ai_next) {
    fd.Reset(socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    if (!fd.valid()) {
      why = Reason();
      continue;
    }
    Status s = ConnectWithin(fd.get(), a->ai_addr, a->ai_addrlen, until);
    if (!s.ok) {
      why = s.message;
      fd.Reset();
      if (s.remoteLost) break;  // a signal: the door acts on it
    }
  }
  freeaddrinfo(found);
  if (!fd.valid()) return Status::Fail("cannot connect " + plan_.name + ": " + why);
  const int on = 1;
  // Small writes, such as a single echoed key, go out at once instead of being held back to be
  // joined with later ones. The result is ignored, since the connection works without this option.
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Ownership moves first, so that in() and out() find the connection once OpenDescriptor sets the
  // kind. Telnet is the default for a connection the door makes.
  owned_ = std::move(fd);
  return OpenDescriptor(owned_.get(), true);
}

Status RemoteLine::Open(const CallerDescription& caller) {
  if (Status s = PlanRemote(caller, lookup_, settings_, &plan_); !s.ok) return s;
  if (plan_.kind == RemotePlan::Kind::kKeyboard) {
    kind_ = Kind::kKeyboard;
    // Local mode returns before AttachWriter, so the writer has no descriptor; in that state it
    // reports each write as sent in full.
    erase_ = SetUpKeyboard(saved_, false);
    return Status::Ok();
  }
  // Keys typed at the local keyboard do not echo while the caller is connected.
  if (plan_.kind != RemotePlan::Kind::kStdio) {
    SetUpKeyboard(saved_, false);
    // Remembered for DropSysopKeys, which may flush standard input only when it is a terminal and
    // the plan does not put the caller there.
    sysopKeyboard_ = isatty(STDIN_FILENO);
  }
  Status s;
  switch (plan_.kind) {
    case RemotePlan::Kind::kKeyboard: break;
    case RemotePlan::Kind::kStdio:
      kind_ = Kind::kStdio;
      SetUpKeyboard(saved_, true);
      if (isatty(STDIN_FILENO)) SetHangUpIsLostLine(true);
      RawOutput(saved_, STDOUT_FILENO);
      telnet_ = PlannedTelnet(plan_, settings_);
      break;
    case RemotePlan::Kind::kDescriptor: s = OpenDescriptor(plan_.fd, plan_.telnetDefault); break;
    case RemotePlan::Kind::kTcp: s = OpenTcp(plan_.mapping); break;
    case RemotePlan::Kind::kDevice:
      s = OpenSerial(plan_.path, caller.baudText);
      telnet_ = PlannedTelnet(plan_, settings_);
      break;
  }
  if (!s.ok) return s;
  AttachWriter();
  // The client neither echoes the caller's keys itself nor waits for go-ahead.
  if (telnet_) return WriteFd(out(), kTelnetOffer, plan_.name, appends_);
  return Status::Ok();
}

void RemoteLine::AttachWriter() {
  if (kind_ == Kind::kSocket || kind_ == Kind::kStdio) SetKeepAlive(out());
  const bool utf8 = plan_.remoteUtf8, telnet = telnet_;
  RemoteWriter::Encoder encode;
  // Without either every byte stands for itself: no table to make.
  if (utf8 || telnet) {
    encode = [utf8, telnet](std::string_view bytes) {
      std::string out(bytes);
      // The code page has to come before the escaping. Byte 255 becomes a UTF-8 sequence without
      // any 255 in it; escaped first, it would be two bytes, and the caller would see two
      // characters.
      if (utf8) out = Cp437ToUtf8(out);
      if (telnet) out = TelnetEscape(out);
      return out;
    };
  }
  writer_.Attach(out(), plan_.name, encode, settings_.lineTimeoutSeconds * 1000);
}

Status RemoteLine::SendRaw(std::string_view bytes) {
  if (!open() || keyboard()) return Status::Ok();
  return WriteFd(out(), bytes, plan_.name, appends_);
}

void RemoteLine::SetUtf8(bool utf8) {
  if (!open() || keyboard() || plan_.remoteUtf8 == utf8) return;
  plan_.remoteUtf8 = utf8;
  // The encoder holds copies of both flags, and the writer's table of encoded bytes is built from
  // it, so a changed flag takes effect only by attaching again.
  AttachWriter();
}

void RemoteLine::Close(int holdPort) {
  // Kept because kind_ is reset before the local mode branch below still needs it.
  const Kind kind = kind_;
  // Detaching puts the descriptor's saved flags back, so it has to come before the descriptor
  // closes. For a handed-over descriptor this returns the flags to the host as they were.
  writer_.Detach();
  // Needs the port still open, so it runs before owned_ is reset.
  if (kind == Kind::kSerial && holdPort != 0) HoldModemLines(owned_.get());
  owned_.Reset();
  kind_ = Kind::kNone;
  if (kind == Kind::kKeyboard && holdPort != 0) {
    // In local mode the port's modem lines are still held up, as the board
    // expects; a port that is not there is no failure.
    RemoteMapping mapping;
    if (PortMapping(lookup_, holdPort, &mapping).ok &&
        mapping.kind == RemoteMapping::Kind::kDevice) {
      const UniqueFd port(::open(mapping.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
      if (port.valid() && isatty(port.get())) HoldModemLines(port.get());
    }
  }
}

void RemoteLine::DropSysopKeys() {
  // Discards input received but not yet read. Without the guard this could throw away keys of a
  // caller who is on standard input.
  if (sysopKeyboard_) tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace zarvo
