// The font list of one font-storage slot and the writer of its file.
#include "ui/core/font_storage_list.h"

#include "engine/core/mass_storage_fonts.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/kit/rwbyteorder.h"
#include "os/kit/rwfile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// New names tried for a list whose name another list took meanwhile.
constexpr int kClaimTries = 8;

const char16_t* const kSlotTemplates[kMassStorageDeviceCount] = {
    u"qxrom&&1.qxd", u"qxrom&&2.qxd", u"qxdsk&&1.qxd", u"qxdsk&&2.qxd", u"qxfls&&1.qxd",
    u"qxfls&&2.qxd", u"qxdim&&1.qxd", u"qxdim&&2.qxd", u"qxdim&&3.qxd", u"qxdim&&4.qxd"};

void Append(std::vector<uint8_t>& out, const RWCString& text) {
  // The NUL is part of every stored string.
  out.insert(out.end(), text.data(), text.data() + text.length() + 1);
}

RWCString Narrow(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow;
}

// The record of a font as stored: its fixed part and its k symbol-set codes.
size_t StoredRecordSize(const uint8_t* record) {
  return kFontRecordFixedSize + 2 * byteorder::LoadLittle16(record + kFontRecordSymbolSetCountOffset);
}

// A string of the list file at a header's offset and length. The file chose both, so the text is
// bounded by the file as well as by its length, and ends at its first NUL; null when the offset
// lies outside the file.
bool ReadHeaderString(const std::vector<uint8_t>& file, size_t lengthAt, size_t offsetAt, RWWString* text) {
  const size_t length = byteorder::LoadLittle16(file.data() + lengthAt);
  const size_t offset = byteorder::LoadLittle32(file.data() + offsetAt);
  if (offset >= file.size()) return false;
  const size_t available = std::min(length, file.size() - offset);
  const char* start = reinterpret_cast<const char*>(file.data() + offset);
  const size_t used = strnlen(start, available);
  NarrowToWide(RWCString(start, used), *text);
  return true;
}

}  // namespace

const char16_t* FontStorageFileTemplate(int slot) {
  if (slot < 0 || slot >= kMassStorageDeviceCount) return nullptr;
  return kSlotTemplates[slot];
}

RWWString FontDisplayName(const RWWString& faceName, uint16_t weight, uint16_t italic) {
  std::u16string name = faceName.std();
  if (weight > 699) name += kBoldSuffix;
  if (italic) name += kItalicSuffix;
  return RWWString(name);
}

RWWString StripDisplaySuffixes(const RWWString& name) {
  std::u16string face = name.std();
  for (const char16_t* suffix : {kBoldSuffix, kItalicSuffix}) {
    size_t at = face.find(suffix);
    if (at != std::u16string::npos) face.resize(at);
  }
  return RWWString(face);
}

std::vector<uint8_t> WriteFontListFile(const uint8_t (&header)[kFontListBaseHeaderSize], const RWCString& listName,
                                       const RWCString& vendor, const std::vector<GFontListEntry>& entries) {
  const size_t count = entries.size();
  const size_t headerSize = 32 + 4 * std::max<size_t>(count, 1);
  const size_t nameLength = listName.length() + 1;
  const size_t vendorLength = vendor.length() + 1;

  std::vector<uint8_t> out(headerSize, 0);
  std::memcpy(out.data(), header, kFontListBaseHeaderSize);
  const size_t firstEntry = headerSize + nameLength + vendorLength;
  byteorder::StoreLittle32(&out[kFontListFirstEntryOffset], static_cast<uint32_t>(firstEntry));
  byteorder::StoreLittle16(&out[kFontListNameLengthOffset], static_cast<uint16_t>(nameLength));
  byteorder::StoreLittle32(&out[kFontListNameOffset], static_cast<uint32_t>(headerSize));
  byteorder::StoreLittle16(&out[kFontListVendorLengthOffset], static_cast<uint16_t>(vendorLength));
  byteorder::StoreLittle32(&out[kFontListVendorOffset], static_cast<uint32_t>(headerSize + nameLength));
  byteorder::StoreLittle32(&out[28], static_cast<uint32_t>(count));
  Append(out, listName);
  Append(out, vendor);

  for (size_t i = 0; i < count; ++i) {
    const GFontListEntry& entry = entries[i];
    byteorder::StoreLittle32(&out[32 + 4 * i], static_cast<uint32_t>(out.size()));
    std::vector<uint8_t> record = entry.record;
    const size_t recordLength = std::max(record.size(), kFontRecordFixedSize);
    record.resize(recordLength, 0);
    const size_t faceLength = entry.faceName.length() + 1;
    const size_t selectionLength = entry.selection.length() + 1;
    byteorder::StoreLittle32(&record[0], static_cast<uint32_t>(recordLength));
    byteorder::StoreLittle16(&record[kFontRecordNameLengthOffset], static_cast<uint16_t>(faceLength));
    byteorder::StoreLittle32(&record[kFontRecordNameOffset], static_cast<uint32_t>(recordLength));
    byteorder::StoreLittle16(&record[kFontRecordSelectionLengthOffset], static_cast<uint16_t>(selectionLength));
    byteorder::StoreLittle32(&record[kFontRecordSelectionOffset], static_cast<uint32_t>(recordLength + faceLength));
    out.insert(out.end(), record.begin(), record.end());
    Append(out, entry.faceName);
    Append(out, entry.selection);
  }
  out.insert(out.end(), kFontListTrailer, kFontListTrailer + 3);
  return out;
}

GFontStorageList::GFontStorageList(int slot, GPlatformDevice* device)
    : GMassStorageFontReader(slot, device), slot_(slot), device_(device) {}

GFontStorageList::~GFontStorageList() = default;

RWWString GFontStorageList::MakeFileName() {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return RWWString();
  const RWWString directory = factory->GetDriverDirectory();
  const char16_t* nameTemplate = FontStorageFileTemplate(slot_);
  RWWString name;
  if (nameTemplate) name = factory->MakeUniqueFileName(directory, RWWString(nameTemplate), 0);
  if (!name.isNull()) return name;
  return RWWString(directory.std() + factory->GetPathSeparator() + kFallbackFontListFileName);
}

// The name was free when the list was opened; another printer's sheet (another thread of the
// same process, or another process over the same driver folder) may have written a list under it
// since.  The file is created exclusively, and a name taken meanwhile gives way to a new one.
bool GFontStorageList::ClaimFileName() {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return false;
  for (int attempt = 0; factory->ReserveFileName(path_) != 1; ++attempt) {
    if (attempt == kClaimTries) return false;
    path_ = MakeFileName();
    SetFileName(path_);
  }
  unclaimed_ = false;
  return true;
}

void GFontStorageList::UseNewHeader() {
  std::memset(header_, 0, sizeof header_);
  byteorder::StoreLittle32(header_ + kFontListFirstEntryOffset, kFontListBaseHeaderSize);
  byteorder::StoreLittle32(header_ + kFontListVersionOffset, kFontListVersion);
  vendor_ = RWWString(kNewFontListVendor);
  name_ = RWWString(kNewFontListName);
}

void GFontStorageList::ReadHeaderStrings() {
  const std::vector<uint8_t>& file = Image();
  if (!ReadHeaderString(file, kFontListVendorLengthOffset, kFontListVendorOffset, &vendor_)) {
    vendor_ = RWWString(kNewFontListVendor);
  }
  if (!ReadHeaderString(file, kFontListNameLengthOffset, kFontListNameOffset, &name_)) {
    name_ = RWWString(kNewFontListName);
  }
}

const uint8_t* GFontStorageList::Load() {
  if (loaded_) return header_;
  loaded_ = true;
  if (GetMassStorageDeviceState(device_, slot_) == kMassStorageListInUse) path_ = GetFileName();
  unclaimed_ = path_.isNull();
  if (unclaimed_) path_ = MakeFileName();
  SetFileName(path_);
  int32_t key = 0;
  // ReadAll takes files of 35 bytes or less, and headers that do not fit the file, as no list.
  if (Open(&key) && ReadAll(&key)) {
    std::memcpy(header_, Image().data(), kFontListBaseHeaderSize);
    ReadHeaderStrings();
    return header_;
  }
  UseNewHeader();
  return header_;
}

int GFontStorageList::CollectFont(const char* name, const char* selection, const uint8_t* record, void* self) {
  auto* list = static_cast<GFontStorageList*>(self);
  RWWString wideName;
  RWWString wideSelection;
  NarrowToWide(name, wideName);
  NarrowToWide(selection, wideSelection);
  return list->AddFont(wideName, wideSelection, record);
}

void GFontStorageList::EnsureFontsRead() {
  if (fontsRead_) return;
  fontsRead_ = true;
  Load();
  loading_ = true;
  EnumerateFonts(&GFontStorageList::CollectFont, this);
  loading_ = false;
  Close();
}

const std::list<GFontStorageList::Node>& GFontStorageList::GetFonts() {
  EnsureFontsRead();
  return fonts_;
}

int GFontStorageList::Contains(const RWWString& name) {
  EnsureFontsRead();
  for (const Node& node : fonts_) {
    if (node.name.std() == name.std()) return 1;
  }
  return 0;
}

int GFontStorageList::AddFont(const RWWString& name, const RWWString& selection, const uint8_t* record) {
  if (!record) return 0;
  if (!loading_ && Contains(name)) return 0;
  Node node{name, selection, std::vector<uint8_t>(record, record + StoredRecordSize(record))};
  byteorder::StoreLittle32(node.record.data(), static_cast<uint32_t>(node.record.size()));
  // The file's fonts keep their order as they are read; a font the user adds goes in front, so
  // that the newest comes first without turning the older ones round at every save.
  if (loading_) {
    fonts_.push_back(std::move(node));
  } else {
    fonts_.push_front(std::move(node));
    changed_ = true;
  }
  return 1;
}

int GFontStorageList::RemoveFont(const RWWString& name) {
  EnsureFontsRead();
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
    if (it->name.std() != name.std()) continue;
    fonts_.erase(it);
    changed_ = true;
    return 1;
  }
  return 0;
}

int GFontStorageList::SetFontEnabled(const RWWString& name, int enabled) {
  EnsureFontsRead();
  for (Node& node : fonts_) {
    if (node.name.std() != name.std()) continue;
    uint8_t& kind = node.record[kFontRecordKindOffset];
    kind = enabled == 1 ? uint8_t(kind & ~kFontRecordDisabled) : uint8_t(kind | kFontRecordDisabled);
    changed_ = true;
    return 1;
  }
  return 0;
}

void GFontStorageList::SetName(const RWWString& name) {
  Load();
  name_ = name;
  changed_ = true;
}

int GFontStorageList::Save() {
  if (!changed_) return 0;
  if (!Write()) return 1;
  Close();
  changed_ = false;
  return 0;
}

bool GFontStorageList::Write() {
  EnsureFontsRead();
  Close();
  if (unclaimed_ && !ClaimFileName()) return false;
  RWCString narrowPath;
  if (!PathToHostName(path_, narrowPath) || narrowPath.length() == 0) return false;
  std::vector<GFontListEntry> entries;
  entries.reserve(fonts_.size());
  for (const Node& node : fonts_) {
    entries.push_back(GFontListEntry{node.record, Narrow(StripDisplaySuffixes(node.name)), Narrow(node.selection)});
  }
  uint8_t header[kFontListBaseHeaderSize];
  std::memcpy(header, header_, sizeof header);
  byteorder::StoreLittle32(header + kFontListSaveCounterOffset,
                           byteorder::LoadLittle32(header_ + kFontListSaveCounterOffset) + 1);
  const std::vector<uint8_t> bytes = WriteFontListFile(header, Narrow(name_), Narrow(vendor_), entries);

  RWFile file(narrowPath.data(), "w+b");
  if (!file.isValid()) return false;
  if (!file.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) || !file.Flush()) return false;
  std::memcpy(header_, bytes.data(), kFontListBaseHeaderSize);
  static_cast<void>(SetMassStorageFontListName(device_, slot_, path_));  // the file is written either way
  return true;
}
