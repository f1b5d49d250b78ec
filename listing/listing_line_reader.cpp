#include "listing/listing_line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "listing/byte_bits.h"

void ListingLineReader::refill() {
  std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  std::size_t want = kBufferSize - end_;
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

bool ListingLineReader::next(std::string_view& line) {
  // The rest of a cut line goes now that its text is no longer looked at.
  if (skipPending_) {
    skipPending_ = false;
    skipLine();
  }
  // A whole line, or enough to know that it is too long, is in the buffer.
  if (end_ - pos_ <= kMaxListingLine && !atEnd_) refill();
  if (pos_ == end_) return false;
  const char* start = buffer_ + pos_;
  const std::size_t avail = end_ - pos_;
  const std::size_t limit = std::min(avail, kMaxListingLine + 1);
  // The line feed and the first zero byte in one pass: a listing line is
  // short, and a search call for each cost more than the line's parse.
  std::size_t stop = limit;
  for (std::size_t at = 0; at < limit; at += 32) {
    uint64_t hits = MatchBits16<'\n', '\0'>(start + at) | uint64_t{MatchBits16<'\n', '\0'>(start + at + 16)} << 16;
    if (limit - at < 32) hits &= (1ull << (limit - at)) - 1;
    if (hits) {
      stop = at + static_cast<std::size_t>(std::countr_zero(hits));
      break;
    }
  }
  const bool feed = stop < limit && start[stop] == '\n';
  if (feed) {
    whole_ = true;
    pos_ += stop + 1;
  } else {
    // Cut at a zero byte or at the bound: the text ends there, the line at
    // its line feed.
    whole_ = false;
    stop = std::min(stop, kMaxListingLine);
    if (stop == limit) whole_ = avail <= kMaxListingLine;  // the file's last line, without a feed
    pos_ += stop;
    skipPending_ = true;
  }
  line = std::string_view(start, stop);
  return true;
}

bool ListingLineReader::next(char (&line)[kListingLineSize], std::size_t& length) {
  std::string_view text;
  if (!next(text)) return false;
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\0';
  length = text.size();
  return true;
}
