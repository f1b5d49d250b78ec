// The transfer named on the program's command line: one file received from
// or sent to a host (or a saved profile), in the forms
//   host:full_path [local:full_path] [-ascii]        receives
//   local:full_path host:full_path [-ascii]          sends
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
// The logon attempts after the first one.
constexpr uint16_t kCommandLineRetries = 3;

// What a transfer line asks for, before the host is looked up.
struct TransferRequest {
  bool sending = false;
  bool ascii = false;
  std::string name;        // a host or the name of a saved profile
  std::string remotePath;  // as given: absolute, or relative to the login directory
  std::string localPath;   // empty when receiving without "local:"
};

enum class TransferLineResult { Ok, Syntax, NoLocalName };

// Parses a transfer line's words ("-ask" already handled): "-ascii",
// backslashes, the direction, the URL forms and the host part. A path is one
// word as given (several words of an unquoted path are joined by blanks);
// quotes inside a word are part of the name.
TransferLineResult ParseTransferLine(const CommandWords& words, TransferRequest& request);
// A typed line, split into words as a shell splits it.
TransferLineResult ParseTransferLine(std::string_view line, TransferRequest& request);

// A line that begins with "-ask" (in any case): the line is asked for.
bool AsksForTransferLine(const CommandWords& words);

// Runs the command-line transfer: prepares the session, logs on (at most
// 1 + kCommandLineRetries attempts), transfers the file and closes the
// connection. 1 when the transfer succeeded, else 0.
int CommandLineTransfer(const CommandWords& words);
// A typed line, split into words as a shell splits it.
int CommandLineTransfer(std::string_view line);
