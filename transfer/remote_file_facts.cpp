/*
 * Asks the server about one file over the control connection and carries file times across in
 * either direction. Each query sends a command through FtpCommand and then takes the answer from
 * the shared control state, so the reply must be read before another command is sent. Times travel
 * as UTC digits and are held as seconds since 1970. SendFromFile uses the size to choose a resume
 * offset, and sets the remote time only after the transfer succeeded.
 */
#include "transfer/remote_file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/server_types.h"
#include "platform/local_time.h"

namespace {

// The text of a 213 reply behind its code, without trailing blanks.
std::string_view ReplyValue() {
  std::string_view line = control.replyLine;
  // Four characters are the code and its separator: "213 1234" yields "1234". Any other reply
  // gives an empty view, which Digits and ParseFtpTime both reject.
  if (control.lastReplyCode != 213 || line.size() < 4) return {};
  line.remove_prefix(4);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

bool Digits(std::string_view text, int64_t& value) {
  // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop needs no overflow
  // check. A failure further on can leave value partly built.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

ByteCount RemoteFileSize(SOCKET controlSocket, std::string_view path) {
  if (serverCaps.size != Feature::Yes || path.empty()) return 0;
  FtpCommand(controlSocket, "SIZE %.*s", static_cast<int>(path.size()), path.data());
  int64_t size = 0;
  if (!Digits(ReplyValue(), size)) return 0;
  return static_cast<ByteCount>(size);
}

bool ParseFtpTime(std::string_view text, int64_t& seconds) {
  // "20240131120000.25" is cut to its first 14 characters, once the fraction proves to be digits
  // only.
  if (text.size() > 14 && text[14] == '.') {
    for (char c : text.substr(15))
      if (c < '0' || c > '9') return false;
    text = text.substr(0, 14);
  }
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() != 14 || !Digits(text.substr(0, 4), year) || !Digits(text.substr(4, 2), month) ||
      !Digits(text.substr(6, 2), day) || !Digits(text.substr(8, 2), hour) || !Digits(text.substr(10, 2), minute) ||
      !Digits(text.substr(12, 2), second))
    return false;
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  const platform::CivilTime civil{static_cast<int>(year), static_cast<int>(month),  static_cast<int>(day),
                                  static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second)};
  const int64_t t = platform::UtcSeconds(civil);
  // The arithmetic carries a 31st of April into May: such a date is none.
  const platform::CivilTime back = platform::UtcCivil(t);
  // The year needs no comparison, since December has 31 days and no accepted day carries past it.
  if (back.day != civil.day || back.month != civil.month) return false;
  seconds = t;
  return true;
}

std::string FormatFtpTime(int64_t seconds) {
  const platform::CivilTime t = platform::UtcCivil(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

void KeepReceivedFileTime(SOCKET controlSocket, const DataTransferRequest& request) {
  if (!settings.KEEPTIME) return;
  int64_t seconds = request.remoteTime;
  const std::string_view path = request.remotePath();
  // A time already in the request saves the MDTM round trip.
  if (seconds == kNoFileTime) {
    if (serverCaps.mdtm != Feature::Yes || path.empty()) return;
    FtpCommand(controlSocket, "MDTM %.*s", static_cast<int>(path.size()), path.data());
    if (!ParseFtpTime(ReplyValue(), seconds)) {
      LogPrintf("%s: no time from the server, its time is left as it is", request.localPath.c_str());
      return;
    }
  }
  struct timespec times[2];
  // Access and modification time both get the remote value.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, request.localPath.c_str(), times, 0) != 0)
    LogPrintf("failed to set the time of %s (%u)", request.localPath.c_str(), static_cast<unsigned>(errno));
}

void KeepSentFileTime(SOCKET controlSocket, const DataTransferRequest& request) {
  if (!settings.KEEPTIME || serverCaps.mfmt != Feature::Yes) return;
  const std::string_view path = request.remotePath();
  struct stat st;
  if (path.empty() || ::stat(request.localPath.c_str(), &st) != 0) return;
  const std::string time = FormatFtpTime(static_cast<int64_t>(st.st_mtime));
  // The reply is not examined, so a refusal leaves the transfer's result untouched.
  FtpCommand(controlSocket, "MFMT %s %.*s", time.c_str(), static_cast<int>(path.size()), path.data());
}
