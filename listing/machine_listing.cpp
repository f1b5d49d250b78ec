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

void AddMachineEntry(MlsdEntry& m, platform::LocalTimeCache& localTimes) {
  DirEntry& e = m.record;
  switch (m.type) {
    case MlsdType::CurrentDir:
      listingState.currentDirUnique.assign(e.unique);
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
  const EntryTime& t = e.time;
  const platform::CivilTime local =
      t.known() ? localTimes.convert({t.year, t.month, t.day, t.hour, t.minute, t.second}) : platform::CivilTime{};
  char info[kDateSizeInfoSize];
  const std::size_t length = FormatDateSizeInfo(t.known() ? &local : nullptr, e.sizeKnown ? &e.size : nullptr, info);
  AddRemoteFile(e, info, length);
}

}  // namespace

void ReadMachineListing(ListingLineReader& reader) {
  unsigned skipped = 0;
  platform::LocalTimeCache localTimes;
  MlsdEntry m;  // each line's parse sets every field
  // The parse only reads the line, so it reads it where the reader has it.
  std::string_view text;
  while (reader.next(text)) {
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
