// The driver's version words and build date, as the about boxes and reports show them.
#pragma once

#include <cstdint>

class RWCString;

constexpr uint32_t kBuildVersionHigh = 0x00040002;  // 4.2
constexpr uint32_t kBuildVersionLow = 0x00010008;   // .1.8

// Stores the two version words; answers high.
uint32_t* GetBuildStamp(uint32_t* high, uint32_t* low);
RWCString& GetBuildDate(RWCString& date);
RWCString& GetBuildTime(RWCString& time);
