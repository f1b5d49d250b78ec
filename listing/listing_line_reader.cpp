#include "listing/listing_line_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kPiece = kListingLineSize - 1;

}  // namespace

void ListingLineReader::refill() {
  std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  std::size_t want = sizeof buffer_ - end_;
  std::size_t got = std::fread(buffer_ + end_, 1, want, file_);
  end_ += got;
  if (got < want) atEnd_ = true;
}

std::size_t ListingLineReader::next(char (&line)[kListingLineSize]) {
  if (end_ - pos_ < kPiece && !atEnd_) refill();
  if (pos_ == end_) return 0;
  const char* start = buffer_ + pos_;
  std::size_t avail = std::min(end_ - pos_, kPiece);
  const void* feed = std::memchr(start, '\n', avail);
  std::size_t n = feed ? static_cast<const char*>(feed) - start + 1 : avail;
  std::memcpy(line, start, n);
  line[n] = '\0';
  pos_ += n;
  return n;
}
