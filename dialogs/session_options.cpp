/*
 * Carries the session's options between memory and the dialog's structure, and saves them either
 * for the current profile or as program-wide defaults. In memory they are spread over settings,
 * currentProfile and the letter behind transferMode(). SaveSessionOptions changes memory first and
 * hands WriteSessionOverride what memory then holds; the listing is parsed again only after the
 * values it depends on are set. SaveSessionOptionsAsDefault writes straight from the structure and
 * leaves memory alone.
 */
#include "dialogs/session_options.h"

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_parser.h"
#include "platform/profile_file.h"
#include "core/session_profile.h"
#include "transfer/transfer_mode.h"

namespace {

uint16_t flag(bool on) { return on ? 1 : 0; }

// AutoDetect would come out as 'I' too, so SaveSessionOptions does not call this for it.
uint16_t modeCode(ModeButton mode) {
  switch (mode) {
    case ModeButton::Ascii:
      return 'A';
    case ModeButton::L8:
      return 'L';
    default:
      return 'I';
  }
}

}  // namespace

SessionOptions SessionOptionsOnOpening() {
  SessionOptions o;
  o.hostType = currentProfile.hostType;
  o.sendUnique = settings.STOU != 0;
  o.receiveUnique = settings.RECU != 0;
  o.passive = currentProfile.passive != 0;
  o.autoUpdate = settings.DOUPDATE != 0;
  o.showTransfer = settings.HASH != 0;
  o.promptForName = settings.PROMPT != 0;
  o.bell = settings.BELL != 0;
  // AMODE outranks MODE: with AMODE 1 and MODE 'A' the dialog shows Auto Detect. A letter other
  // than 'A' or 'L' shows as Binary.
  if (settings.AMODE)
    o.mode = ModeButton::AutoDetect;
  else
    o.mode = settings.MODE == 'A' ? ModeButton::Ascii : settings.MODE == 'L' ? ModeButton::L8 : ModeButton::Binary;
  // Only exactly 1 counts here, while the other switches take any nonzero value as on.
  o.linksAsDirectories = settings.VLINK == 1;
  o.sortedLists = settings.SORTLBX != 0;
  o.firewall = currentProfile.useFirewall != 0;
  o.machineListings = settings.MLSD != 0;
  return o;
}

void SaveSessionOptions(const SessionOptions& o) {
  settings.STOU = flag(o.sendUnique);
  settings.RECU = flag(o.receiveUnique);
  currentProfile.passive = flag(o.passive);
  settings.DOUPDATE = flag(o.autoUpdate);
  settings.HASH = flag(o.showTransfer);
  settings.PROMPT = flag(o.promptForName);
  settings.BELL = flag(o.bell);
  WriteSessionOverride("STOU", settings.STOU);
  WriteSessionOverride("RECU", settings.RECU);
  WriteSessionOverride("PASVMODE", currentProfile.passive);
  WriteSessionOverride("DOUPDATE", settings.DOUPDATE);
  WriteSessionOverride("HASH", settings.HASH);
  WriteSessionOverride("PROMPT", settings.PROMPT);
  WriteSessionOverride("BELL", settings.BELL);

  // Auto Detect keeps the letter the mode buttons last had.
  settings.AMODE = 0;
  if (o.mode == ModeButton::AutoDetect)
    settings.AMODE = 1;
  else
    transferMode() = modeCode(o.mode);
  WriteSessionOverride("AMODE", settings.AMODE);
  // Written under Auto Detect as well: if the letter was 'A', the profile gets AMODE 1 with MODE
  // 'A'.
  WriteSessionOverride("MODE", transferMode());

  // The list is rebuilt only on a change, with the new value already in settings. A stored 2 opens
  // as sorted and is saved as 1, which also counts as a change.
  if (flag(o.sortedLists) != settings.SORTLBX) {
    settings.SORTLBX = flag(o.sortedLists);
    RecreateRemoteFileList();
  }
  WriteSessionOverride("SORTLBX", settings.SORTLBX);

  settings.VLINK = flag(o.linksAsDirectories);
  WriteSessionOverride("VLINK", settings.VLINK);
  settings.MLSD = flag(o.machineListings);
  WriteSessionOverride("MLSD", settings.MLSD);

  // Set before the listing is parsed again below, or the old host type would still apply to it.
  currentProfile.hostType = o.hostType;
  platform::WritePrivateProfileString(currentProfile.profileName, "TYPE", std::to_string(o.hostType).c_str(),
                                      iniPath);

  // A new host type, link view or sorting shows at once, without a new LIST.
  if (control.connected) ParseListing(listingCache.listingFile.c_str());

  currentProfile.useFirewall = flag(o.firewall);
  WriteSessionOverride("FIREWALL", currentProfile.useFirewall);
}

// The host type is not among the defaults written here.
void SaveSessionOptionsAsDefault(const SessionOptions& o) {
  WriteIniInt(kConfigSection, "FIREWALL", flag(o.firewall));
  WriteIniInt(kConfigSection, "PASVMODE", flag(o.passive));
  WriteIniInt(kConfigSection, "DOUPDATE", flag(o.autoUpdate));
  WriteIniInt(kConfigSection, "HASH", flag(o.showTransfer));
  WriteIniInt(kConfigSection, "STOU", flag(o.sendUnique));
  WriteIniInt(kConfigSection, "RECU", flag(o.receiveUnique));
  WriteIniInt(kConfigSection, "PROMPT", flag(o.promptForName));
  WriteIniInt(kConfigSection, "BELL", flag(o.bell));
  WriteIniInt(kConfigSection, "AMODE", flag(o.mode == ModeButton::AutoDetect));
  // These are the codes of 'A', 'L' and 'I'. Auto Detect writes 73 along with AMODE 1, whereas
  // SaveSessionOptions keeps the last letter.
  WriteIniInt(kConfigSection, "MODE", o.mode == ModeButton::Ascii ? 65 : o.mode == ModeButton::L8 ? 76 : 73);
  WriteIniInt(kConfigSection, "SORTLBX", flag(o.sortedLists));
  WriteIniInt(kConfigSection, "VLINK", flag(o.linksAsDirectories));
  WriteIniInt(kConfigSection, "MLSD", flag(o.machineListings));
}
