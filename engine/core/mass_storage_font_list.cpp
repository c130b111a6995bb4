// Mass-storage font lists and their reader.
#include "engine/core/mass_storage_font_list.h"

#include "engine/core/font_list_file.h"
#include "engine/core/mass_storage_fonts.h"
#include "engine/services/error_report.h"
#include "engine/services/string_convert.h"

#include <string>

namespace {

// The source the font lists' warnings name.
constexpr const char* kFontListSource = "fontlist";

}  // namespace

// The path is looked up once, here, so a name stored in the printer data later is not seen until
// SetFileName gives it to this object. The lookup takes the parameter index and not index_:
// members are initialised in the order of their declaration, and index_ comes after fileName_.
GMassStorageFontList::GMassStorageFontList(int index, GPlatformDevice* device)
    : device_(device), fileName_(GetMassStorageFontListPath(device, index)), index_(index) {}

GMassStorageFontList::~GMassStorageFontList() = default;

// The key is stored before any check, so the caller has it even when null comes back.
RWFile* GMassStorageFontList::Open(int32_t* key) {
  if (key) *key = MassStorageListKey(index_);
  Close();
  if (fileName_.isNull()) return nullptr;
  RWCString narrowName;
  if (!PathToHostName(fileName_, narrowName)) return nullptr;
  // The file stays in a local until it proves valid, so file_ is either null or a usable file,
  // which is all that IsOpen tests.
  auto file = std::make_unique<RWFile>(narrowName.data(), "rb");
  if (!file->isValid()) return nullptr;
  file_ = std::move(file);
  return file_.get();
}

void GMassStorageFontList::Unload() {
  // Clearing alone keeps the capacity, up to 16 MB for a large list; shrink_to_fit asks for that
  // memory back.
  image_.clear();
  image_.shrink_to_fit();
  loaded_ = false;
}

// Needs a successful Open first. The answer points into image_, so it holds only until the next
// ReadAll, SetFileName or destruction. loaded_ is set last, after every check has passed.
const uint8_t* GMassStorageFontList::ReadAll(int32_t* key) {
  Unload();
  damaged_ = false;
  if (key) *key = 0;
  if (!file_ || !file_->SeekToEnd()) return nullptr;
  const long length = file_->CurOffset();
  // The minimum is cast to long to keep the comparison signed: a negative length is refused here
  // and never reaches resize.
  if (length < static_cast<long>(kFontListMinimumSize)) return nullptr;
  if (length > kMaxFontListFileSize) {
    damaged_ = true;
    return nullptr;
  }
  image_.resize(static_cast<size_t>(length));
  if (!file_->SeekTo(0) || !file_->Read(reinterpret_cast<char*>(image_.data()), image_.size())) {
    // The image may be partly filled by now and must not be taken for a list. A read error says
    // nothing of the file's content, so damaged_ stays false.
    Unload();
    return nullptr;
  }
  GFontListHeader header;
  if (ReadFontListHeader(image_.data(), image_.size(), &header) != GFontListResult::read) {
    Unload();
    damaged_ = true;
    return nullptr;
  }
  loaded_ = true;
  if (key) *key = MassStorageListKey(index_);
  return image_.data();
}

void GMassStorageFontList::Close() { file_.reset(); }

uint32_t GMassStorageFontList::GetTimeStamp() const {
  GFontListHeader header;
  if (!loaded_ || ReadFontListHeader(image_.data(), image_.size(), &header) != GFontListResult::read) return 0;
  return header.timeStamp;
}

// An image already loaded is used again, so BuildList and EnumerateFonts can follow each other
// with one read of the file.
bool GMassStorageFontReader::Load() {
  if (!IsOpen()) return false;
  if (IsLoaded()) return true;
  int32_t key = 0;
  return ReadAll(&key) != nullptr;
}

GDeviceFontList* GMassStorageFontReader::BuildList(int32_t* key) {
  if (key) *key = 0;
  if (!Load()) {
    // A list cut inside its header or overwritten there says nothing of the fonts the printer
    // holds: the user is told, as for a list cut inside its fonts.
    if (IsDamaged()) WarnDamaged("its header does not fit the file");
    return nullptr;
  }
  const int32_t listKey = MassStorageListKey(GetIndex());
  const int32_t storageKind = MassStorageKind(GetIndex());
  auto list = std::make_unique<GDeviceFontList>(listKey);
  GFontListHeader header;
  uint32_t records = 0;
  const GFontListResult result =
      ReadFontListFile(Image().data(), Image().size(), &header, [&](const GFontListRecord& record) {
        // Counted before the filter, because the header's count covers the fonts not offered too:
        // 12 records with 2 not offered give records 12 and a list of 10.
        ++records;
        if (record.format & kFontListNotOffered) return;
        list->Add(MakeDeviceFontDescription(record, storageKind));
      });
  if (result != GFontListResult::read) return nullptr;
  if (records != header.recordCount) {
    // A list cut short or overwritten in part: the fonts it still shows are not what the printer
    // holds either, so none of them is offered.
    WarnDamaged("it names " + std::to_string(header.recordCount) + " fonts but holds " + std::to_string(records) +
                " whole");
    return nullptr;
  }
  list->SetTimeStamp(header.timeStamp);
  if (key) *key = listKey;
  return list.release();
}

void GMassStorageFontReader::WarnDamaged(const std::string& what) const {
  RWCString path;
  // Without a printable path the sentence still reads on: "the font list of this slot is damaged".
  if (!PathToHostName(GetFileName(), path)) path = RWCString("of this slot");
  ReportError(kSeverityWarning, kErrorDamagedFontList, kFontListSource, __LINE__,
              ("the font list " + path.std() + " is damaged: " + what + "; its fonts are not used").c_str());
}

// Unlike BuildList this gives no warning and compares no record count. The total is cleared first,
// so a call without a callback or a loadable file answers 0.
int GMassStorageFontReader::EnumerateFonts(GFontListEnumCallback callback, void* userData) {
  total_ = 0;
  if (!callback || !Load()) return 0;
  callback_ = callback;
  userData_ = userData;
  ReadFontListFile(Image().data(), Image().size(), nullptr, [this](const GFontListRecord& record) {
    // A named local keeps the text alive during the call; a callback that wants the name
    // afterwards must copy it.
    const RWCString listed = FontListingName(record);
    const int answer = callback_(listed.data(), record.selectString.data(), record.bytes, userData_);
    // Summed as the 32-bit register would: a callback's large answers wrap instead of overflowing.
    total_ = static_cast<int>(static_cast<uint32_t>(total_) + static_cast<uint32_t>(answer));
  });
  callback_ = nullptr;
  userData_ = nullptr;
  return total_;
}
