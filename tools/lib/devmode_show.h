// Prints a DEVMODE of this driver as a user reads it: the public fields, the private header and
// the settings tree packed in its blob.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Prints the public fields (all 220 bytes must be there), then, when the DEVMODE declares this
// driver's private part and holds it, the private header and the blob's settings tree.  False
// with the reason in error when the bytes are not a DEVMODE or the private part is damaged;
// what was read before the damage has been printed.
// With a namer, each value of the settings tree is followed by the names that choose it: the
// namer's for its key path from the tree's root ("" for none) and the path itself, "362/266".
typedef std::string (*SettingNamer)(const std::vector<int32_t>& path);
bool DescribeDevMode(const std::vector<uint8_t>& bytes, std::ostream& out, std::string& error,
                     SettingNamer namer = nullptr);
