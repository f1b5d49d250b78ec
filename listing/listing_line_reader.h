// Reads a listing file line by line. Each line comes out whole, however long
// its names are in bytes, up to a bound far beyond any real listing line; a
// longer line keeps its first kMaxListingLine bytes and loses the rest, which
// never becomes a line of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

constexpr std::size_t kMaxListingLine = 4096;
constexpr std::size_t kListingLineSize = kMaxListingLine + 1;  // and the terminating zero

class ListingLineReader {
 public:
  explicit ListingLineReader(std::FILE* file) : file_(file) {}
  ListingLineReader(const ListingLineReader&) = delete;
  ListingLineReader& operator=(const ListingLineReader&) = delete;

  // The next line without its line feed, as a text (a zero byte in the line
  // ends it); false at the end of the file. The view is into the reader's
  // buffer and lasts until the next call: a reader that only looks at the
  // line needs no copy of it.
  bool next(std::string_view& line);
  // The same, zero-terminated in `line`, for the rules that change the line
  // they read.
  bool next(char (&line)[kListingLineSize], std::size_t& length);
  // Whether the last line came whole: not cut at the bound, no zero byte in it.
  // A rule that takes the name to the end of the line needs it whole.
  bool lastLineWhole() const { return whole_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // The scan reads 32 bytes at a time, the last of them perhaps past the
  // bytes read; the padding keeps that inside the buffer.
  static constexpr std::size_t kScanPadding = 32;

  // Refills the buffer, keeping what is still unread.
  void refill();
  // Drops the bytes up to and including the next line feed.
  void skipLine();

  std::FILE* file_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool whole_ = true;
  bool skipPending_ = false;  // the last line was cut: its rest is still to drop
  // Zeroed once, so that the scan never looks at bytes nobody wrote.
  char buffer_[kBufferSize + kScanPadding] = {};
};
