// The FTP control connection: connecting, sending command lines, reading and
// assembling replies under the reply timer, closing sockets, error texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/channel.h"
#include "platform/winsock.h"

using winsock::SOCKET;

constexpr int kReplyLineClear = 2048;    // bytes of replyLine cleared for each line
constexpr int kWorkBufferSize = 4196;    // replyLine is also the receive loop's buffer
constexpr int kPendingInputSize = 1024;
constexpr int kReplyLineLimit = 942;     // a line ends after this many bytes without a line feed
constexpr int kReplyChunk = 82;          // bytes asked of each recv of a reply
// Bytes of one command line without its CR LF. Names in UTF-8 take up to
// four bytes a character, so a long name in any script still fits.
constexpr int kMaxCommandLine = 1024;
constexpr int kCommandBufferSize = kMaxCommandLine + 1;  // and the terminating zero
constexpr int kReplyTimer = 20;
constexpr uint32_t kReplyTimerPeriodMs = 5000;

// Puts the layers of the session on the plain channel of a new data
// connection (the TLS layer sets one); empty leaves the plain channel as it
// is. It never returns an empty channel: a layer that cannot start says so at
// its first send or receive.
// One whole reply: its code (that of its first line with a valid code, 421
// when the exchange failed or was cancelled, 0 when none came) and every line
// as the log shows it, line ends and trailing blanks removed. FEAT, MLST and
// the 229 reply carry what they say on lines other than the last.
struct Reply {
  int code = 0;
  std::vector<std::string> lines;
  // The first digit of the code, 0 without a valid one.
  int replyClass() const { return code >= 100 && code <= 599 ? code / 100 : 0; }
};
// A reply keeps this many lines at most; after that each further line takes
// the place of the last, so the final line is always there (a server that
// never ends its reply cannot make the record grow without end).
constexpr size_t kReplyLinesKept = 4096;

using DataChannelFactory =
    std::function<std::unique_ptr<winsock::Channel>(std::unique_ptr<winsock::Channel> plain)>;

struct ControlConnection {
  SOCKET controlSocket = -1;
  SOCKET dataSocket = -1;
  SOCKET listenSocket = -1;
  uint16_t connected = 0;
  int16_t busyCount = 0;
  uint16_t cancelFlag = 0;
  // Set while the abort path or a disconnect closes the connection, so that
  // a second closing that arrives meanwhile does nothing more.
  uint16_t closingInProgress = 0;
  int16_t lastReplyCode = 0;
  char replyLine[kWorkBufferSize] = {};
  char pendingInput[kPendingInputSize] = {};
  char* pending = nullptr;  // next unread byte of pendingInput; nullptr when empty
  uint16_t replyDepth = 0;
  uint16_t greetingMode = 0;
  // The server as the control connection reaches it (its peer address), the
  // peer of the last data connection, and the local end of the control
  // connection (then of the listener).
  winsock::SockAddr serverAddress;
  winsock::SockAddr dataPeerAddress;
  winsock::SockAddr localAddress;
  uint16_t timeoutTicks = 0;
  // The representation type last sent with TYPE: 'A', 'I' or 'L'. A new
  // control connection is in type A, so the logon sets 'A' every time it
  // opens one and the first transfer sends TYPE only when it needs another.
  char lastTypeSent = 'A';
  // What the bytes of the control and of the data connection go through. The
  // socket numbers above stay the connections' names (in the log, too).
  std::unique_ptr<winsock::Channel> controlChannel;
  std::unique_ptr<winsock::Channel> dataChannel;
  DataChannelFactory dataChannelFactory;
  // Channels closed while a call waited inside them (the abort path): they
  // live on until nothing waits, so that call returns through a live object.
  std::vector<std::unique_ptr<winsock::Channel>> closedChannels;
  // The control connection found dead: reset, ended by the server, silent
  // past the session time-out, or its wait cancelled; -1 while none is.
  // Nothing more is sent on it and no reply is waited for, so one dead
  // connection costs one time-out at most; the layer that runs the window's
  // commands closes the session once the command has unwound. Closing the
  // socket, or a new one that gets its number, clears it. lostReason says why.
  SOCKET lostSocket = -1;
  std::string lostReason;
};
extern ControlConnection control;
void ResetControlConnection();

// busyCount changes only through this: held while an exchange, logon,
// listing or transfer runs, so the main window obeys only the cancel and
// abort commands meanwhile. Leaving 0 and coming back to it is told to the
// window (the wait cursor).
class BusyScope {
 public:
  BusyScope();
  ~BusyScope() { release(); }
  // Ends the busy time before the scope does.
  void release();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool held_ = true;
};

// The channel that carries socket s: the control or the data connection's
// when s is theirs. A socket the session holds no channel for (one a caller
// made itself) is used plainly and left to its maker to close.
class ChannelFor {
 public:
  explicit ChannelFor(SOCKET s);
  winsock::Channel* operator->() const { return channel_; }
  ChannelFor(const ChannelFor&) = delete;
  ChannelFor& operator=(const ChannelFor&) = delete;

 private:
  winsock::PlainChannel borrowed_;
  winsock::Channel* channel_;
};

// Makes s the control connection's socket, its bytes going through a plain
// channel that owns it.
void HoldControlChannel(SOCKET s);
// Puts a layer on the control connection's channel of socket s, after the
// command that asks for it has been answered: `wrap` receives the channel in
// use and returns the one to use from now on. Bytes the reply reader had read
// ahead came before the layer and are dropped.
void WrapControlChannel(SOCKET s,
                        const std::function<std::unique_ptr<winsock::Channel>(std::unique_ptr<winsock::Channel>)>& wrap);
// Makes s the data connection's socket, through the session's data channel
// factory.
void HoldDataChannel(SOCKET s);

// An IPv6 literal written as URLs write it ("[::1]", RFC 3986) without its
// brackets; any other host text as it is.
std::string UnbracketedHost(std::string_view host);

// The control connection's connect: each address of the host in turn until
// one connects; the session then remembers its server's address. The
// socket, or -1.
SOCKET ConnectToHost(const char* host, uint16_t port, const char* protocol);
// A new stream socket connected to `to` (`host` names it in the failure
// line); nothing of the session changes. The socket, or -1.
SOCKET ConnectToAddress(const winsock::SockAddr& to, const char* host, int protocol = 6);
// The server's address, from the control connection's peer, kept in
// serverAddress (and dataPeerAddress, port 20, until a data connection
// comes). False, logged, when the socket has none.
bool RememberServerAddress(SOCKET controlSocket);
int SendAll(SOCKET s, const char* bytes, int length);
int SendCommandLine(SOCKET s, std::string& command);
int ReadReplyLine(SOCKET s);
// Whether the lines of a reply go to the log as they are read.
enum class ReplyLog { Logged, Quiet };
// Reads one whole reply: its class, and with ReadReplyRecord the record.
Reply ReadReplyRecord(SOCKET s, ReplyLog log = ReplyLog::Logged);
int ReadReply(SOCKET s);
// Sends one command (printf rules) and reads its reply: the record, or with
// FtpCommand its class. A command not sent gives code 0.
Reply FtpExchange(SOCKET s, const char* format, ...) __attribute__((format(printf, 2, 3)));
int FtpCommand(SOCKET s, const char* format, ...) __attribute__((format(printf, 2, 3)));
SOCKET CloseSocketLogged(SOCKET s);
// Ends the session's sockets: the data and listen sockets closed, QUIT sent
// on an open control connection and that socket closed, connected 0.
void CloseSessionSockets();
// Records that a control connection is dead (the first reason stays) and
// abandons the exchange in progress.
void MarkConnectionLost(SOCKET s, std::string reason);
void ClearConnectionLost();
std::string WinsockErrorText(int code);
void ReportSocketError(const char* operation, int code);
void StartReplyTimer(int timerNumber = kReplyTimer);
void KillReplyTimer(int timerNumber = kReplyTimer);
void OnReplyTimer();
void StripTrailingBlanks(char* text);
void StripTrailingBlanks(std::string& text);
