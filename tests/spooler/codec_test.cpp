// The store's byte layout and its defence against damaged files.
#include "os/spooler/spool_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Takes the string's full length, zero bytes included, so the callers build their strings with an
// explicit size.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

StoreContents Sample() {
  StoreContents contents;
  // The one-letter name of this first value fixes the offsets that the malformed cases patch, so
  // changing it or the order of the values means working them out again.
  contents.values.push_back({u"A", REG_DWORD, {0x78, 0x56, 0x34, 0x12}});
  // The characters h and i as two-byte units, with no terminator, which gives 4 bytes of data.
  contents.values.push_back({u"Str", REG_SZ, {'h', 0, 'i', 0}});
  FormRecord form;
  form.flags = 0;
  form.name = std::u16string(u"Card");
  form.size = {100000, 150000};
  form.imageableArea = {0, 0, 100000, 150000};
  contents.forms.push_back(form);
  contents.devMode = {1, 2, 3};
  contents.publishAction = 4;
  contents.objectGuid = u"{guid}";
  return contents;
}

TEST(StoreCodec, LayoutOfOneValue) {
  StoreContents contents;
  contents.values.push_back({u"Ab", REG_DWORD, {1, 0, 0, 0}});
  std::vector<uint8_t> bytes = EncodeStore(contents);
  // The name length counts two-byte units and not bytes, so Ab is stored as 2 and takes 4 bytes.
  // The name is split into two literals because a b straight after \x00 would be read as part of
  // the escape. The size is 8 + 11 * 4 = 52.
  const std::string expected(
      "TRVPSTOR"
      "\x02\x00\x00\x00"  // version
      "\x01\x00\x00\x00"  // one value
      "\x02\x00\x00\x00"
      "A\x00"
      "b\x00"
      "\x04\x00\x00\x00"  // REG_DWORD
      "\x04\x00\x00\x00"
      "\x01\x00\x00\x00"
      "\x00\x00\x00\x00"   // no forms
      "\x00\x00\x00\x00"   // no DEVMODE
      "\x00\x00\x00\x00"   // no publishing action
      "\x00\x00\x00\x00",  // no object GUID
      8 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4);
  // The 4 further bytes are the checksum.
  ASSERT_EQ(bytes.size(), expected.size() + 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end() - 4), Bytes(expected));
  // The checksum covers everything in front of it, the magic included, and is stored with its low
  // byte first.
  uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(expected.size())));
  EXPECT_EQ(bytes[expected.size()], crc & 0xFF);
  EXPECT_EQ(bytes[expected.size() + 3], crc >> 24);
}

TEST(StoreCodec, RoundTripKeepsEverything) {
  StoreContents in = Sample();
  std::vector<uint8_t> bytes = EncodeStore(in);
  StoreContents out;
  ASSERT_EQ(DecodeStore(bytes.data(), bytes.size(), out), ERROR_SUCCESS);
  ASSERT_EQ(out.values.size(), 2u);
  EXPECT_EQ(out.values[0].name, u"A");
  EXPECT_EQ(out.values[0].type, REG_DWORD);
  EXPECT_EQ(out.values[0].data, in.values[0].data);
  EXPECT_EQ(out.values[1].name, u"Str");
  ASSERT_EQ(out.forms.size(), 1u);
  EXPECT_EQ(out.forms[0].name, u"Card");
  EXPECT_EQ(out.forms[0].size.cy, 150000);
  EXPECT_EQ(out.forms[0].imageableArea.right, 100000);
  EXPECT_EQ(out.devMode, in.devMode);
  EXPECT_EQ(out.publishAction, 4u);
  EXPECT_EQ(out.objectGuid, u"{guid}");
}

// Stores written before the publishing state existed end after the DEVMODE and still read.
TEST(StoreCodec, VersionOneStoreReadsWithoutPublishingState) {
  // Built by hand, since EncodeStore writes version 2. The body is 26 bytes long and ends with the
  // DEVMODE.
  std::string body(
      "TRVPSTOR"
      "\x01\x00\x00\x00"  // version 1
      "\x00\x00\x00\x00"  // no values
      "\x00\x00\x00\x00"  // no forms
      "\x02\x00\x00\x00"
      "\x07\x09",  // a 2-byte DEVMODE
      8 + 4 + 4 + 4 + 4 + 2);
  std::vector<uint8_t> bytes = Bytes(body);
  uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  // Appends the checksum low byte first, as the decoder expects.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  StoreContents out;
  ASSERT_EQ(DecodeStore(bytes.data(), bytes.size(), out), ERROR_SUCCESS);
  EXPECT_EQ(out.devMode, (std::vector<uint8_t>{7, 9}));
  // The fields that version 1 lacks come out as 0 and empty.
  EXPECT_EQ(out.publishAction, 0u);
  EXPECT_TRUE(out.objectGuid.empty());
}

// Rewrites the checksum so that a change inside the body reaches the body's own checks.
void Reseal(std::vector<uint8_t>& bytes) {
  // Needs at least 4 bytes: with fewer, the subtraction would wrap to a huge length. The last 4
  // bytes are overwritten and not added, so the size stays the same.
  uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 4)));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  // Overwrites 4 bytes in place, low byte first; the caller makes sure that they exist.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(StoreCodec, MalformedStoresAreRejected) {
  // The cases start from a valid store and change one thing, so a rejection can be traced to that
  // change.
  const std::vector<uint8_t> good = EncodeStore(Sample());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  std::vector<uint8_t> magic = good;
  magic[0] = 'X';
  cases.push_back({"bad magic", magic});
  std::vector<uint8_t> flipped = good;
  // Left without a new checksum on purpose, so the mismatch itself must be noticed.
  flipped[20] ^= 1;
  cases.push_back({"checksum mismatch", flipped});
  std::vector<uint8_t> version = good;
  // The version follows the 8 bytes of magic. Versions 1 and 2 are read, and 3 is refused.
  PutU32(version, 8, 3);
  Reseal(version);
  cases.push_back({"other version", version});
  std::vector<uint8_t> count = good;
  // The count of values stands at offset 12, after the magic and the version. It has to be checked
  // against the bytes left, since no store of this size could hold that many.
  PutU32(count, 12, 0xFFFFFFFF);
  Reseal(count);
  cases.push_back({"value count beyond the data", count});
  std::vector<uint8_t> nameLength = good;
  // Offset 16 is the name length of the first value. At two bytes per unit, 0x7FFFFFFF units come
  // to 0xFFFFFFFE bytes, so a sum in 32 bits could wrap when the position is added.
  PutU32(nameLength, 16, 0x7FFFFFFF);
  Reseal(nameLength);
  cases.push_back({"name length beyond the data", nameLength});
  std::vector<uint8_t> dataLength = good;
  // Skips the 4-byte name length, the 2 bytes of the name A and the 4-byte type, which leads to
  // the data size at offset 26.
  PutU32(dataLength, 16 + 4 + 2 + 4, 0x10000);
  Reseal(dataLength);
  cases.push_back({"value size beyond the data", dataLength});
  std::vector<uint8_t> trailing = good;
  // Put in front of the checksum, so the body has one byte left over after its last field. The
  // decoder must use up the body exactly.
  trailing.insert(trailing.end() - 4, 0);
  Reseal(trailing);
  cases.push_back({"trailing byte", trailing});
  // Cuts at 1, 8, 15 and so on, which end in different fields of the layout.
  for (size_t cut = 1; cut < good.size(); cut += 7) {
    std::vector<uint8_t> truncated(good.begin(), good.begin() + cut);
    // Resealing turns the last 4 bytes of the cut into a matching checksum, so the missing fields
    // themselves must be noticed. Shorter cuts have no room for one.
    if (truncated.size() >= 4) Reseal(truncated);
    cases.push_back({"truncated", truncated});
  }
  for (const Case& c : cases) {
    StoreContents out;
    // An old entry in the result shows that a failed decode also empties what the caller passed
    // in.
    out.values.push_back({u"stale", REG_SZ, {}});
    // For the empty case the size is 0 and the pointer may be null, so the length has to be
    // checked before a byte is read.
    EXPECT_EQ(DecodeStore(c.bytes.data(), c.bytes.size(), out), ERROR_FILE_CORRUPT) << c.what;
    EXPECT_TRUE(out.values.empty()) << c.what;
  }
}

}  // namespace
