// The rules for servers whose lines end with the name: Unix long listings
// and the DOS-like listings of PC and NT servers.
#include <cstring>
#include <string_view>
#include <strings.h>

#include "core/config_store.h"
#include "ftp/server_types.h"
#include "listing/listing_parser.h"
#include "listing/listing_rules.h"
#include "listing/listing_shape.h"
#include "listing/listing_text.h"

namespace {

// Columns before the name that UNIX (standard) shows: the date and time, and
// the right-aligned size column.
constexpr int kDateBeforeName = 13;
constexpr int kDateWidth = 12;
constexpr int kSizeBeforeName = 22;
constexpr int kSizeWidth = 8;

struct LineName {
  // Made in place: a copy of the match, read back in wider pieces than it was
  // written in, stalls on every line.
  ShapeMatch shape;
  char* name = nullptr;
  // Where a shaped line's name ends, so that adding it needs no strlen;
  // nullptr once the name may have changed.
  char* end = nullptr;
  char before = '\0';  // what the end of the rest replaced; '\0' when nothing was ended
};

// Most names are the last word of the line, but a name with blanks in a Unix
// or DOS listing would lose all but its last word: for those two shapes the
// name is everything after the fields. The rest is ended before the name.
LineName TakeName(char* line, std::size_t length) {
  LineName n{FindListingShape(line, length)};
  bool shaped = n.shape.shape == ListingShape::Unix || n.shape.shape == ListingShape::Dos;
  char* name = shaped ? line + n.shape.nameColumn : LastWord(line);
  n.name = name;
  n.end = shaped ? line + length : nullptr;
  if (name > line) {
    n.before = name[-1];
    name[-1] = '\0';
  }
  return n;
}

bool HasShape(const LineName& n) { return n.shape.shape == ListingShape::Unix || n.shape.shape == ListingShape::Dos; }

// Lines that are no entry: an entry's fields without a name, error lines
// ("ls: x: Permission denied", "ftpd: .: ..."), headings of recursive
// listings ("sub/dir:").
bool IsNoEntry(const char* line, const LineName& n) {
  if (n.shape.shape == ListingShape::NoName) return true;
  if (HasShape(n)) return false;
  const char* colon = std::strchr(line, ':');
  if (!colon || colon == line) return false;
  // A first word ending in ":" that is not a time or a DOS date.
  const char* blank = std::strpbrk(line, " \t");
  bool firstWord = !blank || colon < blank;
  return firstWord && (colon[1] == '\0' || colon[1] == ' ' || colon[1] == '\t') && !IsDigit(line[0]);
}

std::string_view NameOf(const LineName& n) {
  return n.end ? std::string_view(n.name, static_cast<std::size_t>(n.end - n.name)) : std::string_view(n.name);
}

// HasDirMarker of the rest, looking only where the shape allows one.
bool RestHasDirMarker(const char* rest, const ShapeMatch& shape) {
  if (shape.shape == ListingShape::None) return HasDirMarker(rest);
  return HasDirMarker(rest + shape.markerColumn, static_cast<std::size_t>(shape.markerLength));
}

bool HasFewerThanFour(const char* text) { return !(text[0] && text[1] && text[2] && text[3]); }

// A link listed whole ("name -> target") becomes its own name; returns the
// target.
std::string_view CutLinkTarget(char* name) {
  char* arrow = std::strstr(name, " ->");
  if (!arrow) return {};
  *arrow = '\0';
  RemoveTrailingBlanks(name);
  const char* target = arrow + 3;
  if (*target == ' ') ++target;
  return target;
}

EntryKind KindOf(const char* rest, bool directory) {
  if (rest[0] == 'l') return EntryKind::Link;
  return directory ? EntryKind::Directory : EntryKind::File;
}

// The record of an entry of a shaped line: what its fields say.
DirEntry ShapedEntry(const ShapeMatch& shape, std::string_view name, EntryKind kind, std::string_view target) {
  DirEntry e = DirEntry::Named(name, kind);
  e.sizeKnown = shape.sizeKnown;
  e.sizeApproximate = shape.sizeApproximate;
  e.size = shape.size;
  e.time = shape.time;
  e.linkTarget = target;
  return e;
}

bool IsUnixDirectory(const char* rest, const ShapeMatch& shape) {
  return rest[0] == 'd' || rest[0] == 'D' || shape.type == 'd' || (settings.VLINK != 0 && rest[0] == 'l') ||
         RestHasDirMarker(rest, shape);
}

bool IsLinkShownAsFile(const char* rest) { return settings.VLINK == 0 && rest[0] == 'l'; }

// Devices, sockets, pipes and unknown types of a line of the Unix shape
// are shown as files.
bool IsUnixFile(const char* rest, const ShapeMatch& shape) {
  return IsLinkShownAsFile(rest) || rest[0] == '-' || rest[0] == 'f' || rest[0] == 'F' ||
         shape.shape == ListingShape::Unix;
}

void AddUnixDirectory(char* rest, LineName& n) {
  RemoveTrailingSlash(n.name);
  if (HasShape(n)) {
    std::string_view target = CutLinkTarget(n.name);
    AddRemoteDir(ShapedEntry(n.shape, n.name, KindOf(rest, true), target));
    return;
  }
  if (char* arrow = std::strstr(rest, " ->")) {
    *arrow = '\0';
    n.name = LastWord(rest);
  }
  AddRemoteDir(n.name);
}

// A file of the Unix rules, with its information when shown.
[[gnu::always_inline]] inline void AddUnixFile(const LineName& n, const char* rest, std::string_view target, std::string_view info) {
  if (HasShape(n))
    AddRemoteFile(ShapedEntry(n.shape, NameOf(n), KindOf(rest, false), target), info.data(), info.size());
  else
    AddRemoteFile(NameOf(n), info.data(), info.size());
}

std::string_view ShownInfo(const char* rest) { return FileInfoShown() ? std::string_view(rest) : std::string_view(); }

// Lines that begin with a date.
void AddDatedFile(char* rest, const LineName& n) {
  if (IsDigit(rest[0]) || (rest[0] == ' ' && IsDigit(rest[1]))) AddUnixFile(n, rest, {}, ShownInfo(rest));
}

// The information squeezed from a copy of the rest, which may be the name itself.
std::string_view SqueezedCopy(const char* rest, char (&info)[kListingLineSize]) {
  std::size_t n = strnlen(rest, kListingLineSize - 1);
  std::memcpy(info, rest, n);
  info[n] = '\0';
  return {info, SqueezeInfoSized(info, n)};
}

// "Dec 24 10:30" and the size column, taken at fixed distances before the name.
// Both lie whole in the rest, which ends only at the blank before the name.
// A size of more than 8 digits overflows its column to the left, so a
// size the fields gave is shown whole, in a column as wide as it needs.
std::string_view FixedColumnInfo(const char* line, const char* name, const ShapeMatch& shape,
                                 char (&info)[kListingLineSize]) {
  long c = name - line;
  if (c < kSizeBeforeName) return SqueezedCopy(line, info);
  std::memcpy(info, line + c - kDateBeforeName, kDateWidth);
  info[kDateWidth] = ' ';
  std::size_t n = kDateWidth + 1;
  if (shape.sizeKnown) {
    n += RightAligned(shape.size, kSizeWidth, info + n);
  } else {
    std::memcpy(info + n, line + c - kSizeBeforeName, kSizeWidth);
    n += kSizeWidth;
  }
  info[n] = '\0';
  return {info, SqueezeInfoSized(info, n)};
}

// A file entry whose information, when shown, is worked out only then.
template <typename Add, typename Info>
[[gnu::always_inline]] inline void AddFileWithInfo(Add add, Info info) {
  if (!FileInfoShown()) {
    add(std::string_view("", 0));
    return;
  }
  char buffer[kListingLineSize];
  add(info(buffer));
}

}  // namespace

void UnixStyleRule(char* line, std::size_t length, uint16_t hostType) {
  LineName n = TakeName(line, length);
  char* rest = line;
  if (HasFewerThanFour(rest) || n.name[0] == '\0' || IsNoEntry(line, n)) return;
  if (IsUnixDirectory(rest, n.shape)) {
    AddUnixDirectory(rest, n);
    return;
  }
  if (hostType == kHostSiNt || IsUnixFile(rest, n.shape)) {
    std::string_view target;
    if (IsLinkShownAsFile(rest)) {
      n.end = nullptr;
      // The information keeps the link's own name at its end.
      if (HasShape(n)) {
        if (std::strstr(n.name, " ->")) {
          target = CutLinkTarget(n.name);
          n.name[-1] = n.before;
        }
      } else if (char* arrow = std::strstr(rest, " ->")) {
        *arrow = '\0';
        n.name = LastWord(rest);
      }
    }
    AddUnixFile(n, rest, target, ShownInfo(rest));
    return;
  }
  AddDatedFile(rest, n);
}

void UnixStandardRule(char* line, std::size_t length, uint16_t hostType) {
  LineName n = TakeName(line, length);
  char* rest = line;
  if (HasFewerThanFour(rest) || n.name[0] == '\0' || IsNoEntry(line, n)) return;
  if (IsUnixDirectory(rest, n.shape)) {
    AddUnixDirectory(rest, n);
    return;
  }
  if (IsUnixFile(rest, n.shape)) {
    std::string_view target;
    if (IsLinkShownAsFile(rest)) {
      n.end = nullptr;
      if (HasShape(n)) {
        target = CutLinkTarget(n.name);
      } else if (char* arrow = std::strstr(rest, " ->")) {
        *arrow = '\0';
        n.name = LastWord(rest);
        EndBeforeWord(rest, n.name);
      }
    }
    AddFileWithInfo([&](std::string_view info) { AddUnixFile(n, rest, target, info); },
                    [&](char (&info)[kListingLineSize]) { return FixedColumnInfo(line, n.name, n.shape, info); });
    return;
  }
  AddDatedFile(rest, n);
}

void NameLastRule(char* line, std::size_t length, uint16_t hostType) {
  if (strncasecmp(line, "Dirs:", 5) == 0) return;
  ShapeMatch shape = FindListingShape(line, length);
  if (shape.shape == ListingShape::NoName) return;
  bool shaped = shape.shape != ListingShape::None;
  char* name = shaped ? line + shape.nameColumn : LastWord(line);
  if (name[0] == '\0') return;
  // The marker belongs to the fields; a name with blanks may hold " DIR " itself.
  bool marker = shaped ? RestHasDirMarker(line, shape) : HasDirMarker(line);
  if (marker || StartsWith(line, "drwx") || StartsWith(line, "dr-")) {
    if (shaped)
      AddRemoteDir(ShapedEntry(shape, name, EntryKind::Directory, {}));
    else
      AddRemoteDir(name);
    return;
  }
  EndBeforeWord(line, name);
  std::string_view target;
  if (shape.shape == ListingShape::Unix && line[0] == 'l') target = CutLinkTarget(name);
  AddFileWithInfo(
      [&](std::string_view info) {
        if (shaped)
          AddRemoteFile(ShapedEntry(shape, name, KindOf(line, false), target), info.data(), info.size());
        else
          AddRemoteFile(name, info.data(), info.size());
      },
      [&](char (&info)[kListingLineSize]) { return SqueezedCopy(line, info); });
}

void PcTcpRule(char* line, std::size_t length, uint16_t hostType) {
  EndAt(line, 30);
  NameLastRule(line, length < 30 ? length : 30, hostType);
}
