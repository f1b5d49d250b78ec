#include "listing/machine_listing.h"

#include <ctime>
#include <string>

#include "core/config_store.h"
#include "core/message_log.h"
#include "listing/dir_entry.h"
#include "listing/listing_parser.h"
#include "listing/local_pane.h"
#include "listing/mlsd_line.h"

namespace {

DirEntry RecordOf(const MlsdEntry& m) {
  DirEntry e = DirEntry::Named(m.name);
  e.sizeKnown = m.sizeKnown;
  e.size = m.size;
  // The modify fact is UTC, as RFC 3659 writes it.
  if (m.month != 0) {
    e.time.year = m.year;
    e.time.month = m.month;
    e.time.day = m.day;
    e.time.hour = static_cast<int8_t>(m.hour);
    e.time.minute = static_cast<int8_t>(m.minute);
  }
  e.linkTarget = m.linkTarget;
  return e;
}

void AddMachineEntry(const MlsdEntry& m) {
  DirEntry e = RecordOf(m);
  switch (m.type) {
    case MlsdType::CurrentDir:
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
  int64_t seconds = 0;
  if (m.month != 0) {
    std::tm utc{};
    utc.tm_year = m.year - 1900;
    utc.tm_mon = m.month - 1;
    utc.tm_mday = m.day;
    utc.tm_hour = m.hour;
    utc.tm_min = m.minute;
    utc.tm_sec = m.second;
    seconds = static_cast<int64_t>(::timegm(&utc));
  }
  const std::string info = DateSizeInfo(m.month != 0 ? &seconds : nullptr, m.sizeKnown ? &m.size : nullptr);
  AddRemoteFile(e, info.c_str(), info.size());
}

}  // namespace

void ReadMachineListing(ListingLineReader& reader) {
  char line[kListingLineSize];
  std::size_t length;
  unsigned skipped = 0;
  while (reader.next(line, length)) {
    std::string_view text(line, length);
    // Type A has taken the CR of CR LF already; a server's stray one goes too.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) continue;
    MlsdEntry m;
    // A cut line would give a cut name, which names another file or none.
    if (!reader.lastLineWhole() || !ParseMlsdLine(text, m)) {
      ++skipped;
      continue;
    }
    AddMachineEntry(m);
  }
  if (skipped) LogPrintf("MLSD listing: %u malformed lines skipped", skipped);
}
