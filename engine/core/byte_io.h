// Runs of raw bytes inside object streams and kit files: written as characters, read in
// bounded pieces so that a damaged length never makes the reader allocate what is not there.
#pragma once

#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

#include <cstdint>
#include <vector>

void WriteByteRun(RWvostream& stream, const uint8_t* data, uint32_t count);
void WriteByteRun(RWFile& file, const uint8_t* data, uint32_t count);
// Writes count 16-bit values as writing them one by one would; a kit file takes them as runs.
void WriteWordRun(RWvostream& stream, const uint16_t* values, uint32_t count);
void WriteWordRun(RWFile& file, const uint16_t* values, uint32_t count);
void WriteWordRun(RWvostream& stream, const int16_t* values, uint32_t count);
void WriteWordRun(RWFile& file, const int16_t* values, uint32_t count);

// Reads count bytes into out.  Answers false, with out emptied and the stream failed, when
// the stream ends first.
bool ReadByteRun(RWvistream& stream, uint32_t count, std::vector<uint8_t>& out);
bool ReadByteRun(RWFile& file, uint32_t count, std::vector<uint8_t>& out);
// Reads count bytes into a block of its own (new[]), which out then owns; null for a count of 0,
// or when no block could be had (the bytes are read all the same).  Answers false, with out null
// and the stream failed, when the stream ends first.
bool ReadOwnedByteRun(RWvistream& stream, uint32_t count, uint8_t*& out);
bool ReadOwnedByteRun(RWFile& file, uint32_t count, uint8_t*& out);
// Reads count 16-bit values into out, as reading them one by one would.  A kit file holds them
// little-endian side by side and gives them in one run.  Answers false, with out emptied and
// the stream failed, when the stream ends first.
bool ReadWordRun(RWvistream& stream, uint32_t count, std::vector<uint16_t>& out);
bool ReadWordRun(RWFile& file, uint32_t count, std::vector<uint16_t>& out);
