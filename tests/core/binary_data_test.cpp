// Keyed byte runs and persistent numbers: ownership, copies, comparison, persistence.
#include "engine/core/binary_data.h"
#include "engine/core/persistable_number.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using roundtrip::Bytes;

// Exercises a keyed byte run and the signed and unsigned persistent numbers by building them in
// memory, copying and comparing them, and passing them through their stored forms. Owned runs get
// arrays from new[], because the run releases them itself; runs over stack arrays pass an owns
// flag of 0. Expected streams are assembled by hand as object start, 32-bit fields, data and
// closing brace, then compared with saved bytes or fed to a restore. The serial is part of that
// form, so it is set to 1 before saved bytes are compared.
uint8_t* newBytes(std::initializer_list<uint8_t> bytes) {
  uint8_t* data = new uint8_t[bytes.size()];
  std::copy(bytes.begin(), bytes.end(), data);
  return data;
}

// A stored GBinaryData: key 2, serial 1, the given length and owns flag, then the bytes.
Bytes storedData(int32_t length, int32_t owns, const Bytes& data) {
  Bytes b = roundtrip::ObjectStart(GBinaryDataId, 2, 1);
  roundtrip::Put32(b, 1);
  // The length is independent of the data, so a test can promise more than it stores: -1 goes out
  // as 0xFFFFFFFF.
  roundtrip::Put32(b, static_cast<uint32_t>(length));
  roundtrip::Put32(b, static_cast<uint32_t>(owns));
  b.insert(b.end(), data.begin(), data.end());
  b.push_back('}');
  return b;
}

TEST(BinaryData, CopyOwnsItsOwnBytes) {
  GBinaryData* original = new GBinaryData(newBytes({1, 2, 3}), 3, 1, 5);
  GBinaryData copy(*original);
  // Deleting the original before reading the copy matters: a shared buffer would already be freed
  // when the expectations below read it.
  delete original;
  // The key is not copied: the original has 5, the copy starts at 0.
  EXPECT_EQ(copy.GetKey(), 0);
  EXPECT_EQ(copy.OwnsData(), 1);
  ASSERT_EQ(copy.GetLength(), 3u);
  EXPECT_EQ(copy.GetData()[0], 1);
  EXPECT_EQ(copy.GetData()[2], 3);
}

TEST(BinaryData, CopyOfAnEmptyObjectSharesItsPointerWithoutOwningIt) {
  uint8_t byte = 9;
  // With length 0 there are no bytes to duplicate, so the copy keeps the same pointer. Both
  // objects must have flag 0, because the pointer refers to a stack variable.
  GBinaryData empty(&byte, 0, 0, 1);
  GBinaryData copy(empty);
  EXPECT_EQ(copy.GetData(), &byte);
  EXPECT_EQ(copy.OwnsData(), 0);
}

TEST(BinaryData, DetachHandsTheBufferOver) {
  uint8_t* bytes = newBytes({4, 5});
  GBinaryData* data = new GBinaryData(bytes, 2, 1, 0);
  // Detach returns the buffer itself, not a copy, and leaves the object with length 0 and flag 0.
  // From here the caller must delete[] it.
  uint8_t* taken = data->Detach();
  EXPECT_EQ(taken, bytes);
  EXPECT_EQ(data->GetLength(), 0u);
  EXPECT_EQ(data->OwnsData(), 0);
  delete data;
  EXPECT_EQ(taken[1], 5);  // still ours: the object freed nothing
  delete[] taken;
}

TEST(BinaryData, SetDataAndFreeReleaseOwnedBuffers) {
  GBinaryData data(newBytes({1}), 1, 1, 0);
  uint8_t outside[2] = {7, 8};
  // The owned one-byte array is replaced by a borrowed stack array. Free must then only drop the
  // pointer and length, since delete[] on a stack array would be undefined behaviour.
  data.SetData(outside, 2, 0);
  EXPECT_EQ(data.GetData(), outside);
  data.Free();
  EXPECT_EQ(data.GetData(), nullptr);
  EXPECT_EQ(data.GetLength(), 0u);
  EXPECT_EQ(outside[0], 7);
}

TEST(BinaryData, NullBufferIsEmptyWhateverTheLength) {
  GBinaryData data(nullptr, 8, 1, 1);
  EXPECT_EQ(data.GetLength(), 0u);
  uint8_t byte = 1;
  data.SetData(nullptr, 4, 0);
  EXPECT_EQ(data.GetLength(), 0u);
  // Both objects have key 1 and length 0, and they are equal although one pointer is null and the
  // other is not.
  EXPECT_TRUE(data.IsEqualTo(std::make_unique<GBinaryData>(&byte, 0, 0, 1).get()));
  auto back = roundtrip::ThroughBinary(data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetLength(), 0u);
}

TEST(BinaryData, Equality) {
  uint8_t a[3] = {1, 2, 3};
  uint8_t b[3] = {1, 2, 3};
  uint8_t c[3] = {1, 2, 4};
  GBinaryData data(a, 3, 0, 1);
  struct Case {
    const char* name;
    GBinaryData other;
    bool equal;
  };
  // Each row differs from the three bytes 1, 2, 3 under key 1 in at most one respect. The "other
  // bytes" row differs only in its last byte, so the comparison has to reach the end of the run.
  Case cases[] = {{"same pointer", GBinaryData(a, 3, 0, 1), true},
                  {"equal bytes", GBinaryData(b, 3, 0, 1), true},
                  {"other bytes", GBinaryData(c, 3, 0, 1), false},
                  {"other length", GBinaryData(b, 2, 0, 1), false},
                  {"other key", GBinaryData(b, 3, 0, 2), false}};
  for (const Case& k : cases) EXPECT_EQ(data.IsEqualTo(&k.other), k.equal) << k.name;
}

TEST(BinaryData, StoredFormAndSize) {
  GBinaryData data(newBytes({0xAB, 0x00, 0x7D}), 3, 1, 2);
  data.SetSerial(1);
  EXPECT_EQ(roundtrip::SaveBinary(&data), storedData(3, 1, {0xAB, 0x00, 0x7D}));
  // The 12 bytes are the three 32-bit fields ahead of the data, and the 3 are the data bytes
  // themselves.
  EXPECT_EQ(data.binaryStoreSize(), MPersistentObject(2).binaryStoreSize() + 3 + 12);
  for (const auto& back : roundtrip::ThroughEveryForm(data)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&data));
    EXPECT_EQ(back->OwnsData(), 1);
  }
}

// Whatever owns flag the stream holds, the restored bytes belong to the restored object: with
// the stored flag 0 they would be leaked (the sanitizer build reports it).
TEST(BinaryData, RestoredBufferIsOwnedWhateverTheStoredFlag) {
  for (int32_t storedOwns : {0, 1}) {
    auto data = roundtrip::RestoreBinary<GBinaryData>(storedData(2, storedOwns, {9, 8}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->OwnsData(), 1);
    ASSERT_EQ(data->GetLength(), 2u);
    EXPECT_EQ(data->GetData()[1], 8);
  }
}

TEST(BinaryData, StoredEmptyBufferRestoresWithTheStoredFlag) {
  // With length 0 no buffer is allocated, so the pointer stays null and the stored flag is kept.
  auto data = roundtrip::RestoreBinary<GBinaryData>(storedData(0, 1, {}));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetData(), nullptr);
  EXPECT_EQ(data->GetLength(), 0u);
  EXPECT_EQ(data->OwnsData(), 1);
}

TEST(BinaryData, MalformedStreamsFail) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes cut = storedData(4, 1, {1, 2, 3, 4});
  // Removing three bytes takes the closing brace and the last two data bytes, so 2 of the 4
  // promised bytes remain.
  cut.resize(cut.size() - 3);
  Case cases[] = {{"fewer bytes than the length", cut},
                  {"length beyond anything stored", storedData(-1, 1, {1, 2})},
                  {"no length", roundtrip::ObjectStart(GBinaryDataId, 0, 1)}};
  for (const Case& c : cases) {
    // Starting from false means the expectation holds only if the restore itself reports the
    // failure.
    bool failed = false;
    auto data = roundtrip::RestoreBinary<GBinaryData>(c.bytes, &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(data) << c.name;
  }
}

TEST(PersistableNumbers, CompareSignedAndUnsigned) {
  // Read as signed, 0xFFFFFFFF would be -1 and sort below 1, so the expected result 1 requires an
  // unsigned comparison.
  GPersistableULong big(0xFFFFFFFF);
  GPersistableULong one(1);
  EXPECT_EQ(big.compareTo(&one), 1);
  EXPECT_EQ(one.compareTo(&big), -1);
  EXPECT_EQ(one.compareTo(&one), 0);
  GPersistableLong minusOne(-1);
  GPersistableLong plusOne(1);
  EXPECT_EQ(minusOne.compareTo(&plusOne), -1);
  EXPECT_EQ(plusOne.compareTo(&minusOne), 1);
  // Different classes fall back to the address order, which is at least consistent.
  EXPECT_EQ(plusOne.compareTo(&one), -one.compareTo(&plusOne));
  // Two live objects have different addresses, so the fallback order cannot answer 0.
  EXPECT_NE(plusOne.compareTo(&one), 0);
}

TEST(PersistableNumbers, SameValueIsTheSameKeyButNotTheSameObject) {
  GPersistableULong a(7);
  GPersistableULong b(7);
  a.SetKey(1);
  b.SetKey(2);
  // isEqual goes by class and value, while IsEqualTo also needs equal keys. With keys 1 and 2 only
  // the first holds; once b has key 1, both do.
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_FALSE(a.IsEqualTo(&b));
  // Equal keys of a hashed collection must hash alike.
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(GPersistableLong(-9).hash(), GPersistableLong(-9).hash());
  b.SetKey(1);
  EXPECT_TRUE(a.IsEqualTo(&b));
  GPersistableLong signedSeven(7);
  EXPECT_FALSE(a.isEqual(&signedSeven));
  EXPECT_FALSE(signedSeven.isEqual(&a));
}

TEST(PersistableNumbers, CopiesCarryTheValueOnly) {
  GPersistableLong a(-5);
  a.SetKey(4);
  GPersistableLong copy(a);
  EXPECT_EQ(copy.GetValue(), -5);
  EXPECT_EQ(copy.GetKey(), 0);
  EXPECT_NE(copy.GetSerial(), a.GetSerial());
  // copy() returns a new object through a base pointer, so it is cast back to its class and the
  // unique_ptr frees it.
  std::unique_ptr<GPersistableULong> copied(static_cast<GPersistableULong*>(GPersistableULong(9).copy()));
  EXPECT_EQ(copied->GetValue(), 9u);
}

TEST(PersistableNumbers, UnsignedValuesGoThroughTheSignedWriter) {
  // The top bit is set, so this value is negative as a signed 32-bit number. The same four bytes
  // must be stored and come back as 0x80000001.
  GPersistableULong big(0x80000001);
  big.SetSerial(1);
  Bytes expected = roundtrip::ObjectStart(GPersistableULongId, 0, 1);
  roundtrip::Put32(expected, 1);
  roundtrip::Put32(expected, 0x80000001);
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&big), expected);
  for (const auto& back : roundtrip::ThroughEveryForm(big)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetValue(), 0x80000001u);
  }
  GPersistableLong negative(-123456);
  for (const auto& back : roundtrip::ThroughEveryForm(negative)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetValue(), -123456);
  }
}

}  // namespace
