#include "listing/remote_listing.h"

#include <cstring>
#include <strings.h>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "listing/list_box.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_parser.h"
#include "listing/listing_state.h"
#include "core/session_profile.h"
#include "transfer/receive.h"
#include "ports/pane_port.h"


namespace {

// RSX-11M directories have no parent entry, and its directory list keeps the
// directories of earlier listings.
bool KeepsDirectoryList() { return currentProfile.hostType == kHostRsx11m; }

// MLSD where the server offers it and the session wants it. MLSD takes a
// path, not a pattern: a remote mask is LIST's to apply.
std::string PaneListingCommand() {
  if (remotePane.mask.empty() && settings.MLSD && serverCaps.mlst == Feature::Yes) return "MLSD";
  // The wire drops the blank before an empty mask anyway; the log need not show it.
  return remotePane.mask.empty() ? "LIST" : "LIST " + remotePane.mask;
}

int ShowRemoteDirectory(bool refresh) {
  ListingState& s = listingState;
  if (!KeepsDirectoryList()) remotePane.dirList.resetContent();
  remotePane.fileList.resetContent();
  if (!control.connected) {
    remotePane.dirList.resetContent();
    panePort().setRemoteDirText("");
    return 0;
  }

  s.currentRemoteDir = kUnknownRemoteDir;
  // CDC Cyber has no usable PWD; only an explicit refresh asks for it.
  if (refresh || currentProfile.hostType != kHostCdcCyber) {
    if (GetRemoteDir(control.controlSocket) == 2) s.currentRemoteDir = DirectoryFromPwdReply(control.replyLine);
  }
  panePort().setRemoteDirText(s.currentRemoteDir);
  if (!serverCaps.serverCapsKnown) IdentifyFromSyst(control.controlSocket);

  int index = LookupListingCache(s.currentRemoteDir);
  int result;
  if (!refresh && index != kListingCacheCreated) {
    LogPrintf("[%u] using cache %s", static_cast<unsigned>(index), listingCache.listingFile.c_str());
    result = 2;
  } else {
    control.cancelFlag = 0;
    result = ReceiveListing(control.controlSocket, PaneListingCommand());
  }

  if (result == 2) {
    ParseListing(listingCache.listingFile.c_str());
    return 0;
  }
  // Whatever went wrong, the user can still move up.
  if (!KeepsDirectoryList()) {
    remotePane.dirList.resetContent();
    remotePane.dirList.addString(kParentDir);
  }
  remotePane.fileList.resetContent();
  LogPrintf("DoDirList returned %u", static_cast<unsigned>(result));
  return 0;
}

}  // namespace

std::string DirectoryFromPwdReply(const char* reply) {
  const char* open = std::strchr(reply, '"');
  if (!open) open = std::strchr(reply, '\'');
  if (!open) return kUnknownRemoteDir;
  std::string dir(open + 1, ::strnlen(open + 1, kMaxRemoteDir));
  // A cut at the limit must not leave the first half of a UTF-8 sequence.
  auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  if (dir.size() == kMaxRemoteDir && continuation(open[1 + kMaxRemoteDir])) {
    std::size_t end = dir.size();
    while (end > 0 && continuation(dir[end - 1])) --end;
    dir.resize(end > 0 ? end - 1 : 0);
  }
  std::size_t close = dir.find('"');
  if (close == std::string::npos) close = dir.find('\'');
  if (close != std::string::npos) dir.resize(close);
  return dir;
}

int FetchRemoteListing() { return ShowRemoteDirectory(false); }

int RefreshRemoteListing() { return ShowRemoteDirectory(true); }

int ReceiveListing(SOCKET s, const std::string& command) {
  if (!PrepareListingFile()) return 0;
  // A listing is not a transfer of the user's: it neither beeps, nor opens
  // the transfer dialog, nor picks its type by extension.
  DataTransferRequest request(TransferDirection::Receive, command, listingCache.listingFile, 'A');
  request.quiet = true;
  int result = ReceiveToFile(s, request).asClass();
  // Whatever came (a typed LIST, NLST or MLSD too) is what the file now holds.
  SetListingFormat(command.size() >= 4 && ::strncasecmp(command.c_str(), "MLSD", 4) == 0 &&
                   (command.size() == 4 || command[4] == ' '));
  return result;
}

