// The form-to-tray database: assignments, fall-backs to the defaults, reset and removal, the
// form filter, equality and the stored form; Windows form indexes to driver media ids.
#include "engine/core/form_tray.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/resource_mapping.h"
#include "tests/core/paper_io.h"

#include <gtest/gtest.h>

namespace {

using namespace paperio;

// Exercises a database that ties trays to forms and media types, mostly through its answers after
// a few assignments. Order is the state that several tests depend on: traysOf shows it,
// first-match look-ups follow it and equality compares it. The byte helpers build a stored
// database by hand, from single values up to whole associations, so that reading and writing are
// checked against fixed bytes and not only against each other. Tests share no database, so they
// can run in any order.
constexpr int16_t kLetter = 1;
constexpr int16_t kA4 = 9;
constexpr int16_t kBond = 301;
constexpr int16_t kTransparency = 302;

// Copies the ids into a standard vector so that a test can compare them, in stored order, with a
// braced list.
std::vector<int16_t> traysOf(const GFormToTrayDatabase& database) {
  RWTValOrderedVector<int16_t> trays;
  database.CollectTrayIds(trays);
  return std::vector<int16_t>(trays.begin(), trays.end());
}

// A value attribute (key 0) as an embedded object, binary kind.
void PutValue(Bytes& b, int32_t serial, int16_t value) {
  // The class id goes low byte first: 0xFB + 0x02 * 256 = 763.
  b.insert(b.end(), {':', 0xFB, 0x02, '{'});  // class 763
  PutAttributePart(b, 0, serial, 1);
  Put32(b, 1);
  Put16(b, static_cast<uint16_t>(value));
  b.push_back('}');
}

// The fields of an association (tray, form, media type), serials from base up.
void PutAssociationFields(Bytes& b, int32_t serial, int16_t tray, int16_t form, int16_t mediaType) {
  // Uses four serials, from serial to serial + 3: one for the association and one for each value.
  // A caller that writes several associations must step by at least 4 to keep them distinct.
  PutAttributePart(b, 0, serial, 1);
  Put32(b, 1);
  // The stored order is form, tray, media type, while the parameters start with the tray. Swapping
  // the first two calls would give bytes of the same length with tray and form exchanged.
  PutValue(b, serial + 1, form);
  PutValue(b, serial + 2, tray);
  PutValue(b, serial + 3, mediaType);
}

TEST(FormToTrayDatabase, EmptyDatabaseRestrictsNothing) {
  GFormToTrayDatabase database(keys::settings::kFormToTrayDatabase);
  EXPECT_EQ(database.GetKey(), 510);
  EXPECT_EQ(database.GetForm(2), kNoForm);
  EXPECT_EQ(database.GetMediaType(2), kUnspecifiedMediaType);
  EXPECT_EQ(database.HasAssignments(), 0);
  EXPECT_EQ(database.HasTray(2), 0);
  // No assignment means no limit, so even forms the database has never been given pass the filter.
  for (int16_t form : {kLetter, kA4, int16_t(0x4001)}) EXPECT_EQ(database.IsFormAcceptable(form), 1) << form;
  for (RWClassID id : {1012, 753, 751}) EXPECT_TRUE(database.IsKindOf(id));
  EXPECT_TRUE(database.GetAssociations().IsKindOf(GAttributeCompositeId));
  EXPECT_EQ(database.SendToHandler(nullptr), kStatusNotHandled);
}

TEST(FormToTrayDatabase, AnAssignmentLimitsTheForms) {
  GFormToTrayDatabase database;
  // One assigned form is enough to close the filter to the others, even with the media type left
  // unspecified.
  database.SetAssignment(2, kA4, kUnspecifiedMediaType);
  EXPECT_EQ(database.HasAssignments(), 1);
  EXPECT_EQ(database.IsFormAssigned(kA4), 1);
  EXPECT_EQ(database.IsFormAssigned(kLetter), 0);
  EXPECT_EQ(database.IsFormAcceptable(kA4), 1);
  EXPECT_EQ(database.IsFormAcceptable(kLetter), 0);
  EXPECT_EQ(database.GetForm(2), kA4);
  EXPECT_EQ(database.GetForm(3), kNoForm);
}

TEST(FormToTrayDatabase, ReassigningMovesTheTrayToTheEnd) {
  GFormToTrayDatabase database;
  database.SetAssignment(2, kA4, kBond);
  database.SetAssignment(3, kLetter, kTransparency);
  // The old association of tray 2 is replaced, not joined by a second one: the order goes from 2,
  // 3 to 3, 2 and the count stays 2. A4 was held by that association alone, so it is no longer
  // assigned.
  database.SetAssignment(2, kLetter, kBond);
  EXPECT_EQ(traysOf(database), (std::vector<int16_t>{3, 2}));
  EXPECT_EQ(database.GetAssociations().GetCount(), 2u);
  EXPECT_EQ(database.GetForm(2), kLetter);
  EXPECT_EQ(database.IsFormAssigned(kA4), 0);
}

TEST(FormToTrayDatabase, LookupsAndFallBacks) {
  GFormToTrayDatabase database;
  database.SetAssignment(1, kNoForm, kBond);  // media type only
  database.SetAssignment(2, kA4, kUnspecifiedMediaType);
  database.SetAssignment(3, kA4, kTransparency);
  struct Case {
    const char* name;
    int16_t actual, expected;
  };
  // The look-ups run while this array is initialised, before the first expectation, so the
  // assignments must be complete by here.
  const Case cases[] = {
      {"media type of tray 1", database.GetMediaType(1), kBond},
      {"form of tray 1", database.GetForm(1), kNoForm},
      {"media type of a tray without association", database.GetMediaType(9), kUnspecifiedMediaType},
      {"media type for A4: the first A4 association's", database.GetMediaTypeForForm(kA4), kUnspecifiedMediaType},
      {"media type for Letter: the default", database.GetMediaTypeForForm(kLetter), kUnspecifiedMediaType},
      {"form for transparency", database.GetFormForMediaType(kTransparency), kA4},
      {"form for an unassigned media type", database.GetFormForMediaType(999), kNoForm},
      {"first assigned form skips tray 1", database.GetFirstAssignedForm(), kA4},
      {"first assigned media type", database.GetFirstAssignedMediaType(), kBond},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
  // Trays 2 and 3 both hold A4; the one assigned first wins.
  EXPECT_EQ(database.FindByForm(kA4)->GetTray(), 2);
  EXPECT_EQ(database.FindByMediaType(kTransparency)->GetTray(), 3);
  EXPECT_EQ(database.FindByTray(4), nullptr);
  EXPECT_EQ(database.IsMediaTypeAssigned(kBond), 1);
  EXPECT_EQ(database.IsMediaTypeAssigned(999), 0);
  // Form and media type must meet in one association. A4 with transparency is tray 3, but A4 and
  // bond are only found in different trays, so that pair gives 0.
  EXPECT_EQ(database.IsAssigned(kA4, kTransparency), 1);
  EXPECT_EQ(database.IsAssigned(kA4, kBond), 0);

  GFormToTrayDatabase unassigned;
  EXPECT_EQ(unassigned.GetFirstAssignedForm(), kNoForm);
  EXPECT_EQ(unassigned.GetFirstAssignedMediaType(), kUnspecifiedMediaType);
}

TEST(FormToTrayDatabase, ResetRemoveAndRemoveAll) {
  GFormToTrayDatabase database;
  database.SetAssignment(2, kA4, kBond);
  // A reset tray stays in the list, yet it does not count as an assignment because both its values
  // are the defaults. The form filter is therefore open again, and HasTray and HasAssignments give
  // different answers.
  database.ResetTray(2);
  EXPECT_EQ(database.HasTray(2), 1);  // an explicit association with the defaults
  EXPECT_EQ(database.GetForm(2), kNoForm);
  EXPECT_EQ(database.GetMediaType(2), kUnspecifiedMediaType);
  EXPECT_EQ(database.HasAssignments(), 0);
  EXPECT_EQ(database.IsFormAcceptable(kLetter), 1);

  database.SetAssignment(4, kLetter, kBond);
  database.RemoveTray(7);  // absent: nothing
  EXPECT_EQ(traysOf(database), (std::vector<int16_t>{2, 4}));
  database.RemoveTrayEntry(2);
  EXPECT_EQ(traysOf(database), (std::vector<int16_t>{4}));
  database.RemoveTray(4);
  EXPECT_EQ(database.GetAssociations().GetCount(), 0u);
  database.SetAssignment(5, kLetter, kBond);
  database.SetAssignment(6, kA4, kBond);
  database.RemoveAll();
  EXPECT_EQ(database.GetAssociations().GetCount(), 0u);
  EXPECT_EQ(database.HasAssignments(), 0);
}

TEST(FormToTrayDatabase, EqualityFollowsOrderAndCopiesShare) {
  GFormToTrayDatabase a;
  GFormToTrayDatabase b;
  a.SetAssignment(1, kLetter, kBond);
  a.SetAssignment(2, kA4, kBond);
  b.SetAssignment(2, kA4, kBond);
  b.SetAssignment(1, kLetter, kBond);
  // Both hold the same two associations, but a lists trays 1, 2 and b lists 2, 1.
  EXPECT_FALSE(a.IsEqualTo(&b));
  b.SetAssignment(2, kA4, kBond);  // now 1, 2 as in a
  EXPECT_TRUE(a.IsEqualTo(&b));
  GFormToTrayDatabase c(a);
  EXPECT_TRUE(c.IsEqualTo(&a));
  // The same pointer from both databases shows that copying shares the association objects, so a
  // change made to one of them through c would be seen in a.
  EXPECT_EQ(c.FindByTray(1), a.FindByTray(1));
  EXPECT_EQ(a.FindByTray(1)->GetReferenceCount(), 1);
  // Same associations in the same order as a; only the key differs, and that alone makes them
  // unequal.
  GFormToTrayDatabase otherKey(9);
  otherKey.SetAssignment(1, kLetter, kBond);
  otherKey.SetAssignment(2, kA4, kBond);
  EXPECT_FALSE(otherKey.IsEqualTo(&a));

  GFormToTrayAssociation x(1, kLetter, kBond);
  GFormToTrayAssociation y(x);
  EXPECT_TRUE(x.IsEqualTo(&y));
  // Each candidate differs from x in exactly one field, so a comparison that skipped a field would
  // fail here. The temporaries live until the loop ends, which keeps the address of other valid.
  for (const GFormToTrayAssociation& other :
       {GFormToTrayAssociation(2, kLetter, kBond), GFormToTrayAssociation(1, kA4, kBond),
        GFormToTrayAssociation(1, kLetter, kTransparency)}) {
    EXPECT_FALSE(x.IsEqualTo(&other));
  }
  GFormToTrayAssociation none;
  EXPECT_EQ(none.GetTray(), 0);
  EXPECT_EQ(none.GetForm(), 0);
  EXPECT_EQ(none.GetMediaType(), 0);
}

TEST(FormToTrayDatabase, StoredFormReadsAndWritesBack) {
  Bytes association;
  PutAssociationFields(association, 20, 2, kA4, kBond);
  GFormToTrayAssociation one;
  ASSERT_TRUE(ReadGutsInto(one, association));
  EXPECT_EQ(one.GetTray(), 2);
  EXPECT_EQ(one.GetForm(), kA4);
  EXPECT_EQ(one.GetMediaType(), kBond);
  // The bytes include serials 20 to 23, so reading has to keep them for this to match.
  EXPECT_EQ(GutsOf(one), association);

  Bytes database;
  PutAttributePart(database, 510, 30, 1);
  Put32(database, 1);
  PutAttributePart(database, 0, 31, 1);  // the association composite's own part, no marker
  Put32(database, 1);
  // The number of associations that follow; it must agree with the tray list of the loop below.
  Put32(database, 2);
  int32_t serial = 40;
  for (int16_t tray : {3, 1}) {
    // Low byte first again: 0xF5 + 0x03 * 256 = 1013.
    database.insert(database.end(), {':', 0xF5, 0x03, '{'});  // class 1013
    PutAssociationFields(database, serial, tray, kLetter, kUnspecifiedMediaType);
    database.push_back('}');
    // The associations use serials 40 to 43 and 50 to 53, clear of 30 and 31 above.
    serial += 10;
  }
  GFormToTrayDatabase back;
  ASSERT_TRUE(ReadGutsInto(back, database));
  EXPECT_EQ(traysOf(back), (std::vector<int16_t>{3, 1}));
  EXPECT_EQ(back.GetForm(1), kLetter);
  EXPECT_EQ(back.GetDefaultMediaType(), kUnspecifiedMediaType);
  EXPECT_EQ(back.GetDefaultForm(), kNoForm);
  // Key, serials and the unsorted tray order 3, 1 must all survive for the bytes to be equal.
  EXPECT_EQ(GutsOf(back), database);
}

TEST(FormToTrayDatabase, RoundTripAndOtherVersion) {
  GFormToTrayDatabase database(keys::settings::kFormToTrayDatabase);
  database.SetAssignment(2, kA4, kBond);
  database.SetAssignment(1, kLetter, kUnspecifiedMediaType);
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<GFormToTrayDatabase> back = RoundTrip<GFormToTrayDatabase>(database, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&database)) << FormName(form);
    EXPECT_EQ(back->GetMediaType(2), kBond);
  }
  Bytes v2;
  PutAttributePart(v2, 510, 0, 1);
  // A 2 stands where the stored form above has 1, and no associations follow. The read still
  // succeeds and leaves the existing trays 2 and 1 in place.
  Put32(v2, 2);
  EXPECT_TRUE(ReadGutsInto(database, v2));
  EXPECT_EQ(traysOf(database), (std::vector<int16_t>{2, 1}));
}

TEST(FormToTrayDatabase, ForeignChildrenAreIgnored) {
  GFormToTrayDatabase database;
  database.SetAssignment(2, kA4, kBond);
  // A plain value among the associations has no tray. Listing must skip it, and the look-up for
  // tray 3 must get past it, since that association is added behind it.
  database.GetAssociations().AddChild(new GValueAttribute(5, 0));
  database.SetAssignment(3, kLetter, kBond);
  EXPECT_EQ(traysOf(database), (std::vector<int16_t>{2, 3}));
  EXPECT_EQ(database.GetForm(3), kLetter);
  EXPECT_EQ(database.HasAssignments(), 1);
}

// The device translates a Windows form index into its own media id through the resource
// mappings; the paper code then goes through the form filter.
TEST(FormToTrayDatabase, WindowsFormIndexesMapToDriverMediaIds) {
  GResourceMappingList mappings(194);
  // The job's own forms: the n-th gets source 16690 + n and media id 50 + n.
  for (int16_t n = 0; n < 3; ++n) {
    // For n = 1 this maps source 16691 to media id 51; the look-ups below go through the pair in
    // both directions.
    EXPECT_EQ(
        mappings.AddMapping(new GResourceMapping(n, static_cast<int16_t>(16690 + n), static_cast<int16_t>(50 + n))), 1);
  }
  ASSERT_NE(mappings.FindBySourceId(16691), nullptr);
  EXPECT_EQ(mappings.FindBySourceId(16691)->GetTargetId(), 51);
  EXPECT_EQ(mappings.FindByTargetId(52)->GetSourceId(), 16692);
  // The last source is 16690 + 2 = 16692, so this is the first one past the end.
  EXPECT_EQ(mappings.FindBySourceId(16693), nullptr);
  GFormToTrayDatabase database;
  // 0x4000 + 2 = 16386 still fits a signed 16-bit form, so the cast loses nothing.
  database.SetAssignment(1, static_cast<int16_t>(0x4000 + 2), kUnspecifiedMediaType);
  EXPECT_EQ(database.IsFormAcceptable(static_cast<int16_t>(0x4000 + 2)), 1);
  EXPECT_EQ(database.IsFormAcceptable(kLetter), 0);
}

}  // namespace
