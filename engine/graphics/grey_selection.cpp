// Choice of the grey converter.
#include "engine/graphics/grey_selection.h"

#include "engine/core/binary_data.h"

namespace {

// Looks up in two steps, first the item that holds the records and then the record under the given
// key. A missing step, an object of another class or a record without data all end in null, so
// callers need a single check.
const GBinaryData* recordOf(const MPersistentObject* printerAttributes, int32_t key) {
  if (!printerAttributes) return nullptr;
  const MPersistentObject* records = printerAttributes->FindByKey(keys::printer::kGrayConverterRecords);
  if (!records) return nullptr;
  const GBinaryData* record = DynCast<GBinaryData>(records->FindByKey(key));
  if (!record || !record->GetData()) return nullptr;
  return record;
}

}  // namespace

GGreyConverter ChooseGreyConverter(int32_t selector, const MPersistentObject* printerAttributes) {
  if (selector == kGrayConverterWeighted) {
    const GBinaryData* record = recordOf(printerAttributes, keys::printer::kGrayWeightsRecord);
    if (!record) return GrayFromRGB;
    // Loaded before the converter is returned, because it reads the shared settings on each call.
    // A short record leaves the remaining weights as the previous load set them.
    SetGrayWeights(record->GetData(), record->GetLength());
    return GrayFromRGBWeighted;
  }
  if (selector == kGrayConverterTables) {
    const GBinaryData* record = recordOf(printerAttributes, keys::printer::kGrayTablesRecord);
    if (!record) return GrayFromRGB;
    LoadGrayTables(record->GetData(), record->GetLength());
    return GrayFromRGBTables;
  }
  return GrayFromRGB;
}
