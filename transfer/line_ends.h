// Type A line ends between the wire and Linux text files: CR LF on the wire,
// LF on disk. Both directions work chunk by chunk at the data loops' speed
// and carry one flag across chunks, so a CR LF split by a chunk boundary is
// still one line end. A CR that is not before an LF is kept as it is.
#pragma once

#include <cstddef>

// Receiving: turns every CR LF of data[0..n) into LF, in place, and returns
// the length of the result. When the chunk ends with a CR that may begin a
// CR LF, that CR is left out of the length but written at data[result], and
// *heldCr is set: the caller keeps it in front of the next chunk's bytes and
// passes both together, or adds it after the last chunk.
std::size_t CrLfToLf(char* data, std::size_t n, bool* heldCr);

// Sending: copies in[0..n) to out with a CR put before each LF that has none;
// out must have room for 2 * n bytes. *prevCr says whether the byte before
// this chunk was a CR and is updated for the next chunk. Returns the length
// written.
std::size_t LfToCrLf(const char* in, std::size_t n, char* out, bool* prevCr);
