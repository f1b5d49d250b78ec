// Type A line ends: CR LF on the wire, LF on disk, in both directions, with
// any chunking of the data.
#include "transfer/line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Runs the receive conversion the way the receive loop does: a held CR stays
// in front of the next chunk, and is added after the last one.
std::string WireToDisk(const std::string& wire, const std::vector<size_t>& cuts) {
  std::string out;
  std::string buffer;
  bool held = false;
  size_t from = 0;
  auto feed = [&](size_t to) {
    std::string chunk = (held ? std::string("\r") : std::string()) + wire.substr(from, to - from);
    buffer = chunk;
    buffer.push_back('#');  // a byte past the end the conversion must leave alone
    size_t n = CrLfToLf(buffer.data(), chunk.size(), &held);
    EXPECT_EQ(buffer.back(), '#');
    if (held) {
      EXPECT_EQ(buffer[n], '\r');
    }
    out.append(buffer, 0, n);
    from = to;
  };
  for (size_t cut : cuts)
    if (cut > from && cut < wire.size()) feed(cut);
  feed(wire.size());
  if (held) out.push_back('\r');
  return out;
}

std::string DiskToWire(const std::string& disk, const std::vector<size_t>& cuts) {
  std::string out;
  bool prevCr = false;
  size_t from = 0;
  auto feed = [&](size_t to) {
    std::vector<char> buffer(2 * (to - from) + 1, '#');
    size_t n = LfToCrLf(disk.data() + from, to - from, buffer.data(), &prevCr);
    EXPECT_LE(n, 2 * (to - from));
    out.append(buffer.data(), n);
    from = to;
  };
  for (size_t cut : cuts)
    if (cut > from && cut < disk.size()) feed(cut);
  feed(disk.size());
  return out;
}

// Byte by byte, the obvious way.
std::string ReferenceToDisk(const std::string& wire) {
  std::string out;
  for (size_t i = 0; i < wire.size(); ++i)
    if (!(wire[i] == '\r' && i + 1 < wire.size() && wire[i + 1] == '\n')) out.push_back(wire[i]);
  return out;
}

std::string ReferenceToWire(const std::string& disk) {
  std::string out;
  for (size_t i = 0; i < disk.size(); ++i) {
    if (disk[i] == '\n' && (i == 0 || disk[i - 1] != '\r')) out.push_back('\r');
    out.push_back(disk[i]);
  }
  return out;
}

struct Case {
  const char* name;
  std::string wire;
  std::string disk;
};

TEST(LineEnds, ReceivingTurnsCrLfIntoLf) {
  const Case cases[] = {
      {"plain", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"no line ends", "abc", "abc"},
      {"empty", "", ""},
      {"lone CR stays", "a\rb\r\n", "a\rb\n"},
      {"CR CR LF keeps one CR", "a\r\r\n", "a\r\n"},
      {"LF alone stays", "a\nb\r\n", "a\nb\n"},
      {"CR at the very end stays", "abc\r", "abc\r"},
      {"only line ends", "\r\n\r\n\r\n", "\n\n\n"},
      {"NUL bytes pass", std::string("a\0\r\nb", 5), std::string("a\0\nb", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(WireToDisk(c.wire, {}), c.disk) << c.name;
}

TEST(LineEnds, ReceivingJoinsACrLfSplitAcrossChunks) {
  EXPECT_EQ(WireToDisk("ab\r\ncd", {3}), "ab\ncd");
  EXPECT_EQ(WireToDisk("ab\rcd", {3}), "ab\rcd");         // the held CR was a lone one
  EXPECT_EQ(WireToDisk("ab\r\r\ncd", {3, 4}), "ab\r\ncd");  // CR, CR, LF in three chunks
  EXPECT_EQ(WireToDisk("\r\n", {1}), "\n");
  EXPECT_EQ(WireToDisk("x\r", {2}), "x\r");  // held CR then an empty last chunk
}

TEST(LineEnds, SendingPutsCrBeforeEachBareLf) {
  const Case cases[] = {
      {"plain", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"CR LF already there is not doubled", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone CR stays", "a\rb\r\n", "a\rb\n"},
      {"empty", "", ""},
      {"only line ends", "\r\n\r\n", "\n\n"},
      {"leading LF", "\r\nx", "\nx"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiskToWire(c.disk, {}), c.wire) << c.name;
  EXPECT_EQ(DiskToWire("a\r\nb", {2}), "a\r\nb");  // the CR ended the chunk before
  EXPECT_EQ(DiskToWire("a\n\nb", {2}), "a\r\n\r\nb");
}

// Whatever the chunking, the result is that of the plain byte-by-byte rule; and a text file
// with LF line ends survives the trip to the wire and back unchanged.
TEST(LineEnds, AnyChunkingGivesTheSameResultAndRoundTrips) {
  std::mt19937 random(7);
  const char alphabet[] = {'\r', '\n', 'a', 'b', '\0'};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    size_t length = random() % 40;
    for (size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % sizeof alphabet]);
    std::vector<size_t> cuts;
    for (size_t at = 0; length > 0 && at < length;) {
      at += 1 + random() % 5;
      if (at < length) cuts.push_back(at);
    }
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(WireToDisk(text, cuts), ReferenceToDisk(text));
    EXPECT_EQ(DiskToWire(text, cuts), ReferenceToWire(text));

    std::string lfText;  // no CR at all: what a Linux text file holds
    for (char c : text)
      if (c != '\r') lfText.push_back(c);
    EXPECT_EQ(WireToDisk(DiskToWire(lfText, cuts), cuts), lfText);
  }
}

}  // namespace
