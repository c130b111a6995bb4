// PackBits and delta-row encoding: hand-written vectors for each encoder rule, and
// round trips through the printer-side decoders on random rows.
#include "engine/graphics/row_codec.h"

#include "tests/graphics/row_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Repeat(size_t count, uint8_t value) { return Bytes(count, value); }

// count bytes, each different from its neighbours: 1, 2, 3, ...
Bytes Distinct(size_t count, uint8_t first = 1) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes EncodePackBits(const Bytes& input) {
  Bytes out(PackBitsBound(input.size()));
  out.resize(PackBitsEncode(input.data(), input.size(), out.data()));
  return out;
}

struct PackBitsCase {
  std::string name;
  Bytes input;
  Bytes expected;
};

TEST(PackBitsEncode, Vectors) {
  const Bytes literal126 = Distinct(126);
  const Bytes literal125 = Distinct(125);
  const std::vector<PackBitsCase> cases = {
      {"empty", {}, {}},
      {"one byte is a literal", {0x41}, {0x00, 0x41}},
      {"two equal bytes are a repeat of 2", {0x41, 0x41}, {0xFF, 0x41}},
      {"130 equal bytes: a full repeat, then a repeat of 2", Repeat(130, 0x55), {0x81, 0x55, 0xFF, 0x55}},
      {"128 equal bytes: one full repeat", Repeat(128, 0), {0x81, 0x00}},
      {"129 equal bytes: the last one starts a literal", Repeat(129, 7), {0x81, 7, 0x00, 7}},
      {"A B B B: the pair leaves the literal for a repeat of 3", {0x0A, 0x0B, 0x0B, 0x0B}, {0x00, 0x0A, 0xFE, 0x0B}},
      {"a pair inside a literal stays in it", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
      {"a literal may end in a pair", {1, 2, 2}, {0x02, 1, 2, 2}},
      {"a repeat then a literal", {9, 9, 9, 1, 2}, {0xFE, 9, 0x01, 1, 2}},
      {"128 distinct bytes: one full literal", Distinct(128), Join({{0x7F}, Distinct(128)})},
      {"129 distinct bytes: a full literal and a literal of 1", Distinct(129),
       Join({{0x7F}, Distinct(128), {0x00, 129}})},
      // Bytes 126 and 127 equal: both join the literal, which is then full, so the third
      // equal byte cannot take them out and starts a run of its own.
      {"a full literal keeps its trailing pair", Join({literal126, {0xEE, 0xEE, 0xEE, 0x33}}),
       Join({{0x7F}, literal126, {0xEE, 0xEE, 0x01, 0xEE, 0x33}})},
      // The third equal byte arrives while the literal still has room.
      {"three equal bytes just before the literal is full", Join({literal125, {0xEE, 0xEE, 0xEE}}),
       Join({{0x7C}, literal125, {0xFE, 0xEE}})},
  };
  for (const PackBitsCase& c : cases) {
    EXPECT_EQ(EncodePackBits(c.input), c.expected) << c.name;
  }
}

TEST(PackBitsEncode, LiteralEndsWhereThreeEqualBytesBeginAtEveryLength) {
  const uint8_t x = 0xEE;  // not among the distinct bytes 1..127
  for (size_t k = 1; k <= 127; ++k) {
    const Bytes input = Join({Distinct(k), {x, x, x}});
    Bytes expected;
    if (k <= 125) {
      // The triple arrives while the literal has room: it leaves with a repeat of 3.
      expected = Join({{static_cast<uint8_t>(k - 1)}, Distinct(k), {0xFE, x}});
    } else if (k == 126) {
      expected = Join({{0x7F}, Distinct(k), {x, x, 0x00, x}});
    } else {
      expected = Join({{0x7F}, Distinct(k), {x, 0xFF, x}});
    }
    ASSERT_EQ(EncodePackBits(input), expected) << "literal of " << k;
  }
}

Bytes EncodeDelta(const Bytes& row, Bytes& seed) {
  Bytes out(DeltaRowBound(row.size()));
  out.resize(DeltaRowEncode(row.data(), seed.data(), row.size(), out.data()));
  return out;
}

// A zero row of the given length with the listed positions set to 0xA0 + position.
Bytes RowChangedAt(size_t length, std::initializer_list<size_t> positions) {
  Bytes row(length, 0);
  for (size_t p : positions) row[p] = static_cast<uint8_t>(0xA0 + p);
  return row;
}

struct DeltaCase {
  std::string name;
  Bytes row;
  Bytes expected;
};

TEST(DeltaRowEncode, VectorsAgainstZeroSeed) {
  const std::vector<DeltaCase> cases = {
      {"unchanged row writes nothing", Bytes(50, 0), {}},
      {"change at byte 0", RowChangedAt(10, {0}), {0x00, 0xA0}},
      {"offset 30 fits the command", RowChangedAt(40, {30}), {0x1E, 0xBE}},
      {"offset 31: command 31, extra byte 0", RowChangedAt(40, {31}), {0x1F, 0x00, 0xBF}},
      {"change at byte 40: command 0x1F, extra 9", RowChangedAt(50, {40}), {0x1F, 0x09, 0xC8}},
      {"offset 285: extra 254", RowChangedAt(300, {285}), {0x1F, 0xFE, 0xBD}},
      {"offset 286: extra 255 then 0", RowChangedAt(300, {286}), {0x1F, 0xFF, 0x00, 0xBE}},
      {"offset 541: two 255s then 0", RowChangedAt(600, {541}), {0x1F, 0xFF, 0xFF, 0x00, 0xBD}},
      {"offsets count from the end of the previous command",
       RowChangedAt(20, {2, 5, 6}),
       {0x02, 0xA2, 0x22, 0xA5, 0xA6}},
      {"8 changed bytes are one command",
       RowChangedAt(12, {1, 2, 3, 4, 5, 6, 7, 8}),
       {0xE1, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}},
      {"10 changed bytes: 8, then 2 with offset 0",
       RowChangedAt(12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
       {0xE1, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0x20, 0xA9, 0xAA}},
      {"17 changed bytes at offset 40: 8 + 8 + 1",
       RowChangedAt(60, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56}),
       {0xFF, 0x09, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xE0,
        0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0x00, 0xD8}},
  };
  for (const DeltaCase& c : cases) {
    Bytes seed(c.row.size(), 0);
    EXPECT_EQ(EncodeDelta(c.row, seed), c.expected) << c.name;
    EXPECT_EQ(seed, c.row) << c.name << ": the seed takes the row";
  }
}

TEST(DeltaRowEncode, ComparesWithThePreviousRow) {
  Bytes seed(16, 0);
  Bytes first = RowChangedAt(16, {3, 4});
  EncodeDelta(first, seed);
  Bytes second = first;
  second[4] = 0x11;
  second[15] = 0x22;
  EXPECT_EQ(EncodeDelta(second, seed), (Bytes{0x04, 0x11, 0x0A, 0x22}));
  EXPECT_TRUE(EncodeDelta(second, seed).empty()) << "the same row again";
}

TEST(AdaptiveChoice, FollowsTheCounts) {
  EXPECT_EQ(ChooseAdaptiveMethod(2, 2, 3), kAdaptiveUnencoded);
  EXPECT_EQ(ChooseAdaptiveMethod(2, 5, 3), kAdaptivePackBits);
  EXPECT_EQ(ChooseAdaptiveMethod(5, 2, 3), kAdaptiveDeltaRow);
  EXPECT_EQ(ChooseAdaptiveMethod(5, 5, 3), kAdaptiveDeltaRow) << "ties go to delta row";
  EXPECT_EQ(ChooseAdaptiveMethod(0, 0, 0), kAdaptiveDeltaRow) << "threshold 0 never unencoded";
}

TEST(AdaptiveCounts, CountEqualBytes) {
  const Bytes row = {1, 1, 2, 3, 3, 3};
  const Bytes seed = {1, 0, 2, 0, 0, 3};
  EXPECT_EQ(CountEqualToSeed(row.data(), seed.data(), row.size()), 3u);
  EXPECT_EQ(CountEqualToPrevious(row.data(), row.size()), 3u);
  EXPECT_EQ(CountEqualToPrevious(row.data(), 0), 0u);
  // Long rows: the counts cross the wide steps and the counters' 255-step sums.
  for (size_t length : {15u, 16u, 17u, 4096u, 4097u, 4111u}) {
    Bytes a(length), b(length);
    size_t seedMatches = 0, previousMatches = 0;
    for (size_t i = 0; i < length; ++i) {
      a[i] = static_cast<uint8_t>(i % 7 < 4 ? 0 : i);
      b[i] = static_cast<uint8_t>(i % 5 == 0 ? 1 : a[i]);
      seedMatches += a[i] == b[i];
      if (i > 0) previousMatches += a[i] == a[i - 1];
    }
    EXPECT_EQ(CountEqualToSeed(a.data(), b.data(), length), seedMatches) << length;
    EXPECT_EQ(CountEqualToPrevious(a.data(), length), previousMatches) << length;
  }
}

// Rows of the kinds a page holds: noise, long runs, and mostly-blank rows with a few marks.
Bytes RandomRow(std::mt19937& random, size_t length, int kind) {
  Bytes row(length, 0);
  std::uniform_int_distribution<int> byte(0, 255);
  switch (kind) {
    case 0:
      for (uint8_t& b : row) b = static_cast<uint8_t>(byte(random));
      break;
    case 1: {
      size_t at = 0;
      while (at < length) {
        const size_t run = std::uniform_int_distribution<size_t>(1, 300)(random);
        const uint8_t value = static_cast<uint8_t>(byte(random) & 3);
        for (size_t i = 0; i < run && at < length; ++i) row[at++] = value;
      }
      break;
    }
    default:
      for (uint8_t& b : row) b = (byte(random) < 20) ? static_cast<uint8_t>(byte(random)) : 0;
      break;
  }
  return row;
}

TEST(PackBitsEncode, RoundTripsRandomRowsWithinTheBound) {
  std::mt19937 random(1234);
  for (int i = 0; i < 600; ++i) {
    const size_t length = std::uniform_int_distribution<size_t>(0, 2000)(random);
    const Bytes row = RandomRow(random, length, i % 3);
    const Bytes encoded = EncodePackBits(row);
    ASSERT_LE(encoded.size(), PackBitsBound(row.size()));
    Bytes decoded;
    ASSERT_TRUE(rowdecode::PackBits(encoded.data(), encoded.size(), decoded));
    ASSERT_EQ(decoded, row) << "row " << i;
  }
}

// The encoder's choices written the plain way, byte by byte: a run wherever two equal bytes
// begin, otherwise a literal up to where three equal bytes begin inside its room of 128.
Bytes PlainPackBits(const Bytes& in) {
  Bytes out;
  size_t at = 0;
  while (at < in.size()) {
    const size_t limit = std::min<size_t>(in.size() - at, 128);
    size_t n = 1;
    if (limit >= 2 && in[at + 1] == in[at]) {
      while (n < limit && in[at + n] == in[at]) ++n;
      out.push_back(static_cast<uint8_t>(257 - n));
      out.push_back(in[at]);
    } else {
      n = limit;
      for (size_t j = 3; j < limit; ++j) {
        if (in[at + j] == in[at + j - 1] && in[at + j - 1] == in[at + j - 2]) {
          n = j - 2;
          break;
        }
      }
      out.push_back(static_cast<uint8_t>(n - 1));
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                 in.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    at += n;
  }
  return out;
}

// Rows whose runs and triples straddle the encoder's 16-byte and 64-byte steps: short runs of
// few values (as dithering gives) at every length around those steps.
TEST(PackBitsEncode, ChoosesAsThePlainRulesOnRowsOfShortRuns) {
  std::mt19937 random(77);
  for (size_t length = 0; length <= 300; ++length) {
    for (int pass = 0; pass < 4; ++pass) {
      Bytes row(length);
      size_t at = 0;
      while (at < length) {
        const size_t run = std::uniform_int_distribution<size_t>(1, pass == 3 ? 140 : 4)(random);
        const uint8_t value = static_cast<uint8_t>(random() % (pass + 2));
        for (size_t i = 0; i < run && at < length; ++i) row[at++] = value;
      }
      ASSERT_EQ(EncodePackBits(row), PlainPackBits(row)) << "length " << length << " pass " << pass;
    }
  }
}

TEST(PackBitsEncode, BoundHoldsForItsWorstInputs) {
  // Literal-only input of every length up to three full literals, pairs that stay inside
  // literals, and alternating runs of 1 and 2.
  for (size_t length = 0; length <= 3 * 128 + 1; ++length) {
    Bytes pairs(length);
    for (size_t i = 0; i < length; ++i) pairs[i] = static_cast<uint8_t>(i / 2 * 3 + 1);
    Bytes mixed(length);
    for (size_t i = 0; i < length; ++i) mixed[i] = static_cast<uint8_t>((i % 3 == 2) ? i : i / 3);
    for (const Bytes& input : {Distinct(length), pairs, mixed}) {
      const Bytes encoded = EncodePackBits(input);
      ASSERT_LE(encoded.size(), PackBitsBound(length)) << "length " << length;
      Bytes decoded;
      ASSERT_TRUE(rowdecode::PackBits(encoded.data(), encoded.size(), decoded));
      ASSERT_EQ(decoded, input);
    }
  }
}

TEST(DeltaRowEncode, RoundTripsRandomRowSequencesWithinTheBound) {
  std::mt19937 random(99);
  for (int image = 0; image < 40; ++image) {
    const size_t length = std::uniform_int_distribution<size_t>(1, 1500)(random);
    Bytes encoderSeed(length, 0);
    Bytes printerSeed(length, 0);
    Bytes row = RandomRow(random, length, image % 3);
    for (int r = 0; r < 30; ++r) {
      // Each row is the last one with some bytes changed, or a fresh one.
      if (r % 7 == 6) {
        row = RandomRow(random, length, r % 3);
      } else {
        const size_t changes = std::uniform_int_distribution<size_t>(0, length / 4 + 1)(random);
        for (size_t c = 0; c < changes; ++c) {
          row[std::uniform_int_distribution<size_t>(0, length - 1)(random)] ^= 0x5A;
        }
      }
      const Bytes encoded = EncodeDelta(row, encoderSeed);
      ASSERT_LE(encoded.size(), DeltaRowBound(length));
      ASSERT_TRUE(rowdecode::DeltaRow(encoded.data(), encoded.size(), printerSeed));
      ASSERT_EQ(printerSeed, row) << "image " << image << " row " << r;
    }
  }
}

TEST(DeltaRowEncode, BoundHoldsWhenEveryOtherByteChanges) {
  for (size_t length = 1; length <= 100; ++length) {
    Bytes seed(length, 0);
    Bytes row(length, 0);
    for (size_t i = 0; i < length; i += 2) row[i] = 1;
    EXPECT_LE(EncodeDelta(row, seed).size(), DeltaRowBound(length));
    Bytes full(length, 0xFF);
    Bytes zero(length, 0);
    EXPECT_EQ(EncodeDelta(full, zero).size(), DeltaRowBound(length)) << "every byte changed";
  }
}

// Rows put together from pieces that sit on the encoder's edges: runs of every length around
// the 64-byte word and the 128-byte limit, literals around their 125-byte room for a closing
// run and their 128-byte limit, and chains of pairs (AABBCC...) that are runs after a run or at
// the row's start but stay inside a literal after one, each starting at any offset.
Bytes PieceRow(std::mt19937& random, size_t length) {
  static const size_t kRunLengths[] = {1,   2,   3,   4,   62,  63,  64,  65,  66,  126,
                                       127, 128, 129, 130, 131, 190, 255, 256, 257, 300};
  static const size_t kLiteralLengths[] = {1, 2, 3, 61, 63, 64, 65, 124, 125, 126, 127, 128, 129, 130, 200};
  Bytes row;
  uint8_t value = 0;
  // A value unlike the last byte written, so that pieces do not merge by chance unless asked.
  const auto fresh = [&]() {
    do {
      value = static_cast<uint8_t>(random());
    } while (!row.empty() && value == row.back());
    return value;
  };
  while (row.size() < length) {
    switch (random() % 4) {
      case 0:
        row.insert(row.end(), kRunLengths[random() % (sizeof kRunLengths / sizeof kRunLengths[0])], fresh());
        break;
      case 1: {
        // Bytes each unlike the one before, with a pair of equal ones now and then.
        const size_t count = kLiteralLengths[random() % (sizeof kLiteralLengths / sizeof kLiteralLengths[0])];
        for (size_t i = 0; i < count; ++i) row.push_back(random() % 8 == 0 && !row.empty() ? row.back() : fresh());
        break;
      }
      case 2: {
        const size_t pairs = 1 + random() % 70;
        for (size_t i = 0; i < pairs; ++i) row.insert(row.end(), 2, fresh());
        break;
      }
      default:
        row.insert(row.end(), random() % 5, fresh());  // a short gap: 0 to 4 bytes
        break;
    }
  }
  row.resize(length);
  return row;
}

TEST(PackBitsEncode, ChoosesAsThePlainRulesOnRowsOfPieces) {
  std::mt19937 random(2024);
  for (int i = 0; i < 2000; ++i) {
    const size_t length = i < 700 ? static_cast<size_t>(i) : std::uniform_int_distribution<size_t>(1, 2500)(random);
    const Bytes row = PieceRow(random, length);
    const Bytes encoded = EncodePackBits(row);
    ASSERT_EQ(encoded, PlainPackBits(row)) << "row " << i << " of " << length << " bytes";
    ASSERT_LE(encoded.size(), PackBitsBound(length));
  }
}

// Each kind of token at every offset across the encoder's 16- and 64-byte steps: behind a
// literal of that length, runs and literals of lengths around the steps and the 125- and
// 128-byte limits, and chains of pairs, alone or after a run; then the row ends, or goes on
// with a literal short or long enough for the piece to lie wholly among the row's first bytes.
TEST(PackBitsEncode, ChoosesAsThePlainRulesForEveryPieceAtEveryOffset) {
  static const size_t kRunLengths[] = {1,  2,  3,   4,   5,   15,  16,  17,  31,  32,  33,  63,  64,  65,
                                       66, 97, 125, 126, 127, 128, 129, 130, 191, 192, 255, 256, 257, 300};
  static const size_t kLiteralLengths[] = {1,  2,  14,  15,  16,  17,  18,  61,  62,  63,
                                           64, 65, 123, 124, 125, 126, 127, 128, 129, 200};
  const auto pairChain = [](size_t pairs) {
    Bytes chain;
    for (size_t i = 0; i < pairs; ++i) chain.insert(chain.end(), 2, static_cast<uint8_t>(0xC0 + i % 2 * 7 + i % 5));
    return chain;
  };
  std::vector<Bytes> pieces;
  for (const size_t length : kRunLengths) pieces.push_back(Repeat(length, 0xF0));
  // A literal (its bytes all unlike the background's) closed by three equal bytes.
  for (const size_t length : kLiteralLengths) pieces.push_back(Join({Distinct(length, 0x9A), Repeat(3, 0xF0)}));
  for (const size_t pairs : {1u, 3u, 40u}) {
    pieces.push_back(pairChain(pairs));
    pieces.push_back(Join({Repeat(3, 0xF0), pairChain(pairs)}));
  }
  for (size_t offset = 0; offset <= 135; ++offset) {
    for (const Bytes& piece : pieces) {
      for (const size_t after : {0u, 20u, 200u}) {
        const Bytes row = Join({Distinct(offset), piece, Distinct(after, 0x11)});
        ASSERT_EQ(EncodePackBits(row), PlainPackBits(row))
            << "piece of " << piece.size() << " at " << offset << ", " << after << " bytes after";
      }
    }
  }
}

// The delta-row rules written the plain way, byte by byte: each changed stretch as commands of
// at most 8 bytes, the first with the offset from the end of the previous stretch.
Bytes PlainDeltaRow(const Bytes& row, Bytes& seed) {
  Bytes out;
  size_t previousEnd = 0;
  size_t at = 0;
  while (at < row.size()) {
    if (row[at] == seed[at]) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < row.size() && row[end] != seed[end]) ++end;
    size_t offset = at - previousEnd;
    for (; at < end; offset = 0) {
      const size_t count = std::min<size_t>(end - at, 8);
      out.push_back(static_cast<uint8_t>(((count - 1) << 5) | std::min<size_t>(offset, 31)));
      if (offset >= 31) {
        size_t rest = offset - 31;
        for (; rest >= 255; rest -= 255) out.push_back(255);
        out.push_back(static_cast<uint8_t>(rest));
      }
      for (size_t i = 0; i < count; ++i, ++at) {
        out.push_back(row[at]);
        seed[at] = row[at];
      }
    }
    previousEnd = end;
  }
  return out;
}

// Changed and unchanged stretches of lengths around the scans' 8- and 16-byte steps, the
// command's 8 bytes and the offset's 31 and 255-byte steps, at every alignment.
TEST(DeltaRowEncode, EncodesAsThePlainRulesOnRowsOfStretches) {
  static const size_t kStretches[] = {1, 2, 7, 8, 9, 15, 16, 17, 24, 30, 31, 32, 33, 285, 286, 287, 540, 541, 542};
  std::mt19937 random(31);
  for (int image = 0; image < 300; ++image) {
    const size_t length =
        image < 100 ? static_cast<size_t>(image + 1) : std::uniform_int_distribution<size_t>(1, 2000)(random);
    Bytes seed(length, 0);
    Bytes plainSeed(length, 0);
    Bytes row(length, 0);
    for (int r = 0; r < 8; ++r) {
      // Alternate unchanged and changed stretches from a random first offset.
      size_t at = random() % 40;
      bool change = true;
      while (at < length) {
        const size_t stretch = kStretches[random() % (sizeof kStretches / sizeof kStretches[0])];
        for (size_t i = at; i < std::min(length, at + stretch); ++i) {
          if (change) row[i] = static_cast<uint8_t>(row[i] + 1 + random() % 255);
        }
        at += stretch;
        change = !change;
      }
      Bytes encoded(DeltaRowBound(length));
      encoded.resize(DeltaRowEncode(row.data(), seed.data(), length, encoded.data()));
      ASSERT_EQ(encoded, PlainDeltaRow(row, plainSeed)) << "image " << image << " row " << r;
      ASSERT_EQ(seed, row);
    }
  }
}

TEST(AdaptiveCounts, CountAsThePlainRulesAtEveryLength) {
  std::mt19937 random(5);
  for (size_t length = 0; length <= 600; ++length) {
    Bytes row(length), seed(length);
    for (size_t i = 0; i < length; ++i) {
      row[i] = static_cast<uint8_t>(random() % 3);
      seed[i] = static_cast<uint8_t>(random() % 3);
    }
    size_t toSeed = 0, toPrevious = 0;
    for (size_t i = 0; i < length; ++i) {
      toSeed += row[i] == seed[i];
      if (i > 0) toPrevious += row[i] == row[i - 1];
    }
    ASSERT_EQ(CountEqualToSeed(row.data(), seed.data(), length), toSeed) << length;
    ASSERT_EQ(CountEqualToPrevious(row.data(), length), toPrevious) << length;
  }
}

// Rows of one value take a path of their own: full runs, and a literal for a last byte left
// alone.
TEST(PackBitsEncode, ChoosesAsThePlainRulesOnRowsOfOneValue) {
  for (size_t length = 0; length <= 3 * 128 + 2; ++length) {
    for (const uint8_t value : {uint8_t{0}, uint8_t{0xFF}}) {
      const Bytes row(length, value);
      ASSERT_EQ(EncodePackBits(row), PlainPackBits(row)) << "length " << length;
    }
  }
}

// The adaptive choice counts both likenesses in one pass: the same counts as one at a time.
TEST(AdaptiveCounts, OnePassCountsAsThePlainRulesAtEveryLength) {
  std::mt19937 random(6);
  for (size_t length = 0; length <= 600; ++length) {
    Bytes row(length), seed(length);
    for (size_t i = 0; i < length; ++i) {
      row[i] = static_cast<uint8_t>(random() % 3);
      seed[i] = (random() % 4 == 0) ? static_cast<uint8_t>(random() % 3) : row[i];
    }
    size_t toSeed = 0, toPrevious = 0;
    for (size_t i = 0; i < length; ++i) {
      toSeed += row[i] == seed[i];
      if (i > 0) toPrevious += row[i] == row[i - 1];
    }
    const GRowLikeness likeness = CountLikeness(row.data(), seed.data(), length);
    ASSERT_EQ(likeness.equalToSeed, toSeed) << length;
    ASSERT_EQ(likeness.equalToPrevious, toPrevious) << length;
  }
}

}  // namespace
