/*
 * Reads and edits INI files with no cache: each call reads the whole file into lines, and
 * sectionOf and keyOf then classify them. Reading goes through forEachKey, which stops at the end
 * of the first matching section. Writing copies the lines to a new list, changing only what the
 * key or section concerns, so comments and unknown lines elsewhere stay, and writeLines then
 * replaces the file. No lock is held between the read and the replacement, so callers that write
 * the same file must take turns.
 */
#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace platform {
namespace {

// Returns a view into the same characters, valid only as long as the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A file that cannot be opened gives no lines, just like an empty one. Carriage returns at line
// ends are dropped here, so a file with CRLF endings has plain LF after a write.
std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// The section name of a "[name]" line, or nothing.
bool sectionOf(std::string_view line, std::string_view* name) {
  line = trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  // The first closing bracket ends the name and the rest of the line is ignored: "[ Main ] x"
  // names "Main".
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = trim(line.substr(1, close - 1));
  return true;
}

bool keyOf(std::string_view line, std::string_view* key, std::string_view* value) {
  // Only the first equals sign splits, so "a = b=c" gives the key "a" and the value "b=c".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view k = trim(line.substr(0, eq));
  if (k.empty() || k.front() == ';') return false;
  *key = k;
  *value = trim(line.substr(eq + 1));
  return true;
}

// Keeps a key with an empty value apart from a missing key: only the missing one takes the
// caller's default.
struct Found {
  bool haveValue = false;
  std::string value;
};

// Calls `each` with every key and value of the section's first occurrence,
// in file order, until it returns false.
template <class Each>
void forEachKey(std::string_view section, const std::string& path, Each each) {
  bool inSection = false;
  for (const std::string& line : readLines(path)) {
    std::string_view name, k, v;
    if (sectionOf(line, &name)) {
      // The next header ends the section, even when it repeats the same name.
      if (inSection) break;
      inSection = sameName(name, section);
    } else if (inSection && keyOf(line, &k, &v) && !each(k, v)) {
      break;
    }
  }
}

Found lookup(std::string_view section, std::string_view key, const std::string& path) {
  Found f;
  forEachKey(section, path, [&](std::string_view k, std::string_view v) {
    if (!sameName(k, key)) return true;
    f.haveValue = true;
    // Copied, because v points into a line that is gone once forEachKey returns.
    f.value = std::string(v);
    // Windows strips one pair of surrounding quotes.
    if (f.value.size() >= 2 && (f.value.front() == '"' || f.value.front() == '\'') &&
        f.value.back() == f.value.front())
      f.value = f.value.substr(1, f.value.size() - 2);
    // Stops at the first match, so of duplicate keys the first one counts.
    return false;
  });
  return f;
}

// Rewrites the file through a temporary one beside it, so a crash never
// leaves half a file; the file keeps (or, when new, gets) mode 0600.
bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  // The temporary file must be in the same directory, since rename replaces a file in one step
  // only within one file system.
  std::string tmp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  struct stat st{};
  // The rename puts a new file in place of the old one, so the old permission bits have to be
  // carried over by hand.
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  ::fchmod(fd, mode);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // write may take only part of the text; the loop goes on from there.
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // Until this succeeds the old file is untouched, and every failure path removes the temporary
  // one.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool SameSectionName(std::string_view a, std::string_view b) { return sameName(trim(a), trim(b)); }

uint16_t GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                              const std::string& path) {
  Found f = lookup(section, key, path);
  // The default is cut to 16 bits as well: -1 comes back as 65535.
  if (!f.haveValue) return static_cast<uint16_t>(defaultValue);
  uint32_t n = 0;
  for (char c : f.value) {
    if (c < '0' || c > '9') break;
    // The mask keeps n small enough that the next n * 10 fits in 32 bits, and leaves the low 16
    // bits, the only ones returned, correct. So "65537" gives 1, "12ab" gives 12, and "-5" or an
    // empty value gives 0.
    n = (n * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFFFFu;
  }
  return static_cast<uint16_t>(n);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::string& path) {
  // Returns early because bufferSize - 1 below would wrap round to a huge number.
  if (bufferSize == 0) return {};
  Found f = lookup(section, key, path);
  std::string s = f.haveValue ? f.value : std::string(defaultValue);
  if (s.size() > bufferSize - 1) s.resize(bufferSize - 1);
  return s;
}

bool WritePrivateProfileString(std::string_view section, const char* key, const char* value,
                               const std::string& path) {
  // A line break inside a name or value would start a line of its own in the
  // file, a key or section nobody wrote: keep only the first line of each.
  std::string keyLine, valueLine;
  if (section.find_first_of("\r\n") != std::string_view::npos)
    section = section.substr(0, section.find_first_of("\r\n"));
  if (key && std::strpbrk(key, "\r\n")) {
    // key points into keyLine from here on, so keyLine is declared outside this block to outlive
    // it.
    keyLine.assign(key, std::strcspn(key, "\r\n"));
    key = keyLine.c_str();
  }
  if (value && std::strpbrk(value, "\r\n")) {
    valueLine.assign(value, std::strcspn(value, "\r\n"));
    value = valueLine.c_str();
  }
  std::vector<std::string> lines = readLines(path);
  std::vector<std::string> out;
  out.reserve(lines.size() + 2);
  bool inSection = false, sawSection = false, written = false;
  std::string newLine = key && value ? std::string(key) + "=" + value : std::string();

  // Runs at each header, before inSection changes, and once after the last line, since the end of
  // the file also ends a section. It adds the key only when the section did not hold it.
  auto closeSection = [&] {
    if (inSection && !written && key && value) {
      // Put the new key behind the section's last key, before any blank lines.
      size_t at = out.size();
      while (at > 0 && trim(out[at - 1]).empty()) --at;
      out.insert(out.begin() + static_cast<long>(at), newLine);
      written = true;
    }
  };

  for (const std::string& line : lines) {
    std::string_view name, k, v;
    if (sectionOf(line, &name)) {
      closeSection();
      inSection = sameName(name, section);
      if (inSection) sawSection = true;
      // With no key, the header goes here and the lines below it, comments included, go in the
      // test further down. Every section of that name is removed, not just the first.
      if (inSection && !key) continue;  // deleting the section: drop its header
      out.push_back(line);
      continue;
    }
    if (inSection) {
      if (!key) continue;
      if (keyOf(line, &k, &v) && sameName(k, key)) {
        // The first match is replaced. Later duplicates are dropped, and with a null value so is
        // every match.
        if (value && !written) {
          // The key keeps the spelling it has in the file.
          out.push_back(std::string(k) + "=" + value);
          written = true;
        }
        continue;
      }
    }
    out.push_back(line);
  }
  closeSection();
  // Deleting from a section that does not exist adds nothing; only a real value creates one.
  if (!sawSection && key && value) {
    out.push_back("[" + std::string(section) + "]");
    out.push_back(newLine);
  }
  return writeLines(path, out);
}

std::vector<std::string> GetProfileSectionNames(const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& line : readLines(path)) {
    std::string_view name;
    // A name that heads two sections is listed twice.
    if (sectionOf(line, &name)) names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> GetProfileKeyNames(std::string_view section, const std::string& path) {
  std::vector<std::string> keys;
  forEachKey(section, path, [&](std::string_view k, std::string_view) {
    keys.emplace_back(k);
    return true;
  });
  return keys;
}

}  // namespace platform
