#include "listing/listing_line_reader.h"

#include <algorithm>
#include <cstring>

void ListingLineReader::refill() {
  std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  std::size_t want = sizeof buffer_ - end_;
  std::size_t got = std::fread(buffer_ + end_, 1, want, file_);
  end_ += got;
  if (got < want) atEnd_ = true;
}

void ListingLineReader::skipLine() {
  for (;;) {
    if (const void* feed = std::memchr(buffer_ + pos_, '\n', end_ - pos_)) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_) + 1;
      return;
    }
    pos_ = end_;
    if (atEnd_) return;
    refill();
  }
}

bool ListingLineReader::next(char (&line)[kListingLineSize], std::size_t& length) {
  // A whole line, or enough to know that it is too long, is in the buffer.
  if (end_ - pos_ <= kMaxListingLine && !atEnd_) refill();
  if (pos_ == end_) return false;
  const char* start = buffer_ + pos_;
  std::size_t avail = end_ - pos_;
  const void* feed = std::memchr(start, '\n', std::min(avail, kMaxListingLine + 1));
  std::size_t read = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) : std::min(avail, kMaxListingLine);
  std::memcpy(line, start, read);
  line[read] = '\0';
  length = strnlen(line, read);
  whole_ = length == read && (feed || avail <= kMaxListingLine);
  pos_ += read;
  if (feed)
    ++pos_;
  else
    skipLine();
  return true;
}
