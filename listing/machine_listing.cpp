#include "listing/machine_listing.h"

#include <string>

#include "core/config_store.h"
#include "core/message_log.h"
#include "listing/dir_entry.h"
#include "listing/listing_parser.h"
#include "listing/listing_state.h"
#include "listing/local_pane.h"
#include "listing/mlsd_line.h"
#include "platform/local_time.h"

namespace {

DirEntry RecordOf(const MlsdEntry& m) {
  DirEntry e = DirEntry::Named(m.name);
  e.sizeKnown = m.sizeKnown;
  e.size = m.size;
  if (m.month != 0) {
    e.time.year = m.year;
    e.time.month = m.month;
    e.time.day = m.day;
    e.time.hour = static_cast<int8_t>(m.hour);
    e.time.minute = static_cast<int8_t>(m.minute);
    e.time.second = static_cast<int8_t>(m.second);
    // The modify fact is UTC, as RFC 3659 writes it.
    e.time.utc = true;
  }
  e.linkTarget = m.linkTarget;
  e.unique = m.unique;
  e.perm = m.perm;
  return e;
}

void AddMachineEntry(const MlsdEntry& m, platform::LocalTimeCache& localTimes) {
  DirEntry e = RecordOf(m);
  switch (m.type) {
    case MlsdType::CurrentDir:
      listingState.currentDirUnique.assign(m.unique);
      return;
    case MlsdType::ParentDir:
      return;
    case MlsdType::Directory:
      e.kind = EntryKind::Directory;
      AddRemoteDir(e);
      return;
    case MlsdType::Link:
      e.kind = EntryKind::Link;
      if (settings.VLINK == 1) {
        AddRemoteDir(e);
        return;
      }
      break;
    case MlsdType::File:
    case MlsdType::Other:
      break;
  }
  if (!FileInfoShown()) {
    AddRemoteFile(e, nullptr, 0);
    return;
  }
  // Shown in local time, as the local pane shows its files.
  platform::CivilTime local;
  if (m.month != 0)
    local = localTimes.convert(platform::UtcSeconds({m.year, m.month, m.day, m.hour, m.minute, m.second}));
  char info[kDateSizeInfoSize];
  const std::size_t length = FormatDateSizeInfo(m.month != 0 ? &local : nullptr, m.sizeKnown ? &m.size : nullptr, info);
  AddRemoteFile(e, info, length);
}

}  // namespace

void ReadMachineListing(ListingLineReader& reader) {
  char line[kListingLineSize];
  std::size_t length;
  unsigned skipped = 0;
  platform::LocalTimeCache localTimes;
  MlsdEntry m;  // each line's parse sets every field
  while (reader.next(line, length)) {
    std::string_view text(line, length);
    // Type A has taken the CR of CR LF already; a server's stray one goes too.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) continue;
    // A cut line would give a cut name, which names another file or none.
    if (!reader.lastLineWhole() || !ParseMlsdLine(text, m)) {
      ++skipped;
      continue;
    }
    AddMachineEntry(m, localTimes);
  }
  if (skipped) LogPrintf("MLSD listing: %u malformed lines skipped", skipped);
}
