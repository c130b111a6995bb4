// Readers of the job's per-kind colour settings (item 295: a colour-map and a halftone entry
// for text, vector graphics and raster) and lookups of entries in the configuration's lists
// (533 halftones, 537 colour maps, and any list of the same shape: an association list from a
// GValueAttribute holding the entry number, key 0, to the setting).
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/counted.h"
#include "engine/core/persistent.h"
#include "os/kit/rwcstring.h"

#include <cstdint>

class GValueAttribute;

// Positions (object kinds) and which setting of item 295.
constexpr int kTintwiseText = 0;
constexpr int kTintwiseGraphics = 1;
constexpr int kTintwiseRaster = 2;
constexpr int kTintwiseColorMap = 0;
constexpr int kTintwiseHalftone = 1;

// What the per-kind readers answer when item 295 or the setting is missing.
constexpr uint16_t kNoTintwiseSetting = 0xFFFF;

// The value attribute the settings hold under the key, or null (also without settings).
GValueAttribute* SettingValue(const MPersistentObject* settings, int32_t key);

// The setting byte of item 295 (found depth first), or kNoTintwiseSetting.
uint16_t GetTintwiseSetting(int position, int which, const MPersistentObject* settings);
uint16_t GetTextColorMapSetting(const MPersistentObject* settings);
uint16_t GetGraphicsColorMapSetting(const MPersistentObject* settings);
uint16_t GetRasterColorMapSetting(const MPersistentObject* settings);
uint16_t GetTextHalftoneSetting(const MPersistentObject* settings);
uint16_t GetGraphicsHalftoneSetting(const MPersistentObject* settings);
uint16_t GetRasterHalftoneSetting(const MPersistentObject* settings);

// The 16-bit value stored for the entry (low 16 bits of the number) in the list with the key;
// 0 when the list, the entry or a value attribute is missing.
uint16_t GetAttributeEntryValue(int32_t key, const GCountedHandle& settings, int32_t entry);
// The same for string settings: the entry's string, or the empty string.
RWCString GetAttributeEntryString(int32_t key, const GCountedHandle& settings, int32_t entry);
uint16_t GetHalftoneEntry(const GCountedHandle& settings, int32_t entry);
uint16_t GetColorMapEntry(const GCountedHandle& settings, int32_t entry);
