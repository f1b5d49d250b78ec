#include "listing/listing_parser.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "ftp/wire_names.h"
#include "listing/list_box.h"
#include "listing/listing_cache.h"
#include "listing/machine_listing.h"
#include "listing/listing_rules.h"
#include "listing/listing_shape.h"
#include "listing/listing_state.h"
#include "core/session_profile.h"

namespace {

struct RuleRow {
  uint16_t hostType;
  ListingRule rule;
};

constexpr RuleRow kListingRules[] = {
    {kHostAuto, UnixStyleRule},         {kHostChameleon, NameFirstRule},
    {kHostPcTcp, PcTcpRule},            {kHostIbmPcTcp, NameLastRule},
    {kHostIbmVm, IbmVmRule},            {kHostKa9q, TwoColumnRule},
    {kHostNcsa, NameFirstRule},         {kHostSiNt, UnixStyleRule},
    {kHostSuperTcp, NameFirstRule},     {kHostExos, UnixStandardRule},
    {kHostUnix, UnixStandardRule},      {kHostVmsMultinet, VmsRule},
    {kHostVmsUcx, VmsRule},             {kHostWinQvt, BareNameRule},
    {kHostMacNcsa, BareNameRule},       {kHostFerrixServer, FixedColumnRule},
    {kHostMicrosoftNt, NameLastRule},   {kHostAs400, As400Rule},
    {kHostMvs, MvsRule},                {kHostRsx11m, VmsRule},
    {kHostSolaris, UnixStyleRule},      {kHostOs9, Os9Rule},
    {kHostMorvenix, MorvenixRule},      {kHostBullGcos, GcosRule},
    {kHostMvsKnet, MvsKnetRule},        {kHostAmiga, NameLastRule},
    {kHostCdcCyber, CdcCyberRule},      {kHostR1000, R1000Rule},
};
static_assert(std::size(kListingRules) == kHostTypeCount);

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

// What StripTrailingBlanks removes from a line's end.
bool IsTrailingBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The entry being composed; kept between calls so that a long entry does
// not cost an allocation per line.
std::string& EntryBuffer() {
  static std::string entry;
  return entry;
}

// The line being parsed: where its text ends, and the blanks and tabs taken
// from its end (its line end itself not among them).
struct CurrentLine {
  const char* end = nullptr;
  char tail[kListingLineSize];
  std::size_t tailLength = 0;
};
CurrentLine current;

// The rules whose own shapes are not the Unix and DOS ones hand a line of
// those shapes to the Unix rule: a Unix line (a mode and a date) before they
// read it, a DOS line when they cannot read it. A mainframe's Unix file
// system lists that way, and so do many servers that name themselves
// otherwise. A line of no shape gives no entry.
bool HandsOverUnixLines(ListingRule rule) {
  return rule != UnixStyleRule && rule != UnixStandardRule && rule != NameLastRule && rule != PcTcpRule;
}

int EntryCount() { return remotePane.dirList.count() + remotePane.fileList.count(); }

// StripTrailingBlanks, with the length already known; the blanks are kept
// aside for a name that runs to the end of the line.
// `handsOver`: HandsOverUnixLines(rule), worked out once per listing.
void ApplyRule(ListingRule rule, bool handsOver, char* line, std::size_t length, uint16_t type) {
  std::size_t text = length;
  while (text > 0 && IsTrailingBlank(line[text - 1])) --text;
  std::size_t tail = text;
  while (tail < length && (line[tail] == ' ' || line[tail] == '\t')) ++tail;
  current.tailLength = tail - text;
  if (current.tailLength) std::memcpy(current.tail, line + text, current.tailLength);
  line[text] = '\0';
  current.end = line + text;
  if (!handsOver || text >= kListingLineSize) {
    rule(line, text, type);
    current.end = nullptr;
    return;
  }
  const ListingShape shape = FindListingShape(line, text).shape;
  if (shape == ListingShape::Unix) {
    UnixStyleRule(line, text, type);
    current.end = nullptr;
    return;
  }
  // The rules change the line they read, so the Unix rule gets a copy.
  char copy[kListingLineSize];
  if (shape == ListingShape::Dos) std::memcpy(copy, line, text + 1);
  const int before = EntryCount();
  rule(line, text, type);
  if (shape == ListingShape::Dos && EntryCount() == before) {
    current.end = copy + text;
    UnixStyleRule(copy, text, type);
  }
  current.end = nullptr;
}

// The record's name: exact, with the line's trailing blanks when it runs to
// the end of the line.
std::string_view WholeName(std::string_view name) {
  if (current.tailLength == 0 || name.data() + name.size() != current.end) return name;
  static std::string whole;
  whole.assign(name);
  whole.append(current.tail, current.tailLength);
  return whole;
}

std::string_view WithoutTrailingBlanks(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name;
}

// The file list's text: the name, or with information the name padded, the
// separator and the information.
std::string_view FileEntryText(std::string_view wireName, const char* info, std::size_t infoLength) {
  std::string_view name = ShownName(wireName);
  if (!FileInfoShown() || !info) return name;
  std::string& e = EntryBuffer();
  e.assign(name);
  if (e.size() < kEntryNameWidth) e.append(kEntryNameWidth - e.size(), ' ');
  e.append(kEntrySeparator);
  e.append(info, infoLength);
  return e;
}

void AddDirRecord(std::string_view text, DirEntry entry) {
  ListBox& list = remotePane.dirList;
  if (text.empty() || IsDotName(text)) return;
  // The RSX-11M list survives from listing to listing: list each directory once.
  if (currentProfile.hostType == kHostRsx11m && list.findExact(text) >= 0) return;
  list.addEntry(ShownName(text), entry);
}

}  // namespace

ListingRule ListingRuleFor(uint16_t hostType) {
  for (const RuleRow& row : kListingRules)
    if (row.hostType == hostType) return row.rule;
  return UnixStyleRule;
}

void ParseListingLine(char* line) {
  uint16_t type = currentProfile.hostType;
  ListingRule rule = ListingRuleFor(type);
  ApplyRule(rule, HandsOverUnixLines(rule), line, std::strlen(line), type);
}

namespace {

int ParseListingFile(const char* path, bool machine) {
  FilePane& pane = remotePane;
  uint16_t type = currentProfile.hostType;
  // A listing of 100,000 entries is added and then put in order once.
  PaneFill fill(pane);
  // RSX-11M directories have no parent, and its directory list keeps the
  // directories of earlier listings.
  if (type != kHostRsx11m) {
    pane.dirList.resetContent();
    pane.dirList.addString("..");
  }
  pane.fileList.resetContent();
  pane.fileList.setHorizontalExtent(0);
  pane.widestEntry = 0;
  listingState.currentDirUnique.clear();

  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    LogPrintf("couldn't open %s for read.", path);
    return 0;
  }
  ListingLineReader reader(file);
  if (machine) {
    ReadMachineListing(reader);
  } else {
    ListingRule rule = ListingRuleFor(type);
    char line[kListingLineSize];
    std::size_t length;
    const bool handsOver = HandsOverUnixLines(rule);
    while (reader.next(line, length)) ApplyRule(rule, handsOver, line, length, type);
  }
  std::fclose(file);
  return 0;
}

}  // namespace

int ParseListing(const char* path) {
  return ParseListingFile(path, listingCache.machineListing && path == listingCache.listingFile);
}

int ParseMachineListing(const char* path) { return ParseListingFile(path, true); }

void AddRemoteDir(const char* name) {
  std::string_view n(name);
  AddDirRecord(n, DirEntry::Named(n, EntryKind::Directory));
}

void AddRemoteDir(const DirEntry& entry) {
  DirEntry e = entry;
  e.name = WholeName(entry.name);
  AddDirRecord(WithoutTrailingBlanks(entry.name), e);
}

bool FileInfoShown() { return settings.LONGDIR != 0; }

void AddRemoteFile(const char* name, const char* info) { AddRemoteFile(std::string_view(name), info); }

void AddRemoteFile(std::string_view name, const char* info) {
  AddRemoteFile(name, info, info && FileInfoShown() ? std::strlen(info) : 0);
}

void AddRemoteFile(std::string_view name, const char* info, std::size_t infoLength) {
  if (name.empty() || IsDotName(name)) return;
  AddFileEntry(remotePane, FileEntryText(name, info, infoLength), DirEntry::Named(WithoutTrailingBlanks(name)));
}

void AddRemoteFile(const DirEntry& entry, const char* info, std::size_t infoLength) {
  std::string_view shown = WithoutTrailingBlanks(entry.name);
  if (shown.empty() || IsDotName(shown)) return;
  std::string_view text = FileEntryText(shown, info, infoLength);
  std::string_view whole = WholeName(entry.name);
  // A copy of the record only when its name changes: the rules have just
  // written it field by field, and a copy read back whole stalls.
  if (whole.data() == entry.name.data() && whole.size() == entry.name.size()) {
    AddFileEntry(remotePane, text, entry);
    return;
  }
  DirEntry e = entry;
  e.name = whole;
  AddFileEntry(remotePane, text, e);
}
