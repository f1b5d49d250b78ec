// Reads a listing file line by line as a 180-byte line buffer would: a line
// of more than 179 characters comes out in pieces of 179, each a line of its own.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int kListingLineSize = 180;  // 179 characters and the terminating zero

class ListingLineReader {
 public:
  explicit ListingLineReader(std::FILE* file) : file_(file) {}
  ListingLineReader(const ListingLineReader&) = delete;
  ListingLineReader& operator=(const ListingLineReader&) = delete;

  // The next line, line feed included when it fitted, zero-terminated in
  // `line`; returns its length, 0 at the end of the file (no line is empty).
  std::size_t next(char (&line)[kListingLineSize]);

 private:
  void refill();

  std::FILE* file_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  char buffer_[64 * 1024];
};
