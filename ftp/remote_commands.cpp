#include "ftp/remote_commands.h"

#include <cstring>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "core/session_profile.h"
#include "core/prompts.h"

using winsock::SOCKET;

namespace {

TypedListing typedListing;

int sendCommand(SOCKET s, const char* word, const std::string* argument) {
  return argument ? FtpCommand(s, "%s %s", word, argument->c_str()) : FtpCommand(s, "%s", word);
}

// Old servers know only the X-variants of some commands and say so with
// exactly 500; any other refusal is the server's answer to the command.
int withFallback(SOCKET s, const char* word, const char* xWord, const std::string* argument = nullptr) {
  int cls = sendCommand(s, word, argument);
  if (cls == 5 && control.lastReplyCode == 500) cls = sendCommand(s, xWord, argument);
  return cls;
}

// A directory behind a password: the answer goes out as the account; a
// cancelled prompt leaves the account that is there, which goes out too.
int sendDirectoryAccount(SOCKET s, int cls) {
  std::string& account = currentProfile.account;
  int confirmed;
  do {
    promptHelpTopic = kHelpDirectoryPassword;
    confirmed = PromptForPassword(&account, "Password required:");
  } while (confirmed && account.empty());
  inputText.clear();
  if (account.empty()) return cls;
  return FtpCommand(s, "ACCT %s", account.c_str());
}

// The listing code sits above this layer and is installed at start-up; its
// request is a quiet one, so a typed listing rings no bell and shows no dialog.
int runTypedListing(SOCKET s, const std::string& command) {
  if (!typedListing) {
    LogLine("no listing code installed");
    return 0;
  }
  return typedListing(s, command);
}

}  // namespace

void InstallTypedListing(TypedListing listing) { typedListing = std::move(listing); }

int ChangeRemoteDir(SOCKET s, const std::string& dir) {
  if (dir.empty()) return 2;
  if (serverCaps.canCdup == 1 && dir == kParentDir) {
    if (FtpCommand(s, "CDUP") == 2) return 2;
  } else if (currentProfile.hostType == kHostVmsUcx && dir[0] != '[') {
    int cls = FtpCommand(s, "CWD [.%s]", dir.c_str());
    if (cls != 5) return cls;
  }
  int cls = withFallback(s, "CWD", "XCWD", &dir);
  if (cls == 3) cls = sendDirectoryAccount(s, cls);
  return cls;
}

int GetRemoteDir(SOCKET s) { return withFallback(s, "PWD", "XPWD"); }

int SendPasv(SOCKET s) { return withFallback(s, "PASV", "XPSV"); }

int MakeRemoteDir(SOCKET s, const std::string& name) {
  return withFallback(s, "MKD", "XMKD", &name);
}

int RemoveRemoteDir(SOCKET s, const std::string& name) {
  return withFallback(s, "RMD", "XRMD", &name);
}

int DeleteRemoteFile(SOCKET s, const std::string& name) { return FtpCommand(s, "DELE %s", name.c_str()); }

int SendUserCommand(SOCKET s, const std::string& text) {
  if (text.compare(0, 4, "LIST") == 0 || text.compare(0, 4, "NLST") == 0) return runTypedListing(s, text);
  return FtpCommand(s, "%s", text.c_str());
}
