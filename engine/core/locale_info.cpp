// Regional settings.
#include "engine/core/locale_info.h"

TRV_DEFINE_CLASS(GLocaleInfo, MPersistentObject);

namespace {

// The number of integer fields that SaveFields writes after the version. A new integer field must
// be counted here and added to SaveFields, RestoreFields and IsEqualTo alike.
constexpr int kIntegerCount = 11;

}  // namespace

// Must match what saveGuts writes: the base part, 4 bytes of version, 11 integers of 4 bytes (48
// bytes with the version) and then the strings, whose sizes vary with their text.
RWspace GLocaleInfo::binaryStoreSize() const {
  RWspace size = MPersistentObject::binaryStoreSize() + 4 + 4 * kIntegerCount;
  for (const RWCString* s :
       {&amDesignator, &pmDesignator, &countryName, &currencySymbol, &dateSeparator, &decimalSeparator, &language,
        &listSeparator, &longDateFormat, &shortDateFormat, &thousandSeparator, &timeSeparator}) {
    size += s->binaryStoreSize();
  }
  return size;
}

// One template serves both the stream and the file, which keeps the two formats in step. The order
// of the fields is the format: RestoreFields reads them back by position.
template <class Stream>
void GLocaleInfo::SaveFields(Stream& stream) const {
  // The version goes first, so that RestoreFields can check it before it reads any field.
  stream << int32_t(1);
  stream << countryCode << currencyDigits << currencyFormat << dateOrder << decimalDigits << leadingZero << measure
         << negativeCurrency << timeFormat << timeLeadingZero << locale;
  stream << amDesignator << pmDesignator << countryName << currencySymbol << dateSeparator << decimalSeparator
         << language << listSeparator << longDateFormat << shortDateFormat << thousandSeparator << timeSeparator;
}

template <class Stream>
void GLocaleInfo::RestoreFields(Stream& stream) {
  // When the version is not accepted, the fields keep their present values.
  if (!ReadVersion(stream, 1)) return;
  // Read into a scratch object so that a short stream leaves the settings as they were.
  GLocaleInfo read(*this);
  stream >> read.countryCode >> read.currencyDigits >> read.currencyFormat >> read.dateOrder >> read.decimalDigits >>
      read.leadingZero >> read.measure >> read.negativeCurrency >> read.timeFormat >> read.timeLeadingZero >>
      read.locale;
  stream >> read.amDesignator >> read.pmDesignator >> read.countryName >> read.currencySymbol >> read.dateSeparator >>
      read.decimalSeparator >> read.language >> read.listSeparator >> read.longDateFormat >> read.shortDateFormat >>
      read.thousandSeparator >> read.timeSeparator;
  // The check comes after the last read, so a failure at any field discards the whole set and no
  // mix of old and new settings results.
  if (rwFailed(stream)) return;
  *this = read;
}

// The base part comes before the fields here and in the file overload; both restoreGuts read in
// that same order.
void GLocaleInfo::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GLocaleInfo::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GLocaleInfo::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GLocaleInfo::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GLocaleInfo::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class ids are compared before the cast below, which is valid only for an object of this
  // class.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GLocaleInfo& o = *static_cast<const GLocaleInfo*>(other);
  return countryCode == o.countryCode && currencyDigits == o.currencyDigits && currencyFormat == o.currencyFormat &&
         dateOrder == o.dateOrder && decimalDigits == o.decimalDigits && leadingZero == o.leadingZero &&
         measure == o.measure && negativeCurrency == o.negativeCurrency && timeFormat == o.timeFormat &&
         timeLeadingZero == o.timeLeadingZero && locale == o.locale && amDesignator == o.amDesignator &&
         pmDesignator == o.pmDesignator && countryName == o.countryName && currencySymbol == o.currencySymbol &&
         dateSeparator == o.dateSeparator && decimalSeparator == o.decimalSeparator && language == o.language &&
         listSeparator == o.listSeparator && longDateFormat == o.longDateFormat &&
         shortDateFormat == o.shortDateFormat && thousandSeparator == o.thousandSeparator &&
         timeSeparator == o.timeSeparator;
}

// Sorts the country code into two classes. The ranges include both ends: 2, 50 and 599 give 1,
// while 3, 49, 600 and any negative code give 23.
int32_t GLocaleInfo::MediaClass() const {
  bool letterCountry = (countryCode >= 0 && countryCode <= 2) || (countryCode >= 50 && countryCode <= 59) ||
                       (countryCode >= 500 && countryCode <= 599);
  return letterCountry ? 1 : 23;
}
