// A scripted FTP server for wire tests. It runs on its own thread, listens on
// 127.0.0.1 (or ::1) on a free port, and plays one Script per accepted control
// connection: a greeting, then for each expected command line a list of
// actions (replies, pauses, data transfers, closes). Anything off-script is
// recorded in errors() and answered "500 unexpected command" so the client
// under test carries on and the test sees every fault at once. FEAT is
// answered so too, unrecorded, unless the step at hand expects "FEAT".
//
// Every wait inside the server has a safety time-out, and the destructor wakes
// all waits, so a broken client makes a test fail, never hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ftptest {

// One thing the server does. Build these with the functions below.
struct Action {
  enum Kind {
    Send,             // text: raw bytes in one send()
    SendChunks,       // parts: one send() each, ms apart
    Pause,            // ms
    Close,            // close the control connection (flag: reset with RST)
    Silence,          // answer nothing more; wait for the client to close
    OpenPassive,      // listen for a data connection; text: reply format
    ConnectActive,    // connect to the address of the last PORT/EPRT
    DataSend,         // text: bytes on the data connection
    DataSendPattern,  // count: bytes of patternBytes() on the data connection
    DataReceive,      // read until EOF, or count bytes then close (count > 0);
                      // flag: keep the bytes for dataReceived()
    DataClose,        // close the data connection (flag: reset with RST)
  };
  Kind kind = Send;
  std::string text;
  std::vector<std::string> parts;
  int ms = 0;
  uint64_t count = 0;
  bool flag = false;
};

// Raw bytes in a single send(); "331 ok\r\n230 in\r\n" arrives as one chunk.
Action reply(std::string bytes);
// Each part its own send(), gapMs apart, so the client sees separate recv()s.
Action chunks(std::vector<std::string> parts, int gapMs = 20);
Action pause(int ms);
// Close the control connection now; after reply("226 Transf") this cuts a
// reply in half. The reset form aborts with RST instead of FIN.
Action closeControl();
Action resetControl();
// Send nothing more. Lines the client still sends are recorded, unanswered;
// the connection stays open until the client closes or the server stops.
Action silence();

// Open a passive data listener on 127.0.0.1 (::1 for an IPv6 server) and send the reply made from
// format. Placeholders: {addr} = "127,0,0,1,p1,p2", {p1}, {p2}, {port} (the
// port in decimal, for EPSV forms). Any odd form is allowed
// ("227 ok (1,2,3)\r\n", another host, no parentheses); an empty format
// sends nothing. The listener accepts one connection, at the first data
// action that needs it.
inline constexpr const char* kPasvReply = "227 Entering Passive Mode ({addr}).\r\n";
Action pasv(std::string format = kPasvReply);
// Connect to the address named by the last "PORT h1,h2,h3,h4,p1,p2",
// "EPRT |1|host|port|" or "EPRT |2|host|port|" line on this connection.
// Order it before or after a reply() to choose when the client sees the
// connection.
Action connectActive();

Action dataSend(std::string bytes);
// n bytes of patternBytes(0, n), generated as sent; for big transfers.
Action dataSendPattern(uint64_t n);
// Read until the client closes the data connection; keep the bytes.
Action dataReceive();
// Read until the client closes, counting bytes but keeping none.
Action dataDiscard();
// Read n bytes (kept), then close the data connection under the client.
Action dataReceiveThenClose(uint64_t n);
Action dataClose();
Action dataReset();

// The repeating content of dataSendPattern: byte i is i % 251, so every byte
// value from 0 to 250 appears (CR, LF and NUL included) and a misplaced block
// of any power-of-two size shows up.
std::string patternBytes(uint64_t offset, size_t n);

struct Step {
  // The exact command line the client must send, without CR LF. A trailing
  // '*' matches any rest: "PORT *" takes any PORT, "*" takes any line. Telnet
  // commands (IAC IP, IAC DM, ...) are ignored for matching; received() keeps
  // them.
  std::string expect;
  std::vector<Action> actions;
};

// A step answered with one reply: on("USER a", "331 password please\r\n").
inline Step on(std::string command, std::string answer) { return Step{std::move(command), {reply(std::move(answer))}}; }

struct Script {
  std::vector<Action> greeting;
  std::vector<Step> steps;
};

// A script that greets with "220 ready" and then plays the steps.
inline Script greeted(std::vector<Step> steps) { return Script{{reply("220 ready\r\n")}, std::move(steps)}; }

struct Options {
  // Longest a single wait may take before the server gives up on the client
  // and records an error. Only a failing test ever reaches it.
  int safetyMs = 10000;
  // Listen on ::1 instead, control and passive data alike. The constructor
  // throws when ::1 cannot be bound; see Ipv6LoopbackUnavailable().
  bool ipv6 = false;
};

// Empty when a socket can listen on ::1 here, else why not: a test of IPv6
// skips with it (a machine or container without IPv6 loopback).
std::string Ipv6LoopbackUnavailable();

class ScriptedFtpServer {
 public:
  explicit ScriptedFtpServer(Script script, Options options = {});
  // One script per accepted control connection, in order (a client that
  // retries logon reconnects). Connections are served one at a time; those
  // beyond the last script are recorded as errors and closed at once.
  explicit ScriptedFtpServer(std::vector<Script> scripts, Options options = {});
  ~ScriptedFtpServer();
  ScriptedFtpServer(const ScriptedFtpServer&) = delete;
  ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

  uint16_t port() const;
  // Every command line received on any control connection, in order, CR LF
  // stripped.
  std::vector<std::string> received() const;
  // "conn 1 step 2: expected \"PASS x\", got \"PASS y\"", unexpected extra
  // commands, a client that closed before the script ended, time-outs.
  std::vector<std::string> errors() const;
  // Bytes kept by dataReceive()/dataReceiveThenClose(), all transfers joined.
  std::string dataReceived() const;
  // Bytes read on data connections, kept or not.
  uint64_t dataBytesReceived() const;
  // True once every script has finished and its connection is closed; false
  // after ms (for failure only).
  bool waitDone(int ms);
  uint32_t connections() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ftptest
