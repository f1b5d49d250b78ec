#include "transfer/line_ends.h"

#include <cstring>

std::size_t CrLfToLf(char* data, std::size_t n, bool* heldCr) {
  *heldCr = false;
  char* end = data + n;
  char* read = static_cast<char*>(std::memchr(data, '\r', n));
  if (!read) return n;
  // Text before the first CR stays where it is; from there on the bytes move
  // down by one for each CR LF dropped, a run between two CRs at a time.
  char* out = read;
  while (read < end) {
    if (read + 1 == end) {
      *out = '\r';
      *heldCr = true;
      return static_cast<std::size_t>(out - data);
    }
    if (read[1] != '\n') *out++ = '\r';
    ++read;
    char* next = static_cast<char*>(std::memchr(read, '\r', static_cast<std::size_t>(end - read)));
    if (!next) next = end;
    std::size_t run = static_cast<std::size_t>(next - read);
    if (out != read) std::memmove(out, read, run);
    out += run;
    read = next;
  }
  return static_cast<std::size_t>(out - data);
}

std::size_t LfToCrLf(const char* in, std::size_t n, char* out, bool* prevCr) {
  if (n == 0) return 0;
  const char* read = in;
  const char* end = in + n;
  char* o = out;
  bool crBefore = *prevCr;
  while (read < end) {
    const char* lf = static_cast<const char*>(std::memchr(read, '\n', static_cast<std::size_t>(end - read)));
    const char* stop = lf ? lf : end;
    std::size_t run = static_cast<std::size_t>(stop - read);
    std::memcpy(o, read, run);
    o += run;
    if (!lf) break;
    if (run > 0) crBefore = lf[-1] == '\r';
    if (!crBefore) *o++ = '\r';
    *o++ = '\n';
    crBefore = false;
    read = lf + 1;
  }
  *prevCr = end[-1] == '\r';
  return static_cast<std::size_t>(o - out);
}
