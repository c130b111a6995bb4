// A private held job is held private in every language, whatever PIN its DEVMODE carries: the
// sheets and trvsettings take four digits, but a DEVMODE from another program or machine may
// hold any text there.  A PIN the job header can carry goes out as it stands, of any length; one
// it cannot (a quote, a control or C1 byte) goes out empty, and the job stays private.
#include "tests/host/chosen_job.h"
#include "tests/host/job_languages.h"
#include "tests/host/settings_blob.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using joblanguages::kLanguages;
using joblanguages::Language;

const char* const kPinWarning = "trvhost: driver: warning 623 (pjl): ";

std::string Set(const std::string& line) { return "@PJL SET " + line + "\r\n"; }

class PrivateHoldTest : public ChosenJobTest {};

TEST_F(PrivateHoldTest, APrivateJobIsHeldPrivateWithItsPinInEveryLanguage) {
  const struct {
    const char* what;
    std::string pin;  // in the DEVMODE
    std::string key;  // HOLDKEY's value
  } cases[] = {
      {"four digits", "0427", "0427"},
      {"five digits", "12345", "12345"},
      {"three digits", "123", "123"},
      {"letters and digits", "AB12", "AB12"},
      {"a long PIN", "123456789012345678", "123456789012345678"},
      {"led by a blank", " 123", " 123"},
      {"empty", "", ""},
      {"a double quote", "12\"3", ""},
      {"a line end", "12\r\n", ""},
      {"a C1 byte of code page 1252 (an en dash)", "12\x96", ""},
  };
  const std::string script = "start-doc name=Plans\nstart-page\nsend-page\nend-doc\n";
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    settingsData_ = language.data;
    const std::string devmode = ChosenDevMode({"job-retention=private", "job-pin=0427"});
    const std::string chosen = FileBytes(devmode);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      { std::ofstream(devmode, std::ios::binary) << chosen; }
      if (c.pin != "0427") EditBlob(devmode, {{"0427", c.pin}});
      const ProgramRun run = Print(devmode, script, language.data);
      ASSERT_EQ(run.status, 0) << run.stderrText;
      const std::string held = Set("HOLD=ON") + Set("HOLDTYPE=PRIVATE") + Set("HOLDKEY=\"" + c.key + "\"") +
                               Set("USERNAME=\"?\"") + Set("JOBNAME=\"Plans\"");
      EXPECT_NE(run.output.find(held), std::string::npos) << run.output.substr(0, 800);
      EXPECT_EQ(run.output.find("HOLDTYPE=PUBLIC"), std::string::npos);
      // Only a PIN the header could not carry is worth a word: the job is released with none.
      EXPECT_EQ(run.stderrText.find(kPinWarning) != std::string::npos, c.key.empty()) << run.stderrText;
    }
  }
}

// What a user types is still kept to the printer's keypad: four digits.
TEST_F(PrivateHoldTest, TrvsettingsStillTakesFourDigitsOnly) {
  ExpectRefused({{"job-pin=12345", "job-pin takes 4 digits"},
                 {"job-pin=123", "job-pin takes 4 digits"},
                 {"job-pin=AB12", "job-pin takes 4 digits"}});
}

}  // namespace
