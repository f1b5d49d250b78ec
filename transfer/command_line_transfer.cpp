#include "transfer/command_line_transfer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/tls_session.h"
#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "core/session_profile.h"
#include "core/visible_text.h"
#include "transfer/receive.h"
#include "transfer/send.h"
#include "transfer/transfer_mode.h"
#include "core/prompts.h"
#include "transfer/command_line_ports.h"

namespace {

constexpr const char* kCaption = "Ferrix";
constexpr const char* kLocalPrefix = "local:";
constexpr std::size_t kLocalPrefixLength = 6;
constexpr const char* kAsciiOption = "-ascii";
constexpr const char* kRecursiveOption = "-recursive";
constexpr const char* kContinueOption = "-continue";
// LOCDIR of a profile, as the command-line transfer reads it.
constexpr std::size_t kLocalDirSize = 150;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A path without the blanks around it.
std::string trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool isLocalWord(const std::string& word) { return word.compare(0, kLocalPrefixLength, kLocalPrefix) == 0; }

std::string joined(CommandWords::const_iterator from, CommandWords::const_iterator to) {
  return JoinCommandWords(CommandWords(from, to));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-escapes decoded. A broken escape, or one that would put NUL, CR or
// LF into a name sent to the server, makes the URL unreadable.
bool percentDecoded(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    char c = static_cast<char>(high * 16 + low);
    if (c == '\0' || c == '\r' || c == '\n') return false;
    out += c;
    i += 2;
  }
  return true;
}

// "file://" keeps its old meaning: the host, and the path behind its "/".
void rewriteFileUrl(std::string& hostPart) {
  hostPart.erase(0, std::string_view("file://").size());
  std::size_t slash = hostPart.find('/');
  if (slash != std::string::npos) hostPart[slash] = ':';
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ::strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

bool AsksForTransferLine(const CommandWords& words) {
  return !words.empty() && startsWithNoCase(words.front(), "-ask");
}

namespace {

// The transfer's boxes, for as long as it runs.
class PortScope {
 public:
  PortScope() : boxes(promptPort()) {
    previousPrompts_ = &promptPort();
    InstallPromptPort(&boxes);
  }
  ~PortScope() { InstallPromptPort(previousPrompts_); }
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

  CommandLineBoxes boxes;

 private:
  PromptPort* previousPrompts_;
};

void showBox(const std::string& text) { promptPort().messageBox(text, kCaption, MB_OK); }

// The session starts from the start-up profile with nothing of its logon.
void prepareSession() {
  SessionProfile& p = currentProfile;
  p.port = 21;
  p.retries = kCommandLineRetries;
  p.useFirewall = 0;
  p.userId.clear();
  p.password.clear();
  p.account.clear();
  p.initCommand.clear();
  firewall = FirewallCredentials{};
  settings.VERBOSE = 0;
  settings.STOU = 0;
  settings.RECU = 0;
  settings.HASH = 1;
  showErrorBoxes = 1;
  control.cancelFlag = 0;
}

std::string readText(const std::string& section, const char* key, std::size_t size) {
  return platform::GetPrivateProfileString(section, key, "", size - 1, iniPath);
}

// A saved profile of that name supplies the host and the logon; otherwise
// the name is the host. Returns the password's stored form ("" for none).
std::string takeHost(const std::string& name) {
  SessionProfile& p = currentProfile;
  std::string host = readText(name, "HOST", kProfileTextSize);
  if (host.empty()) {
    p.host = name.substr(0, kMaxProfileText);
    p.useFirewall = platform::GetPrivateProfileInt(kCommandLineSection, "FIREWALL", 0, iniPath) != 0;
    return {};
  }
  p.host = host;
  p.userId = readText(name, "UID", kProfileTextSize);
  // The stored form takes two characters for each of the password's.
  std::string stored = readText(name, "PWD", kMaxStoredPassword + 2);
  p.account = readText(name, "ACT", kProfileTextSize);
  p.useFirewall = platform::GetPrivateProfileInt(name, "FIREWALL", 0, iniPath) != 0;
  p.tls = ReadProfileSetting(name, "TLS", DefaultTlsChoice(p.useFirewall));
  if (p.tls > kTlsImplicit) p.tls = kTlsWhenOffered;
  p.port = platform::GetPrivateProfileInt(name, "PORT", p.tls == kTlsImplicit ? kImplicitTlsPort : 21, iniPath);
  std::string localDir = readText(name, "LOCDIR", kLocalDirSize);
  if (!localDir.empty() && !platform::ChangeDirectory(localDir))
    LogPrintf("can't change local directory to %s", localDir.c_str());
  p.initCommand = readText(name, "INITCMD", kProfileTextSize);
  return stored;
}

}  // namespace

bool ParseFtpUrl(std::string_view url, TransferRequest& r) {
  std::size_t slash = url.find('/');
  if (slash == std::string_view::npos) return false;  // no path: nothing to transfer
  std::string_view authority = url.substr(0, slash);
  if (!percentDecoded(url.substr(slash + 1), r.remotePath)) return false;

  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userInfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    std::size_t colon = userInfo.find(':');
    r.hasUser = true;
    if (!percentDecoded(userInfo.substr(0, colon), r.user)) return false;
    if (colon != std::string_view::npos) {
      r.hasPassword = true;
      if (!percentDecoded(userInfo.substr(colon + 1), r.password)) return false;
    }
  }

  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    r.name = std::string(authority.substr(1, close - 1));
    std::string_view behind = authority.substr(close + 1);
    if (!behind.empty() && behind.front() != ':') return false;
    if (!behind.empty()) port = behind.substr(1);
  } else {
    std::size_t colon = authority.find(':');
    r.name = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (r.name.empty()) return false;
  // An empty port is the default one (RFC 3986, 3.2.3).
  unsigned long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > 65535) return false;
  }
  if (!port.empty() && value == 0) return false;
  r.port = static_cast<uint16_t>(value);
  return true;
}

TransferLineResult ParseTransferLine(const CommandWords& given, TransferRequest& r) {
  r = TransferRequest{};
  // The options count only as words of their own, so notes-ascii.txt keeps its name.
  CommandWords words;
  for (const std::string& word : given) {
    if (word == kAsciiOption)
      r.ascii = true;
    else if (word == kRecursiveOption)
      r.recursive = true;
    else if (word == kContinueOption)
      r.resume = true;
    else
      words.push_back(word);
  }
  for (std::string& word : words) std::replace(word.begin(), word.end(), '\\', '/');

  std::string hostPart;
  if (!words.empty() && isLocalWord(words.front())) {
    r.sending = true;
    r.localPath = trimmed(std::string_view(words.front()).substr(kLocalPrefixLength));
    hostPart = trimmed(joined(words.begin() + 1, words.end()));
  } else {
    auto local = std::find_if(words.begin(), words.end(), isLocalWord);
    hostPart = trimmed(joined(words.begin(), local));
    if (local != words.end()) r.localPath = trimmed(joined(local, words.end()).substr(kLocalPrefixLength));
  }
  if (r.sending && r.localPath.empty()) return TransferLineResult::NoLocalName;

  struct Scheme {
    std::string_view prefix;
    int tls;
  };
  for (const Scheme& scheme : {Scheme{"ftp://", -1}, Scheme{"ftps://", kTlsImplicit},
                               Scheme{"ftpes://", kTlsRequired}, Scheme{"//", -1}}) {
    if (hostPart.compare(0, scheme.prefix.size(), scheme.prefix) != 0) continue;
    r.tls = scheme.tls;
    if (!ParseFtpUrl(std::string_view(hostPart).substr(scheme.prefix.size()), r)) return TransferLineResult::Syntax;
    if (!r.sending && !r.remotePath.empty() && r.remotePath.back() == '/') r.recursive = true;
    return TransferLineResult::Ok;
  }
  if (hostPart.compare(0, 7, "file://") == 0) rewriteFileUrl(hostPart);
  std::size_t colon = hostPart.find(':');
  if (!hostPart.empty() && hostPart.front() == '[') {
    // An IPv6 literal has colons of its own: "[::1]:/pub/x".
    std::size_t close = hostPart.find(']');
    if (close == std::string::npos || close + 1 >= hostPart.size() || hostPart[close + 1] != ':')
      return TransferLineResult::Syntax;
    colon = close + 1;
  }
  if (colon == std::string::npos || colon == 0) return TransferLineResult::Syntax;
  r.name = UnbracketedHost(hostPart.substr(0, colon));
  r.remotePath = trimmed(hostPart.substr(colon + 1));
  if (!r.sending && !r.remotePath.empty() && r.remotePath.back() == '/') r.recursive = true;
  return TransferLineResult::Ok;
}

TransferLineResult ParseTransferLine(std::string_view line, TransferRequest& r) {
  return ParseTransferLine(SplitCommandWords(line), r);
}

int CommandLineBoxes::runPrompt(PromptKind kind, std::string_view question,
                                std::string_view initial, uint16_t helpTopic, std::string& answer) {
  return inner_.runPrompt(kind, question, initial, helpTopic, answer);
}

int CommandLineBoxes::messageBox(std::string_view text, std::string_view caption, unsigned flags) {
  // A server's reply or a remote name in the text sends the terminal no escapes.
  std::fprintf(stderr, "%.*s%s%s\n", static_cast<int>(caption.size()), caption.data(),
               caption.empty() ? "" : ": ", VisibleLines(text).c_str());
  std::fflush(stderr);
  if (!inner_.canAsk()) return IDOK;
  return inner_.messageBox(text, caption, flags);
}

namespace {
TreeTransfer receiveTree = nullptr;
TreeTransfer sendTree = nullptr;
}  // namespace

void InstallTreeTransfers(TreeTransfer receive, TreeTransfer send) {
  receiveTree = receive;
  sendTree = send;
}

int CommandLineTransfer(std::string_view line) { return CommandLineTransfer(SplitCommandWords(line)); }

int CommandLineTransfer(const CommandWords& commandLine) {
  PortScope ports;
  prepareSession();

  CommandWords words = commandLine;
  if (AsksForTransferLine(words)) {
    promptHelpTopic = kHelpCommandLine;
    inputText.clear();
    if (PromptForText(nullptr, "%s", "Enter command line:") != 1) return 0;
    words = SplitCommandWords(inputText);
  }

  TransferRequest request;
  switch (ParseTransferLine(words, request)) {
    case TransferLineResult::Syntax:
      showBox(kCommandLineSyntax);
      return 0;
    case TransferLineResult::NoLocalName:
      showBox(std::string("Can't send file with no name\n") + kCommandLineSyntax);
      return 0;
    case TransferLineResult::Ok:
      break;
  }
  transferMode() = request.ascii ? 'A' : 'I';

  SessionProfile& p = currentProfile;
  std::string stored = takeHost(request.name);
  if (request.tls >= 0) {
    p.tls = static_cast<uint16_t>(request.tls);
    if (request.tls == kTlsImplicit && request.port == 0 && p.port == 21) p.port = kImplicitTlsPort;
  }
  if (request.port != 0) p.port = request.port;
  if (request.hasUser) {
    // The URL's logon replaces the profile's; without a password the logon
    // asks for one, unless the user is anonymous.
    p.userId = request.user.substr(0, kMaxProfileText);
    p.password = request.password.substr(0, kMaxProfileText);
    p.account.clear();
    stored.clear();
  }
  if (p.userId.empty())
    p.userId = "anonymous";
  else if (!stored.empty())
    p.password = DecodePassword(p.userId, stored).substr(0, kMaxProfileText);
  else if (!request.hasUser) {
    // A profile saved with its password in the keyring.
    if (std::optional<std::string> kept = KeptPassword({request.name, p.host, p.port, p.userId})) p.password = *kept;
  }
  if (p.userId == "anonymous" && !request.hasPassword) p.password = MailAddressAsPassword();

  std::string remotePath = request.remotePath;
  std::string localName = request.localPath;
  if (request.recursive) {
    // A directory: "/pub/" is /pub, received into ./pub unless "local:" names another.
    while (remotePath.size() > 1 && remotePath.back() == '/') remotePath.pop_back();
    if (localName.empty()) localName = LocalTreeName(remotePath);
    if (request.sending && (remotePath.empty() || request.remotePath.back() == '/'))
      remotePath += (remotePath.empty() || remotePath.back() == '/' ? "" : "/") + LocalTreeName(localName);
  } else {
    std::size_t slash = remotePath.rfind('/');
    std::string remoteName = slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
    if (localName.empty()) MakeUniqueLocalName(localName, remoteName);
  }

  if (request.sending)
    LogPrintf("sending %s to %s as %s", localName.c_str(), p.host.c_str(), remotePath.c_str());
  else
    LogPrintf("receiving %s from %s as %s", remotePath.c_str(), p.host.c_str(), localName.c_str());

  // What the box quotes is a reply read during these attempts, or nothing.
  control.replyLine[0] = '\0';
  control.controlSocket = LogonWithRetries(p);
  if (control.controlSocket == -1) {
    // A TLS failure says which step failed; the server's last line may be
    // from before it.
    std::string tls = tlsSession.failure.empty() ? "" : tlsSession.failure + "\n";
    showBox(tls + std::string(control.replyLine) + "Connect failed to " + p.host);
    return 0;
  }

  DataTransferResult result;
  if (request.recursive) {
    TreeTransfer tree = request.sending ? sendTree : receiveTree;
    int cls = !tree ? 0 : request.sending ? tree(localName, remotePath) : tree(remotePath, localName);
    if (cls != 2) result.fail(cls >= 4 ? OutcomeOfReplyClass(cls) : TransferOutcome::NotStarted, "");
  } else {
    DataTransferRequest transfer(request.sending ? TransferDirection::Send : TransferDirection::Receive,
                                 (request.sending ? "STOR " : "RETR ") + remotePath, localName, TransferModeLetter());
    // A receive that breaks keeps what came for a later "-continue".
    transfer.resume = request.resume ? ResumeRule::Continue : ResumeRule::KeepPart;
    result = request.sending ? SendFromFile(control.controlSocket, transfer)
                             : ReceiveToFile(control.controlSocket, transfer);
  }
  // A 421 of a read that got no reply (a silent or broken connection) is
  // not the server's word.
  const bool answered = control.lostSocket != control.controlSocket;
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  control.connected = 0;
  if (result.succeeded()) return 1;

  // The server's refusal says why; when it refused nothing, the words of
  // the failure do.
  std::string why = control.replyLine;
  if ((control.lastReplyCode < 400 || !answered) && !result.words.empty()) why = result.words;
  showBox(why + "\nTransfer failed for " + remotePath + " from " + p.host);
  return 0;
}
