// The user's regional settings as the engine sees them, named after the keys of the "Intl"
// profile section; United States English until someone fills them in.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwcstring.h"

constexpr RWClassID GLocaleInfoId = 3;

class GLocaleInfo : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GLocaleInfo);
  explicit GLocaleInfo(int32_t key = 0) : MPersistentObject(key) {}
  GLocaleInfo(const GLocaleInfo& other) = default;
  GLocaleInfo& operator=(const GLocaleInfo& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // The string setters take a C string; null stands for the empty text.
  void SetCountryCode(int32_t v) { countryCode = v; }
  void SetCurrencyDigits(int32_t v) { currencyDigits = v; }
  void SetCurrencyFormat(int32_t v) { currencyFormat = v; }
  void SetDateOrder(int32_t v) { dateOrder = v; }
  void SetDecimalDigits(int32_t v) { decimalDigits = v; }
  void SetLeadingZero(int32_t v) { leadingZero = v; }
  void SetMeasure(int32_t v) { measure = v; }
  void SetNegativeCurrency(int32_t v) { negativeCurrency = v; }
  void SetTimeFormat(int32_t v) { timeFormat = v; }
  void SetTimeLeadingZero(int32_t v) { timeLeadingZero = v; }
  void SetLocale(int32_t v) { locale = v; }
  void SetAmDesignator(const char* s) { amDesignator = s; }
  void SetPmDesignator(const char* s) { pmDesignator = s; }
  void SetCountryName(const char* s) { countryName = s; }
  void SetCurrencySymbol(const char* s) { currencySymbol = s; }
  void SetDateSeparator(const char* s) { dateSeparator = s; }
  void SetDecimalSeparator(const char* s) { decimalSeparator = s; }
  void SetLanguage(const char* s) { language = s; }
  void SetListSeparator(const char* s) { listSeparator = s; }
  void SetLongDateFormat(const char* s) { longDateFormat = s; }
  void SetShortDateFormat(const char* s) { shortDateFormat = s; }
  void SetThousandSeparator(const char* s) { thousandSeparator = s; }
  void SetTimeSeparator(const char* s) { timeSeparator = s; }

  // The media class the device chooses for the country: 1 for country codes 0-2, 50-59 and
  // 500-599, 23 for every other code.
  int32_t MediaClass() const;

  // Readers use the fields directly.  Profile keys beside them.
  int32_t countryCode = 1;                           // "iCountry"
  int32_t currencyDigits = 2;                        // "iCurrDigits"
  int32_t currencyFormat = 0;                        // "iCurrency"
  int32_t dateOrder = 0;                             // "iDate"
  int32_t decimalDigits = 2;                         // "iDigits"
  int32_t leadingZero = 1;                           // "iLZero"
  int32_t measure = 1;                               // "iMeasure"
  int32_t negativeCurrency = 1;                      // "iNegCurr"
  int32_t timeFormat = 0;                            // "iTime"
  int32_t timeLeadingZero = 0;                       // "iTLZero"
  int32_t locale = 409;                              // "Locale"
  RWCString amDesignator = "AM";                     // "s1159"
  RWCString pmDesignator = "PM";                     // "s2359"
  RWCString countryName = "United States";           // "sCountry"
  RWCString currencySymbol = "$";                    // "sCurrency"
  RWCString dateSeparator = "/";                     // "sDate"
  RWCString decimalSeparator = ".";                  // "sDecimal"
  RWCString language = "ENU";                        // "sLanguage"
  RWCString listSeparator = ",";                     // "sList"
  RWCString longDateFormat = "dddd, MMMM dd, yyyy";  // "sLongDate"
  RWCString shortDateFormat = "M/d/yy";              // "sShortDate"
  RWCString thousandSeparator = ",";                 // "sThousand"
  RWCString timeSeparator = ":";                     // "sTime"

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
};
