#include "transfer/command_line_transfer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "profiles/session_profile.h"
#include "transfer/receive.h"
#include "transfer/send.h"
#include "transfer/transfer_mode.h"
#include "shell/prompts.h"
#include "transfer/command_line_ports.h"

namespace {

constexpr const char* kCaption = "Ferrix";
constexpr const char* kLocalPrefix = "local:";
constexpr std::size_t kLocalPrefixLength = 6;
constexpr const char* kAsciiOption = "-ascii";
constexpr std::size_t kAsciiOptionLength = 6;
// The section read for a host that is no saved profile.
constexpr const char* kProgramSection = "Ferrix";
// LOCDIR of a profile, as the command-line transfer reads it.
constexpr std::size_t kLocalDirSize = 150;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Leading and trailing blanks off; then the double quotes that kept a word
// with blanks in it together, when they enclose the whole text.
std::string clean(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return std::string(s);
}

// "-ascii" as a word of its own, so a file named notes-ascii.txt keeps its name.
std::size_t findAsciiOption(const std::string& line) {
  for (std::size_t at = line.find(kAsciiOption); at != std::string::npos;
       at = line.find(kAsciiOption, at + 1)) {
    std::size_t after = at + kAsciiOptionLength;
    bool startsWord = at == 0 || isBlank(line[at - 1]);
    bool endsWord = after == line.size() || isBlank(line[after]);
    if (startsWord && endsWord) return at;
  }
  return std::string::npos;
}

// Where the first word ends: at the first blank, or for a word that begins
// with a double quote, at the first blank behind its closing quote.
std::size_t endOfFirstWord(const std::string& line) {
  std::size_t from = 0;
  if (!line.empty() && line.front() == '"') {
    std::size_t close = line.find('"', 1);
    if (close == std::string::npos) return line.size();
    from = close + 1;
  }
  std::size_t end = line.find_first_of(" \t", from);
  return end == std::string::npos ? line.size() : end;
}

// The URL forms of the host part become host:path.
void rewriteUrl(std::string& hostPart) {
  for (const char* scheme : {"file://", "ftp://"}) {
    std::string_view prefix = scheme;
    if (hostPart.compare(0, prefix.size(), prefix) == 0) {
      hostPart.erase(0, prefix.size());
      std::size_t slash = hostPart.find('/');
      if (slash != std::string::npos) hostPart[slash] = ':';
      break;
    }
  }
  if (hostPart.compare(0, 2, "//") == 0) {
    hostPart.erase(0, 2);
    if (hostPart.find(':') == std::string::npos) {
      std::size_t slash = hostPart.find('/');
      if (slash != std::string::npos) hostPart[slash] = ':';
    }
  }
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ::strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// The transfer's boxes and log watch, for as long as it runs.
class PortScope {
 public:
  PortScope() : boxes(promptPort()), watch(statusPort()) {
    previousPrompts_ = &promptPort();
    previousStatus_ = &statusPort();
    InstallPromptPort(&boxes);
    InstallStatusPort(&watch);
  }
  ~PortScope() {
    InstallPromptPort(previousPrompts_);
    InstallStatusPort(previousStatus_);
  }
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

  CommandLineBoxes boxes;
  FailureWatch watch;

 private:
  PromptPort* previousPrompts_;
  StatusPort* previousStatus_;
};

bool mentionsFailure(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("fail") != std::string::npos || lower.find("not sent") != std::string::npos;
}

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
    p.useFirewall = platform::GetPrivateProfileInt(kProgramSection, "FIREWALL", 0, iniPath) != 0;
    return {};
  }
  p.host = host;
  p.userId = readText(name, "UID", kProfileTextSize);
  // The stored form takes two characters for each of the password's.
  std::string stored = readText(name, "PWD", kMaxStoredPassword + 2);
  p.account = readText(name, "ACT", kProfileTextSize);
  p.useFirewall = platform::GetPrivateProfileInt(name, "FIREWALL", 0, iniPath) != 0;
  p.port = platform::GetPrivateProfileInt(name, "PORT", 21, iniPath);
  std::string localDir = readText(name, "LOCDIR", kLocalDirSize);
  if (!localDir.empty() && !platform::ChangeDirectory(localDir))
    LogPrintf("can't change local directory to %s", localDir.c_str());
  p.initCommand = readText(name, "INITCMD", kProfileTextSize);
  return stored;
}

}  // namespace

TransferLineResult ParseTransferLine(std::string_view input, TransferRequest& r) {
  r = TransferRequest{};
  std::string line(input);
  while (!line.empty() && isBlank(line.front())) line.erase(0, 1);

  std::size_t option = findAsciiOption(line);
  if (option != std::string::npos) {
    r.ascii = true;
    // The option and the blank behind it go; at the end of the line, the
    // blank before it stays, and clean() takes it off the path.
    if (line.size() - option >= kAsciiOptionLength + 2)
      line.erase(option, kAsciiOptionLength + 1);
    else
      line.resize(option);
  }
  std::replace(line.begin(), line.end(), '\\', '/');

  std::string hostPart;
  std::size_t at = line.find(kLocalPrefix);
  if (at == 0 || (at == 1 && line.front() == '"')) {
    r.sending = true;
    std::size_t wordEnd = endOfFirstWord(line);
    r.localPath = clean(clean(line.substr(0, wordEnd)).substr(kLocalPrefixLength));
    hostPart = clean(line.substr(wordEnd));
  } else if (at != std::string::npos) {
    // The character before "local:" ends the host part; a double quote there
    // opened the local word.
    bool quoted = line[at - 1] == '"';
    hostPart = clean(line.substr(0, at - 1));
    std::string local = line.substr(at + kLocalPrefixLength);
    r.localPath = clean(quoted ? "\"" + local : local);
  } else {
    hostPart = clean(line);
  }
  if (r.sending && r.localPath.empty()) return TransferLineResult::NoLocalName;

  rewriteUrl(hostPart);
  std::size_t colon = hostPart.find(':');
  if (colon == std::string::npos || colon == 0) return TransferLineResult::Syntax;
  r.name = hostPart.substr(0, colon);
  r.remotePath = clean(hostPart.substr(colon + 1));
  return TransferLineResult::Ok;
}

int CommandLineBoxes::runPrompt(PromptKind kind, std::string_view question,
                                std::string_view initial, uint16_t helpTopic, std::string& answer) {
  return inner_.runPrompt(kind, question, initial, helpTopic, answer);
}

int CommandLineBoxes::messageBox(std::string_view text, std::string_view caption, unsigned flags) {
  std::fprintf(stderr, "%.*s%s%.*s\n", static_cast<int>(caption.size()), caption.data(),
               caption.empty() ? "" : ": ", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  if (!inner_.canAsk()) return IDOK;
  return inner_.messageBox(text, caption, flags);
}

void FailureWatch::watchTransfer() {
  watching_ = true;
  failureLine_.clear();
}

void FailureWatch::setNewestStatus(std::string_view text) {
  if (watching_ && failureLine_.empty() && mentionsFailure(text)) failureLine_ = text;
  inner_.setNewestStatus(text);
}

int CommandLineTransfer(std::string_view commandLine) {
  PortScope ports;
  prepareSession();

  std::string line(commandLine);
  if (startsWithNoCase(line, "-ask")) {
    promptHelpTopic = kHelpCommandLine;
    inputText.clear();
    if (PromptForText(nullptr, "%s", "Enter command line:") != 1) return 0;
    line = inputText;
  }

  TransferRequest request;
  switch (ParseTransferLine(line, request)) {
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
  if (p.userId.empty())
    p.userId = "anonymous";
  else if (!stored.empty())
    p.password = DecodePassword(p.userId, stored).substr(0, kMaxProfileText);
  if (p.userId == "anonymous") p.password = MailAddressAsPassword();

  const std::string& remotePath = request.remotePath;
  std::size_t slash = remotePath.rfind('/');
  std::string remoteName = slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
  std::string localName = request.localPath;
  if (localName.empty()) MakeUniqueLocalName(localName, remoteName);

  if (request.sending)
    LogPrintf("sending %s to %s as %s", localName.c_str(), p.host.c_str(), remotePath.c_str());
  else
    LogPrintf("receiving %s from %s as %s", remotePath.c_str(), p.host.c_str(), localName.c_str());

  // What the box quotes is a reply read during these attempts, or nothing.
  control.replyLine[0] = '\0';
  control.controlSocket = LogonWithRetries(p);
  if (control.controlSocket == -1) {
    showBox(std::string(control.replyLine) + "Connect failed to " + p.host);
    return 0;
  }

  std::string command = (request.sending ? "STOR " : "RETR ") + remotePath;
  promptText = command;
  ports.watch.watchTransfer();
  int result = request.sending
                   ? SendFromFile(control.controlSocket, command, localName.c_str(), TransferModeLetter())
                   : ReceiveToFile(control.controlSocket, command, localName.c_str(), TransferModeLetter());
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  control.connected = 0;
  if (result == 2) return 1;

  // The server's refusal says why; when it refused nothing, the line that
  // told of the local failure does.
  std::string why = control.replyLine;
  if (control.lastReplyCode < 400 && !ports.watch.failureLine().empty()) why = ports.watch.failureLine();
  showBox(why + "\nTransfer failed for " + remotePath + " from " + p.host);
  return 0;
}
