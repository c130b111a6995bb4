// Prints an object stream (binary, portable or endian kind) as an indented tree of class names,
// class ids, keys and field values.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum class ObjectStreamKind { binary, portable, endian };

// The kind a stream's first bytes show: endian streams open with "es", portable ones with a
// marker followed by decimal digits and a line feed; anything else is read as binary.
ObjectStreamKind DetectStreamKind(const std::vector<uint8_t>& bytes);

// Restores the stream's object and prints its tree.  On a malformed stream nothing is printed,
// the answer is false and error names the offset where reading stopped.
bool DumpObjectStream(const std::vector<uint8_t>& bytes, std::ostream& out, std::string& error);
