// The transfer named on the program's command line: one file received from
// or sent to a host (or a saved profile), in the forms
//   host:full_path [local:full_path] [-ascii] [-continue]   receives
//   local:full_path host:full_path [-ascii] [-continue]     sends
// with "ftp://host/path", "file://host/path" and "//host/path" for the host
// part, and "-ask" to ask for the whole line. Nobody watches the log then, so
// every failure is a message box; each box's text also goes to standard
// error, and where nobody can answer a box it goes there only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/command_words.h"

constexpr const char* kCommandLineSyntax =
    "Syntax: Ferrix host:full_path [local:full_path] [-ascii]\n"
    "        Ferrix local:full_path host:full_path [-ascii]";
constexpr uint16_t kHelpCommandLine = 145;
// The INI section read for a host that is no saved profile (its FIREWALL).
constexpr const char* kCommandLineSection = "Ferrix";
// The logon attempts after the first one.
constexpr uint16_t kCommandLineRetries = 3;

// What a transfer line asks for, before the host is looked up.
struct TransferRequest {
  bool sending = false;
  bool ascii = false;
  // A whole directory: "-recursive", or a remote path ending in "/" when receiving.
  bool recursive = false;
  // "-continue": a broken transfer resumed (a receive from NAME.part or a
  // shorter local file, a send from the remote file's size).
  bool resume = false;
  std::string name;        // a host or the name of a saved profile; an IPv6 literal without brackets
  std::string remotePath;  // as given: absolute, or relative to the login directory
  std::string localPath;   // empty when receiving without "local:"
  // From an ftp:// or // URL's authority, [user[:password]@]host[:port]
  // (RFC 3986), escapes decoded; they stand in for a profile's.
  bool hasUser = false, hasPassword = false;
  std::string user, password;
  uint16_t port = 0;  // 0: none given
  // ftps:// (implicit TLS) and ftpes:// (explicit TLS required) choose the
  // profile key TLS; -1: the profile's own choice.
  int tls = -1;
};

enum class TransferLineResult { Ok, Syntax, NoLocalName };

// The authority and path of an ftp:// or // URL (the part behind the
// scheme's "//"): fills name, user, password, port and remotePath (relative
// to the login directory, as the path behind the authority's "/").
// False for a URL that cannot be read: a bad escape, an escape that decodes
// to NUL, CR or LF, an unclosed "[", or a port that is no number 1 to 65535.
bool ParseFtpUrl(std::string_view url, TransferRequest& request);

// Parses a transfer line's words ("-ask" already handled): "-ascii",
// "-recursive" and "-continue",
// backslashes, the direction, the URL forms and the host part. A path is one
// word as given (several words of an unquoted path are joined by blanks);
// quotes inside a word are part of the name.
TransferLineResult ParseTransferLine(const CommandWords& words, TransferRequest& request);
// A typed line, split into words as a shell splits it.
TransferLineResult ParseTransferLine(std::string_view line, TransferRequest& request);

// A line that begins with "-ask" (in any case): the line is asked for.
bool AsksForTransferLine(const CommandWords& words);

// A whole tree, from one side to the other (a remote directory to a local
// one, or a local directory to a remote path): 2 when all of it moved.
// Trees list their directories through the remote pane, above this layer,
// so start-up installs them.
using TreeTransfer = int (*)(const std::string& from, const std::string& to);
void InstallTreeTransfers(TreeTransfer receive, TreeTransfer send);

// Runs the command-line transfer: prepares the session, logs on (at most
// 1 + kCommandLineRetries attempts), transfers the file and closes the
// connection. 1 when the transfer succeeded, else 0.
int CommandLineTransfer(const CommandWords& words);
// A typed line, split into words as a shell splits it.
int CommandLineTransfer(std::string_view line);
