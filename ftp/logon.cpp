#include "ftp/logon.h"

#include <cstring>
#include <string>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "ftp/tls_session.h"
#include "platform/blocking_wait.h"
#include "platform/profile_file.h"
#include "core/session_profile.h"
#include "core/prompts.h"
#include "ports/command_port.h"
#include "ports/prompt_port.h"

using winsock::SOCKET;

FirewallCredentials firewall;

void ResetLogon() {
  firewall = FirewallCredentials{};
  control.lastTypeSent = 'A';
}

namespace {

constexpr const char* kFailLogon = "logon failure, so quitting";
constexpr const char* kFailFirewall = "Firewall logon failure, so quitting";
constexpr const char* kFailDestination = "Connect to final destination failed, so quitting";

// The stored form of a password of 79 characters takes 158.
constexpr std::size_t kStoredPasswordSize = 2 * kFirewallTextSize;

std::string fitted(std::string text, std::size_t size) {
  if (text.size() > size - 1) text.resize(size - 1);
  return text;
}

// Asks until an answer is given or the prompt is cancelled; the answer lands
// in `field`. The prompt resets the help topic, so it is set before each one.
void promptUntilAnswered(std::string& field, bool secret, uint16_t helpTopic, const char* question) {
  while (field.empty()) {
    promptHelpTopic = helpTopic;
    int confirmed = secret ? PromptForPassword(&field, "%s", question)
                           : PromptForText(&field, "%s", question);
    if (!confirmed) break;
  }
  promptHelpTopic = 0;
  inputText.clear();
}

struct FirewallSettings {
  std::string host;
  uint16_t port = 21;
  uint16_t fireType = kFireUserAfterLogon;
};

// The FIREWALL section, read afresh at every logon through a firewall.
FirewallSettings readFirewallSection() {
  FirewallSettings fw;
  fw.host = platform::GetPrivateProfileString(kFirewallSection, "HOST", "", kFirewallTextSize, iniPath);
  firewall.firewallUser =
      platform::GetPrivateProfileString(kFirewallSection, "UID", "", kFirewallTextSize, iniPath);
  std::string stored =
      platform::GetPrivateProfileString(kFirewallSection, "PWD", "", kStoredPasswordSize, iniPath);
  if (!stored.empty())
    firewall.firewallPassword = fitted(DecodePassword(firewall.firewallUser, stored), kFirewallTextSize);
  fw.port = platform::GetPrivateProfileInt(kFirewallSection, "PORT", 21, iniPath);
  fw.fireType = platform::GetPrivateProfileInt(kFirewallSection, "FIRETYPE", kFireUserAfterLogon, iniPath);
  return fw;
}

// Out-of-band data (a server's urgent abort notice) is read in line with the
// replies rather than lost.
void setOobInline(SOCKET s) {
  if (winsock::setOobInline(s, true) != 0) ReportSocketError("setsockopt", winsock::WSAGetLastError());
}

// Connects and reads the greeting. The socket, or -1 with everything undone.
SOCKET openControlConnection(SessionProfile& profile, const std::string& host) {
  ControlConnection& c = control;
  BusyScope busy;
  SOCKET s = ConnectToHost(host.c_str(), profile.port, "tcp");
  if (s == -1) {
    LogPrintf("Connection to %s failed", host.c_str());
    return -1;
  }
  HoldControlChannel(s);
  if (winsock::getsockname(s, &c.localAddress) != 0) {
    ReportSocketError("getsockname", winsock::WSAGetLastError());
    c.connected = 0;
    CloseSocketLogged(s);
    return -1;
  }
  LogPrintf("[%u] from %s port %u", static_cast<unsigned>(s), c.localAddress.host().c_str(),
            static_cast<unsigned>(c.localAddress.port()));
  control.lastTypeSent = 'A';
  // Implicit TLS: even the greeting comes inside it.
  if (profile.tls == kTlsImplicit && !StartControlTls(s, host, profile.port)) {
    CloseSocketLogged(s);
    return -1;
  }

  // Only the firewall's own greeting is read through a firewall: it says
  // nothing about the server behind it.
  const bool identify = !profile.useFirewall;
  c.greetingMode = 1;
  c.lastReplyCode = 0;
  int replyClass = ReadReply(s);
  while (replyClass == 1 && c.cancelFlag == 0) {
    if (identify && profile.hostType == kHostAuto) IdentifyFromGreeting(c.replyLine);
    c.lastReplyCode = 0;
    replyClass = ReadReply(s);
  }
  c.greetingMode = 0;

  if (replyClass != 2) {
    if (replyClass == 4)
      LogLine("connection failed");
    else
      LogPrintf("unk open msg \"%s\" %u", c.replyLine, static_cast<unsigned>(c.lastReplyCode));
    CloseSocketLogged(s);
    return -1;
  }
  if (identify && profile.hostType == kHostAuto) IdentifyFromGreeting(c.replyLine);
  setOobInline(s);
  return s;
}

// A logon style is a list of steps. Each step either hands over to the next
// one, to the password step, or ends the dialogue.
enum class Step { FirewallLogon, SiteHost, UserAtHostAfterLogon, UserAtHostNoLogon, ProxyOpen, User };

struct Outcome {
  enum Kind { Next, Password, Finish, Fail } kind;
  int replyClass = 0;
  const char* failure = nullptr;  // the log line of a Fail
};

struct Style {
  Step steps[3];
  int count;
};

constexpr Style kDirect{{Step::User}, 1};
constexpr Style kFirewallStyles[] = {
    {{Step::FirewallLogon, Step::SiteHost, Step::User}, 3},  // "SITE hostname"
    {{Step::FirewallLogon, Step::UserAtHostAfterLogon}, 2},  // "USER after logon"
    {{Step::UserAtHostNoLogon}, 1},                          // "USER with no logon"
    {{Step::ProxyOpen, Step::User}, 2},                      // "Proxy OPEN "
};

Outcome runStep(Step step, SOCKET s, SessionProfile& profile) {
  const char* user = profile.userId.c_str();
  const char* host = profile.host.c_str();
  int cls;
  switch (step) {
    case Step::FirewallLogon:
      cls = FtpCommand(s, "USER %s", firewall.firewallUser.c_str());
      if (cls == 3) {
        promptUntilAnswered(firewall.firewallPassword, true, kHelpFirewallPassword,
                            "Need a password for the firewall:");
        // A cancelled prompt leaves nothing to send; an empty PASS would only
        // be refused.
        if (firewall.firewallPassword.empty()) return {Outcome::Fail, 0, kFailFirewall};
        cls = FtpCommand(s, "PASS %s", firewall.firewallPassword.c_str());
      }
      if (cls != 2) return {Outcome::Fail, cls, kFailFirewall};
      return {Outcome::Next};
    case Step::SiteHost:
      cls = FtpCommand(s, "SITE %s", host);
      if (cls == 5) return {Outcome::Fail, cls, kFailDestination};
      control.connected = 1;
      return {Outcome::Next};
    case Step::UserAtHostAfterLogon:
      cls = FtpCommand(s, "USER %s@%s", user, host);
      if (cls == 3) return {Outcome::Password};
      return {Outcome::Fail, cls, kFailDestination};
    case Step::UserAtHostNoLogon:
      cls = FtpCommand(s, "USER %s@%s", user, host);
      if (cls == 2) {
        IdentifyFromGreeting(control.replyLine);
        return {Outcome::Finish, 2};
      }
      if (cls == 3) return {Outcome::Password};
      return {Outcome::Fail, cls, kFailDestination};
    case Step::ProxyOpen:
      cls = FtpCommand(s, "OPEN %s", host);
      if (cls != 2 && cls != 3) return {Outcome::Fail, cls, kFailDestination};
      IdentifyFromGreeting(control.replyLine);
      control.connected = 1;
      return {Outcome::Next};
    case Step::User:
      cls = FtpCommand(s, "USER %s", user);
      if (cls == 3) return {Outcome::Password};
      return {Outcome::Finish, cls};
  }
  return {Outcome::Finish, 0};
}

// The password and, when the server asks for one, the account.
int passwordStep(SOCKET s, SessionProfile& profile) {
  promptUntilAnswered(profile.password, true, kHelpPassword, "Need a password:");
  if (profile.password.empty()) return 3;
  int cls = FtpCommand(s, "PASS %s", profile.password.c_str());
  if (cls == 3) {
    promptUntilAnswered(profile.account, false, kHelpAccount, "Need an account:");
    if (profile.account.empty()) return 3;
    return FtpCommand(s, "ACCT %s", profile.account.c_str());
  }
  if (cls == 2 && std::strstr(control.replyLine, "ACCOUNT")) {
    // Logged on already; the account is the server's wish, not a condition.
    promptUntilAnswered(profile.account, false, kHelpAccount, "Need an account:");
    if (!profile.account.empty()) FtpCommand(s, "ACCT %s", profile.account.c_str());
    return 2;
  }
  return cls;
}

SOCKET failLogon(SOCKET s, const char* message) {
  LogLine(message);
  CloseSocketLogged(s);
  control.connected = 0;
  return -1;
}

}  // namespace

SOCKET Logon(SessionProfile& profile) {
  ControlConnection& c = control;
  if (c.connected == 1) {
    LogLine("Already connected!");
    return -1;
  }

  std::string host;
  const Style* style = &kDirect;
  if (profile.useFirewall) {
    FirewallSettings fw = readFirewallSection();
    host = UnbracketedHost(fw.host);
    profile.port = fw.port;
    if (fw.fireType <= kFireProxyOpen) style = &kFirewallStyles[fw.fireType];
  } else {
    // "[::1]" is the host ::1: the connect, the certificate's check and the
    // kept fingerprint all take the address itself.
    host = UnbracketedHost(fitted(profile.host, kFirewallTextSize));
  }

  ResetTlsSession();
  // A connection found dead earlier is gone by now; its mark, left by a read
  // that unwound after its socket was closed, would otherwise name this new
  // connection when its socket gets the same number, or be taken for its loss.
  ClearConnectionLost();
  SOCKET s = openControlConnection(profile, host);
  if (s == -1) return -1;
  // TLS before USER, so that a password never goes out in clear to a server
  // that was meant to be secure.
  if (!NegotiateExplicitTls(s, profile.tls, host, profile.port)) {
    CloseSocketLogged(s);
    return -1;
  }

  Outcome outcome{Outcome::Finish, 0};
  for (int i = 0; i < style->count; ++i) {
    outcome = runStep(style->steps[i], s, profile);
    if (outcome.kind != Outcome::Next) break;
  }
  if (outcome.kind == Outcome::Password) outcome = {Outcome::Finish, passwordStep(s, profile)};
  if (outcome.kind == Outcome::Fail) return failLogon(s, outcome.failure);
  if (outcome.replyClass != 2) return failLogon(s, kFailLogon);

  if (!ProtectDataConnections(s, profile.tls)) return failLogon(s, kFailLogon);
  // RFC 2389: asked once per connection. A server that refuses FEAT leaves
  // every feature unknown, and is spoken to as before FEAT existed.
  FillServerCapsFromFeat(FtpExchange(s, "FEAT"));
  // RFC 2640: a server that lists UTF8 takes and gives names in UTF-8 once
  // asked; a refusal changes nothing, the names are UTF-8 either way.
  if (serverCaps.utf8 == Feature::Yes) FtpCommand(s, "OPTS UTF8 ON");
  if (!profile.initCommand.empty()) FtpCommand(s, "%s", profile.initCommand.c_str());
  c.connected = 1;
  if (profile.hostType == kHostRsx11m) {
    serverCaps.serverCapsKnown = 1;
    serverCaps.canDelete = 1;
  } else {
    serverCaps.serverCapsKnown = 0;
  }
  std::string title = std::string(kMainCaption) + " " + profile.host;
  // The caption says that the session is secure, and how.
  if (winsock::TlsChannel* tls = ControlTls()) title += " (" + tls->protocol() + ")";
  commandPort().setMainTitle(title);
  if (settings.BELL) promptPort().beep(MB_ICONASTERISK);
  return s;
}

SOCKET LogonWithRetries(SessionProfile& profile) {
  SOCKET s = Logon(profile);
  while (s == -1) {
    uint16_t left = profile.retries;
    if (left == 0 || control.cancelFlag) break;
    profile.retries = static_cast<uint16_t>(left - 1);
    winsock::CurrentBlockingWait().yield();
    s = Logon(profile);
  }
  return s;
}
