// Pass-through and header-download commands.
#include "engine/core/pass_through.h"

#include "engine/core/peripheral.h"

#include <cstring>
#include <new>

// Carries raw bytes to the peripheral, and in a second command a request to download a header;
// executing either passes the command itself on. A pass-through command starts out pointing at the
// caller's bytes and gets a copy of its own through MakeDataPrivate, which Prepare calls. From
// then on data_ points into owned_, so the two must change together. Until then the caller's bytes
// must stay valid. Restored bytes are owned from the start.
TRV_DEFINE_CLASS(GPassThroughCommand, GCommand);
TRV_DEFINE_CLASS(GDownloadHeaderCommand, GCommand);

// No bytes are copied here. A null pointer forces the length to 0, so a length without data cannot
// arise.
GPassThroughCommand::GPassThroughCommand(const uint8_t* data, uint16_t length, RWClassID target, int32_t key)
    : GCommand(key), data_(data), length_(data ? length : 0), target_(target) {}

GPassThroughCommand::GPassThroughCommand(const GPassThroughCommand& other) : GCommand(other) { CopyBytesFrom(other); }

GPassThroughCommand& GPassThroughCommand::operator=(const GPassThroughCommand& other) {
  if (this == &other) return *this;
  GCommand::operator=(other);
  CopyBytesFrom(other);
  return *this;
}

void GPassThroughCommand::CopyBytesFrom(const GPassThroughCommand& other) {
  // Must come first: with an old buffer still in owned_, MakeDataPrivate would return at once and
  // data_ would go on pointing into the other command's buffer. A source that owns nothing is
  // copied as a plain reference to the same bytes.
  owned_.reset();
  data_ = other.data_;
  length_ = other.length_;
  target_ = other.target_;
  // An owning source's bytes go with the source; when no room is left for a copy of them,
  // the copy carries no bytes rather than a pointer that will dangle.
  if (other.owned_ && !MakeDataPrivate()) {
    data_ = nullptr;
    length_ = 0;
  }
}

// Answers 1 also when the bytes are already owned or there are none to copy. 0 means that the
// allocation failed, with data_ and length_ unchanged.
int GPassThroughCommand::MakeDataPrivate() {
  if (owned_) return 1;
  if (!data_ || length_ == 0) return 1;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[length_]);
  if (!copy) return 0;
  std::memcpy(copy.get(), data_, length_);
  owned_ = std::move(copy);
  data_ = owned_.get();
  return 1;
}

// Without room for a copy the command keeps referring to the caller's bytes, as before.
void GPassThroughCommand::Prepare() { (void)MakeDataPrivate(); }

template <class Stream>
void GPassThroughCommand::SaveFields(Stream& stream) const {
  stream << int32_t(1) << length_ << static_cast<uint16_t>(target_);
  if (!data_) return;
  for (uint16_t i = 0; i < length_; ++i) stream << static_cast<char>(data_[i]);
}

template <class Stream>
void GPassThroughCommand::RestoreFields(Stream& stream) {
  // A refused version leaves the bytes, length and target as they were.
  if (!ReadVersion(stream, 1)) return;
  owned_.reset();
  data_ = nullptr;
  uint16_t target = 0;
  stream >> length_ >> target;
  target_ = target;
  if (length_ == 0) return;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length_]);
  if (!bytes) {
    length_ = 0;
    // The bytes are still unread, so whatever is read next would start in the middle of them;
    // marking the stream failed tells the later readers.
    rwMarkFailed(stream);
    return;
  }
  for (uint16_t i = 0; i < length_; ++i) {
    char c = 0;
    stream >> c;
    bytes[i] = static_cast<uint8_t>(c);
  }
  // The bytes are adopted only once all have been read. A stream that fails after 3 of 10 leaves a
  // command without bytes, not a partly filled one.
  if (rwFailed(stream)) {
    length_ = 0;
    return;
  }
  owned_ = std::move(bytes);
  data_ = owned_.get();
}

RWspace GPassThroughCommand::binaryStoreSize() const {
  // Version 4, length 2 and target 2, then the bytes: a command with 10 bytes takes 18 beyond the
  // base.
  return GCommand::binaryStoreSize() + 4 + 2 + 2 + (data_ ? length_ : 0);
}

void GPassThroughCommand::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  SaveFields(stream);
}

void GPassThroughCommand::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  SaveFields(file);
}

void GPassThroughCommand::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  RestoreFields(stream);
}

void GPassThroughCommand::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  RestoreFields(file);
}

bool GPassThroughCommand::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!CommandEquals(other)) return false;
  const GPassThroughCommand* command = static_cast<const GPassThroughCommand*>(other);
  // Ownership takes part: a command that refers to the caller's bytes differs from one holding its
  // own copy of them.
  if (length_ != command->length_ || target_ != command->target_ || OwnsData() != command->OwnsData()) {
    return false;
  }
  // Covers shared bytes as well as two null pointers, so memcmp below gets two real buffers,
  // already known to be of equal length.
  if (data_ == command->data_) return true;
  if (!data_ || !command->data_) return false;
  return std::memcmp(data_, command->data_, length_) == 0;
}

GStatus GPassThroughCommand::Execute(GPeripheral* peripheral) { return peripheral->PassThrough(this); }

// 4 bytes for the version and 4 for kind_.
RWspace GDownloadHeaderCommand::binaryStoreSize() const { return GCommand::binaryStoreSize() + 8; }

void GDownloadHeaderCommand::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  stream << int32_t(1) << kind_;
}

void GDownloadHeaderCommand::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  file << int32_t(1) << kind_;
}

void GDownloadHeaderCommand::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  // With a refused version kind_ keeps its value and is not read.
  if (ReadVersion(stream, 1)) stream >> kind_;
}

void GDownloadHeaderCommand::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  if (ReadVersion(file, 1)) file >> kind_;
}

bool GDownloadHeaderCommand::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!CommandEquals(other)) return false;
  return kind_ == static_cast<const GDownloadHeaderCommand*>(other)->kind_;
}

GStatus GDownloadHeaderCommand::Execute(GPeripheral* peripheral) { return peripheral->DownloadHeader(this); }
