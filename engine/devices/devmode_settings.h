// The DEVMODE's public fields and the settings they are read from and written to: each field's
// bit in dmFields, the key of its setting and the tree of the job settings that holds it.  The
// DEVMODE finds a setting by key anywhere in the job settings; the tree says where the model
// must put it (the model test walks these against the shipped data file).
#pragma once

#include "engine/core/setting_trees.h"
#include "engine/devices/devmode_format.h"

#include <cstdint>

struct DevModeSetting {
  uint32_t field;  // the dmFields bit
  int32_t parent;  // the group of the tree that holds the key, 0 for none
  int32_t key;
  SettingTree tree;
};

namespace devmodesettings {

using T = SettingTree;

constexpr DevModeSetting kOrientation{devmode::kOrientationBit, 0, keys::document::kOrientation, T::kDocumentState};
constexpr DevModeSetting kPaperSize{devmode::kPaperSizeBit, 0, keys::document::kPaperCode, T::kDocumentState};
constexpr DevModeSetting kPaperWidth{devmode::kPaperWidthBit, 0, keys::document::kCustomWidth, T::kDocumentState};
constexpr DevModeSetting kPaperLength{devmode::kPaperLengthBit, 0, keys::document::kCustomLength, T::kDocumentState};
constexpr DevModeSetting kCopies{devmode::kCopiesBit, 0, keys::job::kCopies, T::kJobAttributes};
constexpr DevModeSetting kDefaultSource{devmode::kDefaultSourceBit, 0, keys::job::kSource, T::kJobAttributes};
// A source the tray map does not know is kept by its tray name.
constexpr DevModeSetting kSourceName{devmode::kDefaultSourceBit, 0, keys::document::kTrayName, T::kDocumentState};
constexpr DevModeSetting kResolutionX{devmode::kPrintQualityBit, keys::document::kResolution, keys::resolution::kX,
                                      T::kDocumentState};
constexpr DevModeSetting kResolutionY{devmode::kYResolutionBit, keys::document::kResolution, keys::resolution::kY,
                                      T::kDocumentState};
constexpr DevModeSetting kDepth{devmode::kPrintQualityBit, keys::document::kResolution, keys::resolution::kDepth,
                                T::kDocumentState};
constexpr DevModeSetting kColor{devmode::kColorBit, 0, keys::document::kColorMode, T::kDocumentState};
constexpr DevModeSetting kIcmMethod{devmode::kICMMethodBit, 0, keys::document::kIcmMethod, T::kDocumentState};
constexpr DevModeSetting kIcmIntent{devmode::kICMIntentBit, 0, keys::document::kIcmIntent, T::kDocumentState};
constexpr DevModeSetting kDuplex{devmode::kDuplexBit, 0, keys::document::kDuplex, T::kDocumentState};
constexpr DevModeSetting kCollate{devmode::kCollateBit, 0, keys::job::kCollate, T::kJobAttributes};

constexpr DevModeSetting kAll[] = {kOrientation,   kPaperSize,  kPaperWidth,  kPaperLength, kCopies,
                                   kDefaultSource, kSourceName, kResolutionX, kResolutionY, kDepth,
                                   kColor,         kIcmMethod,  kIcmIntent,   kDuplex,      kCollate};

}  // namespace devmodesettings
