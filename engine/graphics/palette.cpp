// Palette tables.
#include "engine/graphics/palette.h"

#include "engine/graphics/color.h"
#include "engine/graphics/owned_object.h"

#include <memory>
#include <new>

// Keeps an ordered list of heap-allocated colours that the table owns and deletes. Colours get in
// by Append, by copying another list or table, or from a stream, and these paths let no null
// through, so the comparison and store code use entries without a check. Saving writes the root
// part, a version, the count and then each colour; restoring must read them in that same order. A
// separate builder fills a table with 256 greys.
TRV_DEFINE_CLASS(GPaletteTable, MPersistentObject);

GPaletteTable::GPaletteTable() {
  entries_.append(new GRGBColor(255, 255, 255, 255));
  entries_.append(new GRGBColor(0, 0, 0, 255));
}

GPaletteTable::GPaletteTable(const RWTPtrOrderedVector<GColor>& colors) { AppendCopiesOf(colors); }

// The root part is deliberately not copied: a copied palette is a new object.
GPaletteTable::GPaletteTable(const GPaletteTable& other) : MPersistentObject() { AppendCopiesOf(other.entries_); }

GPaletteTable& GPaletteTable::operator=(const GPaletteTable& other) {
  // Without this test, self-assignment would destroy the very entries it is about to copy.
  if (this == &other) return *this;
  entries_.clearAndDestroy();
  AppendCopiesOf(other.entries_);
  return *this;
}

GPaletteTable::~GPaletteTable() { entries_.clearAndDestroy(); }

// Skipping a null closes the gap: red, null, blue becomes red at index 0 and blue at index 1.
void GPaletteTable::AppendCopiesOf(const RWTPtrOrderedVector<GColor>& colors) {
  for (size_t i = 0; i < colors.entries(); ++i) {
    const GColor* color = colors[i];
    if (color) entries_.append(static_cast<GColor*>(color->copy()));
  }
}

void GPaletteTable::Append(GColor* color) {
  if (color) entries_.append(color);
}

bool GPaletteTable::IsGray() const {
  for (size_t i = 0; i < entries_.entries(); ++i) {
    const GRGBColor* color = DynCast<GRGBColor>(entries_[i]);
    // An entry of another colour class makes the answer false, whatever shade it holds.
    if (!color) return false;
    if (color->GetRed() != color->GetGreen() || color->GetGreen() != color->GetBlue()) return false;
  }
  return true;
}

bool GPaletteTable::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class test must come before the cast below.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GPaletteTable* table = static_cast<const GPaletteTable*>(other);
  if (table->Count() != Count()) return false;
  for (size_t i = 0; i < Count(); ++i) {
    if (!entries_[i]->IsEqualTo(table->entries_[i])) return false;
  }
  return true;
}

RWspace GPaletteTable::binaryStoreSize() const {
  // The 8 bytes are the version and the count, an int32_t each, as SaveFields writes them.
  RWspace size = MPersistentObject::binaryStoreSize() + 8;
  for (size_t i = 0; i < Count(); ++i) size += rwStoreSize(entries_[i]);
  return size;
}

template <class Stream>
void GPaletteTable::SaveFields(Stream& stream) const {
  stream << int32_t(1) << static_cast<int32_t>(Count());
  for (size_t i = 0; i < Count(); ++i) rwSaveObject(stream, entries_[i]);
}

// The count comes from the stream: the loop ends at the first entry the stream cannot give,
// so a damaged count costs no more than the bytes that are really there.  A palette entry is
// always a colour, so a nil record is damage too.
template <class Stream>
void GPaletteTable::RestoreFields(Stream& stream) {
  // A refused version returns before the clear, so the table keeps its old entries.
  if (!ReadVersion(stream, 1)) return;
  entries_.clearAndDestroy();
  int32_t count = 0;
  stream >> count;
  // A negative count runs no pass and leaves an empty palette.
  for (int32_t i = 0; i < count && !rwFailed(stream); ++i) {
    GColor* color = RestoreOwnedAs<GColor>(stream);
    if (!color) {
      // Entries read before the bad record stay in the table; the failure mark tells the caller
      // that the palette is incomplete.
      rwMarkFailed(stream);
      return;
    }
    entries_.append(color);
  }
}

void GPaletteTable::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GPaletteTable::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GPaletteTable::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GPaletteTable::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

GPaletteTable* NewGreyRampPalette() {
  // The empty list selects the copying constructor. The default one would put white and black
  // first and push grey 0 to index 2.
  RWTPtrOrderedVector<GColor> none(1);
  std::unique_ptr<GPaletteTable> palette(new (std::nothrow) GPaletteTable(none));
  if (!palette) return nullptr;
  for (uint32_t i = 0; i < 256; ++i) {
    GColor* grey = new (std::nothrow) GRGBColor(uint8_t(i), uint8_t(i), uint8_t(i), 255);
    // The unique_ptr deletes the partly filled palette, with the greys already appended, on this
    // return.
    if (!grey) return nullptr;
    palette->Append(grey);
  }
  return palette.release();
}
