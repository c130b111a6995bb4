// Regional settings: United States defaults, equality, persistence, the locale's media class.
#include "engine/core/locale_info.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using roundtrip::Bytes;

// Builds the stored form of one string: its length as a 32-bit number, the same length once more,
// then the characters with no terminator. "AM" gives 2, 2, 'A', 'M', and an empty string gives two
// zeros and nothing after them.
void putString(Bytes& b, const char* s) {
  roundtrip::Put32(b, static_cast<uint32_t>(std::strlen(s)));
  roundtrip::Put32(b, static_cast<uint32_t>(std::strlen(s)));
  b.insert(b.end(), s, s + std::strlen(s));
}

TEST(LocaleInfo, HoldsTheUnitedStatesDefaults) {
  GLocaleInfo info;
  EXPECT_EQ(info.countryCode, 1);
  EXPECT_EQ(info.currencyDigits, 2);
  EXPECT_EQ(info.currencyFormat, 0);
  EXPECT_EQ(info.dateOrder, 0);
  EXPECT_EQ(info.decimalDigits, 2);
  EXPECT_EQ(info.leadingZero, 1);
  EXPECT_EQ(info.measure, 1);
  EXPECT_EQ(info.negativeCurrency, 1);
  EXPECT_EQ(info.timeFormat, 0);
  EXPECT_EQ(info.timeLeadingZero, 0);
  // This is decimal 409, not 0x409; the stored form below carries the same decimal value.
  EXPECT_EQ(info.locale, 409);
  EXPECT_EQ(info.amDesignator, "AM");
  EXPECT_EQ(info.pmDesignator, "PM");
  EXPECT_EQ(info.countryName, "United States");
  EXPECT_EQ(info.currencySymbol, "$");
  EXPECT_EQ(info.dateSeparator, "/");
  EXPECT_EQ(info.decimalSeparator, ".");
  EXPECT_EQ(info.language, "ENU");
  EXPECT_EQ(info.listSeparator, ",");
  EXPECT_EQ(info.longDateFormat, "dddd, MMMM dd, yyyy");
  EXPECT_EQ(info.shortDateFormat, "M/d/yy");
  EXPECT_EQ(info.thousandSeparator, ",");
  EXPECT_EQ(info.timeSeparator, ":");
  // The default constructor and an explicit key of 0 must agree, since the key takes part in
  // equality, as key 5 shows further down.
  GLocaleInfo other(0);
  EXPECT_TRUE(info.IsEqualTo(&other));
}

TEST(LocaleInfo, StoredFormFollowsTheFieldOrder) {
  GLocaleInfo info;
  // The serial is pinned so that the expected bytes do not depend on what the constructor assigns.
  info.SetSerial(1);
  Bytes expected = roundtrip::ObjectStart(GLocaleInfoId, 0, 1);
  // The version number stands before the fields. A stream with 2 in this place is restored without
  // reading any fields.
  roundtrip::Put32(expected, 1);
  // The eleven numbers come first, in the order in which the defaults are checked above: country
  // code 1, currency digits 2, and so on down to locale 409.
  for (uint32_t v : {1u, 2u, 0u, 0u, 2u, 1u, 1u, 1u, 0u, 0u, 409u}) roundtrip::Put32(expected, v);
  // The twelve strings follow the numbers. The eighth and the eleventh are both commas: the first
  // is the list separator, the second the thousands separator.
  for (const char* s :
       {"AM", "PM", "United States", "$", "/", ".", "ENU", ",", "dddd, MMMM dd, yyyy", "M/d/yy", ",", ":"}) {
    putString(expected, s);
  }
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&info), expected);
}

// Changes one field per case, to a value that differs from its default, so a field forgotten by
// the comparison or by a stored form fails under its own name. A new field needs a line here.
TEST(LocaleInfo, EverySetterMakesTheObjectUnequalToTheDefault) {
  typedef std::function<void(GLocaleInfo&)> Change;
  const GLocaleInfo defaults;
  std::vector<std::pair<const char*, Change>> changes = {
      {"iCountry", [](GLocaleInfo& i) { i.SetCountryCode(49); }},
      {"iCurrDigits", [](GLocaleInfo& i) { i.SetCurrencyDigits(0); }},
      {"iCurrency", [](GLocaleInfo& i) { i.SetCurrencyFormat(3); }},
      {"iDate", [](GLocaleInfo& i) { i.SetDateOrder(1); }},
      {"iDigits", [](GLocaleInfo& i) { i.SetDecimalDigits(3); }},
      {"iLZero", [](GLocaleInfo& i) { i.SetLeadingZero(0); }},
      {"iMeasure", [](GLocaleInfo& i) { i.SetMeasure(0); }},
      {"iNegCurr", [](GLocaleInfo& i) { i.SetNegativeCurrency(8); }},
      {"iTime", [](GLocaleInfo& i) { i.SetTimeFormat(1); }},
      {"iTLZero", [](GLocaleInfo& i) { i.SetTimeLeadingZero(1); }},
      {"Locale", [](GLocaleInfo& i) { i.SetLocale(407); }},
      {"s1159", [](GLocaleInfo& i) { i.SetAmDesignator(""); }},
      {"s2359", [](GLocaleInfo& i) { i.SetPmDesignator(nullptr); }},
      {"sCountry", [](GLocaleInfo& i) { i.SetCountryName("Germany"); }},
      {"sCurrency", [](GLocaleInfo& i) { i.SetCurrencySymbol("DM"); }},
      {"sDate", [](GLocaleInfo& i) { i.SetDateSeparator("."); }},
      {"sDecimal", [](GLocaleInfo& i) { i.SetDecimalSeparator(","); }},
      {"sLanguage", [](GLocaleInfo& i) { i.SetLanguage("DEU"); }},
      {"sList", [](GLocaleInfo& i) { i.SetListSeparator(";"); }},
      {"sLongDate", [](GLocaleInfo& i) { i.SetLongDateFormat("dddd, d. MMMM yyyy"); }},
      {"sShortDate", [](GLocaleInfo& i) { i.SetShortDateFormat("dd.MM.yy"); }},
      {"sThousand", [](GLocaleInfo& i) { i.SetThousandSeparator("."); }},
      {"sTime", [](GLocaleInfo& i) { i.SetTimeSeparator("."); }},
  };
  for (const auto& change : changes) {
    // A fresh object for each case keeps an earlier change from hiding a field that is not
    // compared.
    GLocaleInfo info;
    change.second(info);
    EXPECT_FALSE(info.IsEqualTo(&defaults)) << change.first;
    // The restored object is compared with the changed one. A field that was not saved would come
    // back as its default, for example country code 1 instead of 49, and differ.
    for (const auto& back : roundtrip::ThroughEveryForm(info)) {
      ASSERT_TRUE(back) << change.first;
      EXPECT_TRUE(back->IsEqualTo(&info)) << change.first;
    }
  }
  GLocaleInfo otherKey(5);
  EXPECT_FALSE(otherKey.IsEqualTo(&defaults));
}

TEST(LocaleInfo, CopyAndAssignmentCarryKeySerialAndFields) {
  GLocaleInfo info(3);
  info.SetCountryName("Canada");
  GLocaleInfo copy(info);
  EXPECT_TRUE(copy.IsEqualTo(&info));
  EXPECT_EQ(copy.GetSerial(), info.GetSerial());
  GLocaleInfo assigned;
  // The target starts with key 0, so the 3 checked below can only have come from the assignment.
  assigned = info;
  EXPECT_TRUE(assigned.IsEqualTo(&info));
  EXPECT_EQ(assigned.GetKey(), 3);
}

// An unknown version is no failure: the object comes back with its defaults. A stream of version 1
// that ends after the first of its eleven numbers is one: nothing comes back and the failure flag
// is set.
TEST(LocaleInfo, AnotherVersionOrAShortStreamLeavesTheFields) {
  Bytes version2 = roundtrip::ObjectStart(GLocaleInfoId, 0, 1);
  roundtrip::Put32(version2, 2);
  version2.push_back('}');
  auto info = roundtrip::RestoreBinary<GLocaleInfo>(version2);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->IsEqualTo(std::make_unique<GLocaleInfo>().get()));

  Bytes shortStream = roundtrip::ObjectStart(GLocaleInfoId, 0, 1);
  roundtrip::Put32(shortStream, 1);
  roundtrip::Put32(shortStream, 49);
  bool failed = false;
  EXPECT_FALSE(roundtrip::RestoreBinary<GLocaleInfo>(shortStream, &failed));
  EXPECT_TRUE(failed);
}

TEST(LocaleInfo, MediaClassOfTheCountry) {
  struct Case {
    int32_t country;
    int32_t mediaClass;
  };
  // The values sit on both sides of each change of class: 1 for 0 to 2, 50 to 59 and 500 to 599,
  // and 23 for the others tried, including the negative one.
  for (Case c : std::vector<Case>{{0, 1},
                                  {1, 1},
                                  {2, 1},
                                  {3, 23},
                                  {49, 23},
                                  {50, 1},
                                  {59, 1},
                                  {60, 23},
                                  {499, 23},
                                  {500, 1},
                                  {599, 1},
                                  {600, 23},
                                  {-1, 23}}) {
    GLocaleInfo info;
    info.SetCountryCode(c.country);
    EXPECT_EQ(info.MediaClass(), c.mediaClass) << "country " << c.country;
  }
}

}  // namespace
