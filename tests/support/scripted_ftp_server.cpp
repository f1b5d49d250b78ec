/*
 * Plays scripted FTP conversations on a loopback port. The builder functions make Action values; a
 * server thread accepts connections one after another, and a Session plays the script that belongs
 * to the connection's number. Each command line is compared with the next step, whose actions then
 * send replies, wait, or open, feed and drain a data connection. Lines received, errors and data
 * gather in Impl under its mutex, where the test thread reads them. The destructor wakes the
 * thread through a pipe and joins it before it closes the descriptors they share.
 */
#include "tests/support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ftptest {

Action reply(std::string bytes) {
  Action a;
  a.kind = Action::Send;
  a.text = std::move(bytes);
  return a;
}

// The gap lies between parts, not before the first: three parts with a gapMs of 50 take about 100
// ms.
Action chunks(std::vector<std::string> parts, int gapMs) {
  Action a;
  a.kind = Action::SendChunks;
  a.parts = std::move(parts);
  a.ms = gapMs;
  return a;
}

Action pause(int ms) {
  Action a;
  a.kind = Action::Pause;
  a.ms = ms;
  return a;
}

Action closeControl() {
  Action a;
  a.kind = Action::Close;
  return a;
}

// The flag reaches closeFd as its reset argument, so the client sees a connection reset instead of
// an orderly end.
Action resetControl() {
  Action a = closeControl();
  a.flag = true;
  return a;
}

Action silence() {
  Action a;
  a.kind = Action::Silence;
  return a;
}

// The text is a template that openPassive fills in once the port is known. An empty one opens the
// listener without sending a reply.
Action pasv(std::string format) {
  Action a;
  a.kind = Action::OpenPassive;
  a.text = std::move(format);
  return a;
}

Action connectActive() {
  Action a;
  a.kind = Action::ConnectActive;
  return a;
}

Action dataSend(std::string bytes) {
  Action a;
  a.kind = Action::DataSend;
  a.text = std::move(bytes);
  return a;
}

// Only the count is stored; the bytes are made block by block while they are sent, so a huge
// transfer needs no buffer of its size.
Action dataSendPattern(uint64_t n) {
  Action a;
  a.kind = Action::DataSendPattern;
  a.count = n;
  return a;
}

// The flag makes receiveData keep the bytes for dataReceived(); without it they are only counted.
Action dataReceive() {
  Action a;
  a.kind = Action::DataReceive;
  a.flag = true;
  return a;
}

Action dataDiscard() {
  Action a;
  a.kind = Action::DataReceive;
  return a;
}

// Ends the data connection after n bytes even if the client has more to send. An n of 0 sets no
// limit.
Action dataReceiveThenClose(uint64_t n) {
  Action a = dataReceive();
  a.count = n;
  return a;
}

Action dataClose() {
  Action a;
  a.kind = Action::DataClose;
  return a;
}

Action dataReset() {
  Action a = dataClose();
  a.flag = true;
  return a;
}

// The byte at position i is i % 251, so blocks made separately join without a seam: offset 250 and
// n 3 give 250, 0, 1. As 251 does not divide 65536, the second 64 KB block starts with 25, and a
// lost or repeated block shows.
std::string patternBytes(uint64_t offset, size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((offset + i) % 251);
  return out;
}

namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Stopped };

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Sets fd to -1, so closing again does nothing. With reset, a linger time of zero makes close()
// drop unsent data and send a reset.
void closeFd(int& fd, bool reset = false) {
  if (fd < 0) return;
  if (reset) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  ::close(fd);
  fd = -1;
}

// Quotes and backslashes are written in hex too, so the result reads one way only: a carriage
// return becomes \x0D and a quote \x22.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

// Telnet commands on the control stream (ABOR is sent after IAC IP IAC DM)
// are not part of the command text.
std::string withoutTelnet(const std::string& line) {
  // For FF F4 FF F2 "ABOR" both pairs are skipped and "ABOR" is left. A single FF at the very end
  // has no command byte after it and is kept.
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c != 0xFF || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    unsigned char cmd = static_cast<unsigned char>(line[i + 1]);
    // A doubled FF stands for one data byte FF.
    if (cmd == 0xFF) {
      out += line[i + 1];
      i += 1;
    } else if (cmd >= 251 && cmd <= 254) {  // WILL WONT DO DONT + option
      // With the loop's own increment this passes three bytes. If the line ends before the option,
      // the loop simply ends.
      i += 2;
    } else {
      i += 1;
    }
  }
  return out;
}

// A final '*' makes the rest a prefix: "RETR *" takes "RETR a.txt", and "*" alone takes any line.
// Otherwise the whole line must be equal, upper and lower case included.
bool matches(const std::string& expect, const std::string& line) {
  if (!expect.empty() && expect.back() == '*')
    return line.compare(0, expect.size() - 1, expect, 0, expect.size() - 1) == 0;
  return line == expect;
}

// Only s is converted to upper case, so the prefix must be given in upper case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the pattern is not
  // expanded again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// A loopback address of the server's family, port 0: where it listens.
sockaddr_storage loopbackOf(bool ipv6) {
  sockaddr_storage a{};
  if (ipv6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(a);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  return a;
}

// bind and connect are given the length that fits the address family, not that of the larger
// storage type.
socklen_t sizeOf(const sockaddr_storage& a) {
  return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

uint16_t portOf(const sockaddr_storage& a) {
  return ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(a).sin6_port
                                       : reinterpret_cast<const sockaddr_in&>(a).sin_port);
}

// "PORT h1,h2,h3,h4,p1,p2" or "EPRT |1|host|port|" to an IPv4 address, or
// "EPRT |2|host|port|" to an IPv6 one.
bool parseDataAddress(const std::string& line, sockaddr_storage& out) {
  out = {};
  auto& v4 = reinterpret_cast<sockaddr_in&>(out);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
  std::string arg = line.size() > 5 ? line.substr(5) : "";
  if (startsWithNoCase(line, "PORT ")) {
    unsigned v[6];
    // The extra %c converts only if something follows the sixth number, so sscanf gives 7 for
    // trailing text and 6 for a clean address.
    char tail;
    if (std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &tail) != 6)
      return false;
    for (unsigned x : v)
      if (x > 255) return false;
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3]);
    // The port comes as high and low byte: 8,73 is 8 * 256 + 73 = 2121.
    v4.sin_port = htons(static_cast<uint16_t>(v[4] << 8 | v[5]));
    return true;
  }
  if (startsWithNoCase(line, "EPRT ") && arg.size() > 1) {
    char d = arg[0];
    std::vector<std::string> f;
    size_t from = 1;
    for (size_t at; (at = arg.find(d, from)) != std::string::npos; from = at + 1)
      f.push_back(arg.substr(from, at - from));
    if (f.size() != 3 || (f[0] != "1" && f[0] != "2")) return false;
    unsigned long p = std::strtoul(f[2].c_str(), nullptr, 10);
    // strtoul gives 0 for text without digits, so that is refused here as well.
    if (p == 0 || p > 65535) return false;
    if (f[0] == "1") {
      v4.sin_family = AF_INET;
      v4.sin_port = htons(static_cast<uint16_t>(p));
      return ::inet_pton(AF_INET, f[1].c_str(), &v4.sin_addr) == 1;
    }
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(p));
    return ::inet_pton(AF_INET6, f[1].c_str(), &v6.sin6_addr) == 1;
  }
  return false;
}

}  // namespace

struct ScriptedFtpServer::Impl {
  std::vector<Script> scripts;
  Options options;
  int listenFd = -1;
  int wake[2] = {-1, -1};
  uint16_t port = 0;
  std::thread thread;

  // Guards the fields from received to finished, which the server thread writes while the test may
  // read them. Scripts, options, port and descriptors are set before the thread starts and need no
  // lock.
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> received;
  std::vector<std::string> errors;
  std::string data;
  uint64_t dataCount = 0;
  uint32_t accepted = 0;
  size_t finished = 0;

  // Waits until fd is ready for events, ms pass (-1: no limit) or the server
  // stops. Once stopping, the wake pipe stays readable, so every later wait
  // returns at once.
  Wait wait(int fd, short events, int ms) const {
    pollfd p[2] = {{fd, events, 0}, {wake[0], POLLIN, 0}};
    // A fixed deadline, so that a poll restarted after a signal waits only for the time that is
    // left.
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int left = -1;
      if (ms >= 0) {
        auto d = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Clamped to 0, because poll takes a negative value as no limit.
        left = d.count() > 0 ? static_cast<int>(d.count()) : 0;
      }
      int r = ::poll(p, 2, left);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Wait::Ready;  // let the caller's own call report it
      // Looked at before fd, so stopping wins even if the client has sent something at the same
      // moment.
      if (p[1].revents) return Wait::Stopped;
      if (r == 0) return Wait::TimedOut;
      if (p[0].revents) return Wait::Ready;
    }
  }

  // Sleeps by polling the wake pipe, so the destructor need not wait out a long pause. True after
  // the full time, false if the server is stopping.
  bool sleepFor(int ms) const {
    pollfd p{wake[0], POLLIN, 0};
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      auto d = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (d.count() <= 0) return true;
      int r = ::poll(&p, 1, static_cast<int>(d.count()));
      if (r > 0) return false;
    }
  }

  void error(std::string what) {
    std::lock_guard lock(mutex);
    errors.push_back(std::move(what));
  }

  void run();
};

namespace {

// One control connection playing one script.
class Session {
 public:
  // Takes over fd and closes it in the destructor. The server and the script are held by reference
  // and must outlive the session.
  Session(ScriptedFtpServer::Impl& server, int fd, uint32_t number, const Script& script)
      : s_(server), ctl_(fd), script_(script), prefix_("conn " + std::to_string(number)) {}
  ~Session() {
    closeFd(ctl_);
    closeFd(pasvFd_);
    closeFd(dataFd_);
  }

  void run() {
    if (runActions(script_.greeting, prefix_ + " greeting") == Flow::Continue) dialog();
    // After silence the connection stays open, and the client's lines are still read and recorded
    // but not answered.
    if (flow_ == Flow::Silenced) waitForClose();
    // step_ counts the steps already matched. If the client leaves after two of three, it is 2 and
    // the message names step 3.
    if (step_ < script_.steps.size() && flow_ != Flow::Stopped)
      s_.error(prefix_ + ": ended (" + why_ + ") before step " + std::to_string(step_ + 1) + " " +
               quoted(script_.steps[step_].expect));
  }

 private:
  // Once flow_ has left Continue it does not go back: the remaining actions are skipped and
  // dialog() ends.
  enum class Flow { Continue, Closed, Silenced, Stopped };
  enum class Read { Line, Eof, TimedOut, Stopped };

  void dialog() {
    while (flow_ == Flow::Continue) {
      std::string line;
      Read r = readLine(line);
      if (r == Read::Stopped) {
        flow_ = Flow::Stopped;
        return;
      }
      if (r != Read::Line) {
        why_ = r == Read::Eof ? "client closed" : "no command within the safety time-out";
        // With steps left, run() reports the early end itself; reporting it here too would give
        // two errors for one cause.
        if (r == Read::TimedOut && step_ >= script_.steps.size()) s_.error(prefix_ + ": " + why_);
        return;
      }
      std::string command = withoutTelnet(line);
      // Remembered before the step is matched, so that a connectActive() among this step's own
      // actions already finds the address. The latest one counts.
      if (startsWithNoCase(command, "PORT ") || startsWithNoCase(command, "EPRT ")) lastPort_ = command;
      if (refusesFeatUnasked(command)) continue;
      if (step_ < script_.steps.size()) {
        const Step& step = script_.steps[step_];
        std::string where = prefix_ + " step " + std::to_string(step_ + 1);
        if (matches(step.expect, command)) {
          // Advanced before the actions run, so a step whose actions close the connection counts
          // as played.
          ++step_;
          runActions(step.actions, where);
        } else {
          // step_ stays where it is, so the next command is compared with the same step again.
          s_.error(where + ": expected " + quoted(step.expect) + ", got " + quoted(line));
          sendControl("500 unexpected command\r\n");
        }
      } else if (startsWithNoCase(command, "QUIT") && command.size() == 4) {
        // A QUIT after the last step needs no step of its own; any other command there is an
        // error.
        sendControl("221 bye\r\n");
        why_ = "QUIT";
        return;
      } else {
        s_.error(prefix_ + ": unexpected command after the script: " + quoted(line));
        sendControl("500 unexpected command\r\n");
      }
    }
  }

  // A FEAT that no step asks for is refused as a server of the old commands
  // would refuse it, and left out of received(): transcripts stay those of
  // the exchange under test.
  bool refusesFeatUnasked(const std::string& command) {
    if (!(startsWithNoCase(command, "FEAT") && command.size() == 4)) return false;
    if (step_ < script_.steps.size() && startsWithNoCase(script_.steps[step_].expect, "FEAT")) return false;
    {
      std::lock_guard lock(s_.mutex);
      // The last entry is this very FEAT: readLine has just added it, and no other session runs at
      // the same time.
      s_.received.pop_back();
    }
    sendControl("500 unexpected command\r\n");
    return true;
  }

  void waitForClose() {
    for (;;) {
      std::string line;
      Read r = readLine(line);
      // Each line starts the safety time-out anew, so the error means that the client was quiet
      // for that long and still connected.
      if (r == Read::Line) continue;
      if (r == Read::TimedOut) s_.error(prefix_ + ": client still connected after silence");
      return;
    }
  }

  Read readLine(std::string& line) {
    for (;;) {
      size_t end = in_.find("\r\n");
      if (end != std::string::npos) {
        line = in_.substr(0, end);
        // What follows the CR LF stays in in_, so two commands sent together are returned by two
        // calls.
        in_.erase(0, end + 2);
        std::lock_guard lock(s_.mutex);
        // The raw line is recorded, with its Telnet bytes; dialog() strips them from its own copy.
        s_.received.push_back(line);
        return Read::Line;
      }
      Wait w = s_.wait(ctl_, POLLIN, s_.options.safetyMs);
      if (w == Wait::Stopped) return Read::Stopped;
      if (w == Wait::TimedOut) {
        if (!in_.empty()) s_.error(prefix_ + ": unterminated line " + quoted(in_));
        return Read::TimedOut;
      }
      char buf[4096];
      ssize_t n = ::recv(ctl_, buf, sizeof buf, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        if (!in_.empty()) s_.error(prefix_ + ": unterminated line at close " + quoted(in_));
        in_.clear();
        return Read::Eof;
      }
      in_.append(buf, static_cast<size_t>(n));
    }
  }

  enum class Sent { Ok, PeerGone, TimedOut, Stopped };

  // Sends first and waits only when the socket buffer is full. The safety time-out applies to each
  // wait, not to the whole transfer.
  Sent sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
      ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
      if (k > 0) {
        p += k;
        n -= static_cast<size_t>(k);
        continue;
      }
      if (k < 0 && errno == EINTR) continue;
      if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Sent::PeerGone;
      Wait w = s_.wait(fd, POLLOUT, s_.options.safetyMs);
      if (w == Wait::Stopped) return Sent::Stopped;
      if (w == Wait::TimedOut) return Sent::TimedOut;
    }
    return Sent::Ok;
  }

  // A failed control send ends the script: the client is gone or stuck.
  bool sendControl(const std::string& bytes) {
    if (ctl_ < 0) return false;
    Sent r = sendAll(ctl_, bytes.data(), bytes.size());
    if (r == Sent::Ok) return true;
    if (r == Sent::Stopped) {
      flow_ = Flow::Stopped;
    } else {
      why_ = r == Sent::TimedOut ? "client stopped reading replies" : "client closed";
      if (r == Sent::TimedOut) s_.error(prefix_ + ": " + why_);
      flow_ = Flow::Closed;
    }
    return false;
  }

  // The client may close a data connection to abort; only a stuck client is
  // an error.
  bool sendData(const char* p, size_t n, const std::string& where) {
    // If the client has closed the data connection, the result is false but flow_ is unchanged, so
    // later actions, such as a reply on the control connection, still run.
    Sent r = sendAll(dataFd_, p, n);
    if (r == Sent::TimedOut) s_.error(where + ": client stopped reading data");
    if (r == Sent::Stopped) flow_ = Flow::Stopped;
    return r == Sent::Ok;
  }

  Flow runActions(const std::vector<Action>& actions, const std::string& where) {
    for (const Action& a : actions) {
      if (flow_ != Flow::Continue) break;
      run(a, where);
    }
    return flow_;
  }

  void run(const Action& a, const std::string& where) {
    switch (a.kind) {
      case Action::Send:
        sendControl(a.text);
        break;
      case Action::SendChunks:
        for (size_t i = 0; i < a.parts.size() && flow_ == Flow::Continue; ++i) {
          if (i > 0 && !s_.sleepFor(a.ms)) flow_ = Flow::Stopped;
          else sendControl(a.parts[i]);
        }
        break;
      case Action::Pause:
        if (!s_.sleepFor(a.ms)) flow_ = Flow::Stopped;
        break;
      case Action::Close:
        closeFd(ctl_, a.flag);
        why_ = "script closed the connection";
        flow_ = Flow::Closed;
        break;
      case Action::Silence:
        why_ = "silence";
        flow_ = Flow::Silenced;
        break;
      case Action::OpenPassive:
        openPassive(a.text, where);
        break;
      case Action::ConnectActive:
        connectActive(where);
        break;
      case Action::DataSend:
        if (haveData(where)) sendData(a.text.data(), a.text.size(), where);
        break;
      case Action::DataSendPattern:
        if (haveData(where)) {
          for (uint64_t off = 0; off < a.count;) {
            // Sent in blocks of at most 64 KB: a count of 100000 goes out as 65536 and then 34464
            // bytes, the second starting at offset 65536 of the pattern.
            std::string block = patternBytes(off, static_cast<size_t>(std::min<uint64_t>(a.count - off, 65536)));
            if (!sendData(block.data(), block.size(), where)) break;
            off += block.size();
          }
        }
        break;
      case Action::DataReceive:
        if (haveData(where)) receiveData(a.count, a.flag, where);
        break;
      case Action::DataClose:
        // If no data action has accepted the passive connection yet, it is accepted first, so that
        // the client sees a connection that opens and ends without data.
        if (dataFd_ < 0 && pasvFd_ >= 0) haveData(where);
        closeFd(dataFd_, a.flag);
        break;
    }
  }

  void openPassive(const std::string& format, const std::string& where) {
    // A new listener replaces whatever data channel was there, so a session has one at a time.
    closeFd(pasvFd_);
    closeFd(dataFd_);
    sockaddr_storage addr = loopbackOf(s_.options.ipv6);
    pasvFd_ = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t len = sizeof addr;
    if (pasvFd_ < 0 || ::bind(pasvFd_, reinterpret_cast<sockaddr*>(&addr), sizeOf(addr)) != 0 ||
        ::listen(pasvFd_, 4) != 0 ||
        ::getsockname(pasvFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      s_.error(where + ": cannot open a passive listener: " + std::strerror(errno));
      closeFd(pasvFd_);
      return;
    }
    // The client may withdraw between poll and accept4; on a blocking listener, accept4 would then
    // hang.
    setNonBlocking(pasvFd_);
    uint16_t port = portOf(addr);
    std::string p1 = std::to_string(port >> 8), p2 = std::to_string(port & 0xFF);
    std::string text = format;
    // For port 2121, p1 is 8 and p2 is 73, so {addr} becomes 127,0,0,1,8,73. {port} gives the
    // number whole, as an EPSV reply needs it.
    replaceAll(text, "{addr}", "127,0,0,1," + p1 + "," + p2);
    replaceAll(text, "{p1}", p1);
    replaceAll(text, "{p2}", p2);
    replaceAll(text, "{port}", std::to_string(port));
    if (!text.empty()) sendControl(text);
  }

  void connectActive(const std::string& where) {
    closeFd(pasvFd_);
    closeFd(dataFd_);
    const std::string& last = lastPort_;
    sockaddr_storage addr;
    if (last.empty() || !parseDataAddress(last, addr)) {
      s_.error(where + ": no usable PORT/EPRT address" + (last.empty() ? "" : " in " + quoted(last)));
      return;
    }
    dataFd_ = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int r = dataFd_ < 0 ? -1 : ::connect(dataFd_, reinterpret_cast<sockaddr*>(&addr), sizeOf(addr));
    // A non-blocking connect goes on in the background; the socket turns writable when it has
    // ended, and SO_ERROR tells how.
    if (r != 0 && errno == EINPROGRESS) {
      Wait w = s_.wait(dataFd_, POLLOUT, s_.options.safetyMs);
      if (w == Wait::Stopped) {
        flow_ = Flow::Stopped;
        closeFd(dataFd_);
        return;
      }
      // Holds if the wait times out, so that case takes the same error path as a refused
      // connection.
      int err = ETIMEDOUT;
      socklen_t len = sizeof err;
      if (w == Wait::Ready) ::getsockopt(dataFd_, SOL_SOCKET, SO_ERROR, &err, &len);
      errno = err;
      r = err == 0 ? 0 : -1;
    }
    if (r != 0) {
      s_.error(where + ": cannot connect to " + quoted(last) + ": " + std::strerror(errno));
      closeFd(dataFd_);
    }
  }

  // The data connection, accepting the passive one on first use.
  bool haveData(const std::string& where) {
    if (dataFd_ >= 0) return true;
    if (pasvFd_ < 0) {
      s_.error(where + ": data action without a data connection");
      return false;
    }
    Wait w = s_.wait(pasvFd_, POLLIN, s_.options.safetyMs);
    if (w == Wait::Stopped) {
      flow_ = Flow::Stopped;
      return false;
    }
    if (w == Wait::Ready) dataFd_ = ::accept4(pasvFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // The listener serves one connection. After that has been closed, another data action needs a
    // new pasv() or connectActive().
    closeFd(pasvFd_);
    if (dataFd_ < 0) s_.error(where + ": client did not open the passive data connection");
    return dataFd_ >= 0;
  }

  void receiveData(uint64_t limit, bool keep, const std::string& where) {
    uint64_t got = 0;
    char buf[65536];
    while (limit == 0 || got < limit) {
      Wait w = s_.wait(dataFd_, POLLIN, s_.options.safetyMs);
      if (w == Wait::Stopped) {
        flow_ = Flow::Stopped;
        return;
      }
      if (w == Wait::TimedOut) {
        s_.error(where + ": data connection idle past the safety time-out");
        return;
      }
      // Asks for no more than the limit leaves, so the count cannot pass it: with 100000 and 65536
      // already read, at most 34464 are taken.
      size_t want = limit == 0 ? sizeof buf : static_cast<size_t>(std::min<uint64_t>(sizeof buf, limit - got));
      ssize_t n = ::recv(dataFd_, buf, want, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      got += static_cast<uint64_t>(n);
      std::lock_guard lock(s_.mutex);
      s_.dataCount += static_cast<uint64_t>(n);
      if (keep) s_.data.append(buf, static_cast<size_t>(n));
    }
    // Reached at the client's end of data, on a receive error and at the limit. After a time-out
    // or a stop the descriptor stays open for a later action or the destructor.
    closeFd(dataFd_);
  }

  ScriptedFtpServer::Impl& s_;
  int ctl_;
  const Script& script_;
  std::string prefix_;
  std::string in_;
  size_t step_ = 0;
  Flow flow_ = Flow::Continue;
  std::string why_ = "client closed";
  std::string lastPort_;
  int pasvFd_ = -1;
  int dataFd_ = -1;
};

}  // namespace

void ScriptedFtpServer::Impl::run() {
  for (;;) {
    // Sessions run on this same thread, so a second client waits in the listen queue until the
    // first session is over.
    if (wait(listenFd, POLLIN, -1) == Wait::Stopped) return;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    uint32_t number;
    {
      std::lock_guard lock(mutex);
      number = ++accepted;
    }
    // Numbers start at 1, so connection 3 plays scripts[2]. One beyond the last script is closed
    // without a greeting.
    if (number > scripts.size()) {
      error("conn " + std::to_string(number) + ": unexpected connection");
      ::close(fd);
      continue;
    }
    // Without TCP_NODELAY the kernel could hold back small replies and join them, which would undo
    // the split that chunks() asks for.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // An urgent byte (the DM of an ABOR sync) stays in the stream.
    ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
    // The temporary is destroyed at the end of this statement, so its sockets are closed before
    // finished goes up and waitDone() can return.
    Session(*this, fd, number, scripts[number - 1]).run();
    {
      std::lock_guard lock(mutex);
      ++finished;
    }
    changed.notify_all();
  }
}

ScriptedFtpServer::ScriptedFtpServer(Script script, Options options)
    : ScriptedFtpServer(std::vector<Script>{std::move(script)}, options) {}

ScriptedFtpServer::ScriptedFtpServer(std::vector<Script> scripts, Options options)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.scripts = std::move(scripts);
  s.options = options;
  if (::pipe2(s.wake, O_CLOEXEC) != 0) throw std::runtime_error("ScriptedFtpServer: pipe failed");
  sockaddr_storage addr = loopbackOf(options.ipv6);
  s.listenFd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // The kernel picks a free port for port 0, and getsockname writes it into addr.
  socklen_t len = sizeof addr;
  if (s.listenFd < 0 || ::bind(s.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeOf(addr)) != 0 ||
      ::listen(s.listenFd, 8) != 0 ||
      ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // Taken before the closes, which may change errno. The destructor does not run when a
    // constructor throws, so the descriptors are closed here.
    std::string why = std::strerror(errno);
    closeFd(s.listenFd);
    closeFd(s.wake[0]);
    closeFd(s.wake[1]);
    throw std::runtime_error("ScriptedFtpServer: cannot listen: " + why);
  }
  s.port = portOf(addr);
  // Started last, because run() reads the fields set above without a lock.
  s.thread = std::thread([&s] { s.run(); });
}

ScriptedFtpServer::~ScriptedFtpServer() {
  Impl& s = *impl_;
  char c = 'x';
  // Nobody reads this byte, so the pipe stays readable and ends later waits as well.
  while (::write(s.wake[1], &c, 1) < 0 && errno == EINTR) {
  }
  // Must come before the closes: the thread still polls these descriptors, and a closed number
  // could be given to another file.
  s.thread.join();
  closeFd(s.listenFd);
  closeFd(s.wake[0]);
  closeFd(s.wake[1]);
}

uint16_t ScriptedFtpServer::port() const { return impl_->port; }

// Returns an empty string if a socket can be bound to ::1, otherwise the reason.
std::string Ipv6LoopbackUnavailable() {
  sockaddr_storage a = loopbackOf(true);
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string why;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeOf(a)) != 0)
    why = std::string("cannot listen on ::1 here: ") + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return why;
}

std::vector<std::string> ScriptedFtpServer::received() const {
  std::lock_guard lock(impl_->mutex);
  // A copy made under the lock, so the caller can go through it while the session adds more.
  return impl_->received;
}

std::vector<std::string> ScriptedFtpServer::errors() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->errors;
}

std::string ScriptedFtpServer::dataReceived() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->data;
}

uint64_t ScriptedFtpServer::dataBytesReceived() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dataCount;
}

// True as soon as as many sessions have ended as there are scripts, at once if that is already so;
// false after ms. Unexpected connections do not count as finished.
bool ScriptedFtpServer::waitDone(int ms) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                 [&] { return impl_->finished >= impl_->scripts.size(); });
}

uint32_t ScriptedFtpServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  // Includes connections that had no script and were closed at once.
  return impl_->accepted;
}

}  // namespace ftptest
