// The device's choice of grey converter from its printer attributes: item 970 holds the
// binary-data records the weighted (971) and the table-driven (972) converter are loaded from.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/persistent.h"
#include "engine/graphics/grey_converters.h"

// Selectors of the converter.
constexpr int32_t kGrayConverterPlain = 0;
constexpr int32_t kGrayConverterTables = 1;
constexpr int32_t kGrayConverterWeighted = 2;

// Selector 2 loads the weights from record 971 and answers GrayFromRGBWeighted; selector 1
// loads the tables from record 972 and answers GrayFromRGBTables.  Any other selector, or a
// missing record, answers GrayFromRGB and loads nothing.  The loaded settings are process-wide.
GGreyConverter ChooseGreyConverter(int32_t selector, const MPersistentObject* printerAttributes);
