// Glyph and table caches: where glyphs live, merging, taking entries over, equality, and the
// stored forms written by hand, well-formed and damaged.
#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/table_cache.h"
#include "tests/support/object_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace objectbytes;

// Copies the text into a heap array and wraps it in a new buffer that the caller must hand on or
// free. Empty text yields null, not a buffer of size zero, so Node("p", "") builds a node with no
// outline at all. A test that needs a zero-size buffer, as for an absent table, must construct one
// itself.
GByteBuffer* Buffer(const std::string& text) {
  if (text.empty()) return nullptr;
  uint8_t* bytes = new uint8_t[text.size()];
  std::copy(text.begin(), text.end(), bytes);
  return new GByteBuffer(bytes, static_cast<uint32_t>(text.size()), 1);
}

std::string Text(std::unique_ptr<GByteBuffer> buffer) {
  return buffer ? std::string(buffer->GetData(), buffer->GetData() + buffer->GetSize()) : "<none>";
}

GGlyphCacheNode* Node(const std::string& program, const std::string& outline) {
  return new GGlyphCacheNode(Buffer(program), Buffer(outline));
}

// The high byte of a glyph number picks the page and the low byte the slot: 0x1234 goes to page
// 0x12, slot 0x34. 0x00FF and 0x0100 are neighbours as numbers but fall on different pages.
TEST(GlyphCache, PagesAndSlots) {
  struct Case {
    uint16_t glyph;
    uint32_t page;
  } cases[] = {{0x1234, 0x12}, {0xFFFF, 0xFF}, {0x0000, 0x00}, {0x00FF, 0x00}, {0x0100, 0x01}};
  for (const Case& c : cases) {
    GGlyphCache cache;
    cache.Put(c.glyph, Node("p", ""));
    // Goes through all 256 pages, so a page created by mistake beside the right one is caught too.
    for (uint32_t page = 0; page < 256; ++page) {
      ASSERT_EQ(cache.HasPage(page), page == c.page ? 1 : 0) << c.glyph << " page " << page;
    }
    ASSERT_NE(cache.Get(c.glyph), nullptr) << c.glyph;
    // Flipping the lowest bit stays on the page and moves to the neighbouring slot: 0x1234 becomes
    // 0x1235, which must be empty.
    EXPECT_EQ(cache.Get(static_cast<uint16_t>(c.glyph ^ 1)), nullptr) << c.glyph;
    // Flipping bit 8 keeps the slot but changes the page: 0x1234 becomes 0x1334, so the lookup
    // must also cope with a page that was never created.
    EXPECT_EQ(cache.Get(static_cast<uint16_t>(c.glyph ^ 0x100)), nullptr) << c.glyph;
  }
}

TEST(GlyphCache, PuttingAGlyphTwiceKeepsTheFirstAndFillsWhatItLacked) {
  GGlyphCache cache;
  cache.Put(7, Node("first", ""));
  // The stored node has a program but no outline, so only the outline is taken from this one. By
  // the third put both are present and nothing changes.
  cache.Put(7, Node("second", "outline"));
  cache.Put(7, Node("third", "other outline"));
  // The count goes up with each put, merged or not: three puts, though a single glyph is stored.
  EXPECT_EQ(cache.GetNodeCount(), 3u);
  const GGlyphCacheNode* node = cache.Get(7);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(node->GetGlyphData())), "first");
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(node->GetOutline())), "outline");
  EXPECT_EQ(node->GetOutlineSize(), 7u);
}

TEST(GlyphCache, TakeFromMovesOnlyMissingNodes) {
  GGlyphCache mine;
  mine.Put(0x0102, Node("mine", ""));
  GGlyphCache theirs;
  theirs.Put(0x0102, Node("theirs", ""));
  theirs.Put(0x0103, Node("new", ""));
  theirs.Put(0x4000, Node("other page", ""));
  // Covers three situations at once: 0x0102 is already here and stays with its old owner, 0x0103
  // fills a free slot on an existing page, and 0x4000 needs a page that this cache lacks.
  mine.TakeFrom(theirs);
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(mine.Get(0x0102)->GetGlyphData())), "mine");
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(mine.Get(0x0103)->GetGlyphData())), "new");
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(mine.Get(0x4000)->GetGlyphData())), "other page");
  // What moved is gone there; what stayed is still there.
  EXPECT_EQ(theirs.Get(0x0103), nullptr);
  EXPECT_EQ(theirs.Get(0x4000), nullptr);
  ASSERT_NE(theirs.Get(0x0102), nullptr);
  // Nodes that were moved in do not count as puts, so the figure is still that of the single Put
  // above, although three glyphs are now held.
  EXPECT_EQ(mine.GetNodeCount(), 1u);
}

TEST(GlyphCache, Equality) {
  GGlyphCache a;
  a.Put(1, Node("one", "outline a"));
  a.Put(0x300, Node("three", ""));
  GGlyphCache copy(a);
  EXPECT_TRUE(a.IsEqualTo(&copy));
  // Outlines are not compared.
  GGlyphCache otherOutline;
  otherOutline.Put(1, Node("one", "outline b"));
  otherOutline.Put(0x300, Node("three", ""));
  EXPECT_TRUE(a.IsEqualTo(&otherOutline));

  GGlyphCache extraPage(a);
  extraPage.Put(0x9000, Node("x", ""));
  GGlyphCache emptyExtraPage(a);
  // The added node has no program, so there are no program bytes to differ. The caches must still
  // be unequal because one holds a glyph that the other lacks.
  emptyExtraPage.Put(0x9000, Node("", "only an outline"));
  GGlyphCache otherProgram;
  otherProgram.Put(1, Node("One", ""));
  otherProgram.Put(0x300, Node("three", ""));
  GGlyphCache missingNode;
  missingNode.Put(1, Node("one", ""));
  // Same pages and same number of nodes as in the first cache, but the second node sits in slot 1
  // of page 3 instead of slot 0.
  missingNode.Put(0x301, Node("three", ""));
  // Each pair is compared both ways round, since a comparison that walked only its own pages would
  // miss what just the other side holds.
  for (const GGlyphCache* other : {&extraPage, &emptyExtraPage, &otherProgram, &missingNode}) {
    EXPECT_FALSE(a.IsEqualTo(other));
    EXPECT_FALSE(other->IsEqualTo(&a));
  }
}

TEST(TableCache, PutGetAndTakeFrom) {
  GTTTableCache cache;
  EXPECT_EQ(cache.Get(3), nullptr);
  cache.Put(3, Buffer("loca"));
  cache.Put(18, new GByteBuffer(nullptr, 0, 1));  // recorded as absent
  cache.Put(26, Buffer("past the table"));        // refused
  // Tables 3 and 18 count, the absent one included. The refused put at 26 does not, as valid
  // indexes run from 0 to 25.
  EXPECT_EQ(cache.GetEntryCount(), 2u);
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(cache.Get(3))), "loca");
  std::unique_ptr<GByteBuffer> absent(cache.Get(18));
  // A table recorded as absent comes back as a buffer of size zero, while one never put comes back
  // as null, as the first Get above shows. Callers can thus tell "known to be missing" from "not
  // asked yet".
  ASSERT_NE(absent, nullptr);
  EXPECT_EQ(absent->GetSize(), 0u);
  EXPECT_TRUE(cache.IsPresent(18));

  GTTTableCache other;
  other.Put(3, Buffer("other loca"));
  other.Put(4, Buffer("maxp"));
  cache.TakeFrom(other);
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(cache.Get(3))), "loca");
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(cache.Get(4))), "maxp");
  EXPECT_FALSE(other.IsPresent(4));
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(other.Get(3))), "other loca");

  GTTTableCache copy(cache);
  EXPECT_TRUE(copy.IsEqualTo(&cache));
  // Table 4 moved away in TakeFrom, so it is put back here. The caches still differ in the
  // contents of table 3 and in the record for table 18.
  other.Put(4, Buffer("maxp"));
  EXPECT_FALSE(other.IsEqualTo(&cache));
}

// The table cache's fields: one table at index 1 ("abc"), index 5 recorded as absent.
Bytes TableCacheFields(uint8_t entries) {
  // The second argument is the serial number and has to match the SetSerial(4) in
  // SampleTableCache, or the byte comparison of the saved forms fails.
  Bytes b = Root(0, 4);
  Put32(b, 1);
  Put8(b, entries);
  Put32(b, 2);  // entry count
  // Each entry starts with a 32-bit flag. A set flag is followed by a size and that many bytes, a
  // clear one by nothing. The entry count above stays 2 even when few entries are written, so it
  // does not tell a reader how many follow.
  for (uint32_t i = 0; i < entries; ++i) {
    if (i == 1) {
      Put32(b, 1);
      Put32(b, 3);
      Append(b, {'a', 'b', 'c'});
    } else if (i == 5) {
      // Flag set with size zero is the stored form of "recorded as absent"; a table never put has
      // just the clear flag.
      Put32(b, 1);
      Put32(b, 0);
    } else {
      Put32(b, 0);
    }
  }
  return b;
}

// Must stay in step with TableCacheFields: same tables, same serial and two puts, which give the
// entry count of 2.
GTTTableCache SampleTableCache() {
  GTTTableCache cache;
  cache.Put(1, Buffer("abc"));
  cache.Put(5, new GByteBuffer(nullptr, 0, 1));
  cache.SetSerial(4);
  return cache;
}

// A glyph node's fields: program and outline.
Bytes NodeFields(int32_t serial, const Bytes& program, const Bytes& outline) {
  Bytes b = Root(0, serial);
  Put32(b, 1);
  Put32(b, static_cast<uint32_t>(program.size()));
  Append(b, program);
  Put32(b, static_cast<uint32_t>(outline.size()));
  Append(b, outline);
  return b;
}

// A glyph cache with one page (1) holding one node (slot 2), the node written as the form
// writes nested objects.
Bytes GlyphCacheFields(bool kitFile, uint16_t pages = 256, uint16_t slots = 256) {
  const Bytes node = NodeFields(6, {0xAA, 0xBB}, {0x01});
  Bytes b = Root(0, 5);
  Put32(b, 1);
  Put16(b, pages);
  Put16(b, slots);
  Put32(b, 1);  // node count
  // A page flag is written for each page, but slot flags follow only for a page that is present.
  // Here that means 256 page flags, with 256 slot flags and one node right after the flag of page
  // 1.
  for (uint32_t p = 0; p < pages; ++p) {
    Put32(b, p == 1 ? 1 : 0);
    if (p != 1) continue;
    for (uint32_t s = 0; s < slots; ++s) {
      Put32(b, s == 2 ? 1 : 0);
      if (s != 2) continue;
      // A kit file stores the nested node as its class id and fields. A stream adds ':' before the
      // id and braces around the fields, so its form is three bytes longer.
      if (kitFile) {
        Put16(b, 870);
        Append(b, node);
      } else {
        Append(b, {':'});
        Put16(b, 870);
        Append(b, {'{'});
        Append(b, node);
        Append(b, {'}'});
      }
    }
  }
  return b;
}

// The object counterpart of GlyphCacheFields: 0x0102 is page 1, slot 2, and the serials 6 and 5
// are those written there for the node and the cache.
GGlyphCache SampleGlyphCache() {
  GGlyphCache cache;
  GGlyphCacheNode* node = Node("\xAA\xBB", "\x01");
  node->SetSerial(6);
  cache.Put(0x0102, node);
  cache.SetSerial(5);
  return cache;
}

TEST(GlyphAndTableCaches, HandWrittenStoredForms) {
  const GTTTableCache tables = SampleTableCache();
  EXPECT_EQ(SaveStream(&tables), StreamObject(872, TableCacheFields(26)));
  EXPECT_EQ(SaveKitFile(&tables), KitObject(872, TableCacheFields(26)));
  EXPECT_EQ(tables.binaryStoreSize(), TableCacheFields(26).size());

  const GGlyphCache glyphs = SampleGlyphCache();
  EXPECT_EQ(SaveStream(&glyphs), StreamObject(869, GlyphCacheFields(false)));
  EXPECT_EQ(SaveKitFile(&glyphs), KitObject(869, GlyphCacheFields(true)));
  // The store size covers the fields in their kit-file form, without the object's own header, so
  // it is compared with the fields alone.
  EXPECT_EQ(glyphs.binaryStoreSize(), GlyphCacheFields(true).size());

  std::unique_ptr<GTTTableCache> backs[] = {RestoreStream<GTTTableCache>(StreamObject(872, TableCacheFields(26))),
                                            RestoreKitFile<GTTTableCache>(KitObject(872, TableCacheFields(26)))};
  for (const auto& back : backs) {
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(&tables));
    EXPECT_EQ(back->GetEntryCount(), 2u);
  }
}

TEST(GlyphAndTableCaches, GlyphCacheRestoresItsLayout) {
  const GGlyphCache glyphs = SampleGlyphCache();
  std::unique_ptr<GGlyphCache> backs[] = {RestoreStream<GGlyphCache>(StreamObject(869, GlyphCacheFields(false))),
                                          RestoreKitFile<GGlyphCache>(KitObject(869, GlyphCacheFields(true)))};
  for (const auto& back : backs) {
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(&glyphs));
    EXPECT_TRUE(back->HasPage(1));
    EXPECT_FALSE(back->HasPage(0));
    ASSERT_NE(back->Get(0x0102), nullptr);
    // Checked separately because IsEqualTo ignores outlines and would not notice a lost one.
    EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(back->Get(0x0102)->GetOutline())), "\x01");
  }
}

TEST(GlyphAndTableCaches, BitmapNodesRoundTrip) {
  GGlyphCache cache;
  GGlyphPlacement placement;
  placement.x = -3;
  placement.y = 12;
  placement.rowBits = 32;
  placement.rows = 14;
  cache.Put(0x41, new GBitmapGlyphCacheNode(Buffer("bits"), placement));
  // The highest glyph number lands in the last slot of the last page, so the round trip covers the
  // end of both loops.
  cache.Put(0xFFFF, Node("last", "slot"));
  std::unique_ptr<GGlyphCache> backs[] = {RestoreStream<GGlyphCache>(SaveStream(&cache)),
                                          RestoreKitFile<GGlyphCache>(SaveKitFile(&cache))};
  for (const auto& back : backs) {
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(&cache));
    // The cast succeeds only if the node came back as its own class and not as the plain glyph
    // node.
    auto* node = DynCast<GBitmapGlyphCacheNode>(back->Get(0x41));
    ASSERT_NE(node, nullptr);
    GGlyphPlacement out;
    node->GetPlacement(&out);
    EXPECT_EQ(out.x, -3);
    EXPECT_EQ(out.rows, 14);
  }
  // The six bytes are what the saved kit file has beyond the size reported for the fields.
  EXPECT_EQ(cache.binaryStoreSize() + 6, SaveKitFile(&cache).size());
}

// A bitmap node keeps no width: its ink gives it, measured once and kept until the image
// changes (a merge that brings one).
TEST(GlyphAndTableCaches, BitmapNodeInkWidth) {
  GGlyphPlacement placement;
  placement.rowBits = 32;
  placement.rows = 2;
  // Rows of 4 bytes: the last inked column of the two rows is the width.
  const std::string inkTo20("\xFF\xFF\xF0\x00\x80\x00\x00\x00", 8);
  const std::string inkTo32("\x00\x00\x00\x01\x00\x00\x00\x00", 8);
  const std::string blank(8, '\0');
  const struct {
    const char* what;
    std::string image;
    int16_t rows;
    int16_t width;
  } cases[] = {
      {"ink to column 20", inkTo20, 2, 20},
      {"ink in the row's last column", inkTo32, 2, 32},
      {"no ink: one column", blank, 2, 1},
      {"half a row: only whole rows read", std::string("\xFF\xFF\xF0\x00\xFF\xFF", 6), 2, 20},
      {"no image", std::string(), 2, 0},
      {"no rows", inkTo20, 0, 0},
  };
  for (const auto& c : cases) {
    GGlyphPlacement p = placement;
    p.rows = c.rows;
    GBitmapGlyphCacheNode node(c.image.empty() ? nullptr : Buffer(c.image), p);
    EXPECT_EQ(node.GetInkWidth(), c.width) << c.what;
    EXPECT_EQ(node.GetInkWidth(), c.width) << c.what << " (asked again)";
  }
  // A node measured without an image that takes one from a later node measures that image.
  GBitmapGlyphCacheNode empty(nullptr, placement);
  // Asking before the merge matters: it makes the node keep a width of 0, which the merge then has
  // to discard.
  EXPECT_EQ(empty.GetInkWidth(), 0);
  empty.Merge(new GBitmapGlyphCacheNode(Buffer(inkTo20), placement));
  EXPECT_EQ(empty.GetInkWidth(), 20);
  // A restored node measures its own image.
  GBitmapGlyphCacheNode narrow(Buffer(inkTo20), placement);
  const std::vector<uint8_t> stored = SaveStream(&narrow);
  std::unique_ptr<GBitmapGlyphCacheNode> back = RestoreStream<GBitmapGlyphCacheNode>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetInkWidth(), 20);
}

TEST(GlyphAndTableCaches, DamagedStoredCaches) {
  Bytes truncatedTable = TableCacheFields(26);
  // The last 30 bytes are the flags of entries 19 to 25 and half the flag of entry 18, so the data
  // stops inside a flag while 26 entries are still announced.
  truncatedTable.resize(truncatedTable.size() - 30);
  Bytes hugeTable = TableCacheFields(3);
  hugeTable.resize(hugeTable.size() - 4);  // entry 2 gone: present flag of a fake huge entry follows
  Put32(hugeTable, 1);
  Put32(hugeTable, 0x7FFFFFFF);
  // One page of two slots whose second slot names the first slot's node again.
  Bytes sharedNode = Root(0, 5);
  Put32(sharedNode, 1);
  Put16(sharedNode, 1);
  Put16(sharedNode, 2);
  Put32(sharedNode, 2);
  Put32(sharedNode, 1);  // page 0 present
  Put32(sharedNode, 1);  // slot 0 holds a node
  Append(sharedNode, {':'});
  Put16(sharedNode, 870);
  Append(sharedNode, {'{'});
  Append(sharedNode, NodeFields(1, {}, {}));
  Append(sharedNode, {'}'});
  Put32(sharedNode, 1);  // slot 1: the same node by back-reference
  Append(sharedNode, {'@'});
  // Objects are numbered in the order they appear: the cache is 1 and its first node 2. Accepting
  // this would leave two slots owning the same node.
  Put32(sharedNode, 2);
  // The oversized cases go just one beyond the limit, 27 against 26 and 257 against 256, and are
  // otherwise well-formed, so the count alone must cause the refusal.
  struct Case {
    const char* what;
    RWClassID id;
    Bytes fields;
  } cases[] = {
      {"27 table entries", 872, TableCacheFields(27)},
      {"table data cut short", 872, truncatedTable},
      {"a table size past the data", 872, hugeTable},
      {"257 pages", 869, GlyphCacheFields(false, 257, 256)},
      {"257 slots per page", 869, GlyphCacheFields(false, 256, 257)},
      {"a node owned twice", 869, sharedNode},
  };
  for (const Case& c : cases) {
    const Bytes bytes = StreamObject(c.id, c.fields);
    if (c.id == 872) {
      EXPECT_EQ(RestoreStream<GTTTableCache>(bytes), nullptr) << c.what;
    } else {
      EXPECT_EQ(RestoreStream<GGlyphCache>(bytes), nullptr) << c.what;
    }
  }
  // Fewer entries than the table holds are read as far as they go.
  std::unique_ptr<GTTTableCache> few = RestoreStream<GTTTableCache>(StreamObject(872, TableCacheFields(3)));
  ASSERT_NE(few, nullptr);
  EXPECT_EQ(Text(std::unique_ptr<GByteBuffer>(few->Get(1))), "abc");
  // Entry 5 lies beyond the three that were written, so it is left as never put.
  EXPECT_FALSE(few->IsPresent(5));
  // The entry count counts every put, so it may be above 26 and bounds nothing.
  Bytes manyPuts = TableCacheFields(26);
  // Skips the 12 root bytes, a 32-bit field and the one-byte entry total to reach the low byte of
  // the entry count, turning 2 into 40.
  manyPuts[12 + 4 + 1] = 40;
  std::unique_ptr<GTTTableCache> counted = RestoreStream<GTTTableCache>(StreamObject(872, manyPuts));
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->GetEntryCount(), 40u);
}

}  // namespace
