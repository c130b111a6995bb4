// The raw job strings of setting 986 in all three page-description languages: an extension's
// strings (an attribute composite) go out unchanged, in order, once inside the job's start and
// once before its end.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/string_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pclxl/tamsel.h"
#include "engine/postscript/postscript.h"
#include "engine/services/memory_channel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The matrix below is made 2 by 2 from these four values, and no array length is passed with them,
// so a change of size must be made in both places.
const uint8_t kThresholds[4] = {10, 20, 30, 40};

// Builds a new tree on each call, so no two generators are given the same configuration.
GConfiguration* MakeConfiguration() {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  matrices->AddChild(new GDitherMatrix(2, 2, kThresholds, 600, 600, 1, 0, 0));
  configuration->AddChild(matrices);
  return configuration;
}

struct Language {
  const char* name;
  // A factory, so the generator and its configuration are built when a job runs and not while the
  // static table is initialised.
  std::function<GPdlGenerator*()> make;
  // Bytes the start strings follow and the end strings come before (none: they end the job).
  std::string opening;
  std::string closing;
};

// "E" is a literal of its own because it is a hexadecimal digit and would otherwise be read into
// the \x1b escape. The PCL XL opening gives its length, 9, because its second byte is zero and
// would end a plain C string.
const Language kLanguages[] = {
    {"PCL 5e", [] { return new GPcl5e(RWCString("PCL"), nullptr, MakeConfiguration(), keys::peripherals::kGenerator); },
     "\x1b"
     "E",
     ""},
    {"PCL XL",
     [] { return new GTamsel(RWCString("PCLXL"), nullptr, MakeConfiguration(), keys::peripherals::kGenerator); },
     // OpenDataSource; CloseDataSource and EndSession.
     std::string("\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48", 9), "\x49\x42"},
    {"PostScript",
     [] {
       return new GPostScript(RWCString("POSTSCRIPT"), nullptr, MakeConfiguration(), keys::peripherals::kGenerator);
     },
     "%%EndSetup", "%%Trailer"},
};

// Only an error command in the answer counts as a failure; any other answer gives kStatusOk. The
// handle holds the answer until its code has been read.
GStatus StatusOf(GPdlGenerator* generator, GCommand* command) {
  GCountedHandle answer(generator->ProcessCommand(command));
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  return error ? error->GetCode() : kStatusOk;
}

// One page job whose document settings hold the two strings in the given kind of composite.
std::string Job(const Language& language, GAttributeComposite* strings) {
  // Declared before the generator's handle, so it is destroyed after it: the start command gives
  // the generator's job a pointer to this local.
  GMemoryChannel channel;
  EXPECT_EQ(channel.Open(RWWString(u"Doc")), kStatusOk);
  GPdlGenerator* generator = language.make();
  GCountedHandle holder(generator);
  GState* document = new GState(keys::peripheral::kDocumentState);
  strings->AddChild(new GStringAttribute("<start-1>", 0));
  // The explicit length keeps all six bytes; without it the text would stop at the zero after "<".
  strings->AddChild(new GStringAttribute(RWCString("<\x00\x1b-2>", 6), 0));
  document->AddChild(strings);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
  start->SetChannel(&channel);
  EXPECT_EQ(StatusOf(generator, start), kStatusOk);
  EXPECT_EQ(StatusOf(generator, new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  EXPECT_EQ(StatusOf(generator, new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  EXPECT_EQ(StatusOf(generator, new GDocumentEnd), kStatusOk);
  return channel.Bytes();
}

TEST(RawJobStrings, AnExtensionsStringsGoOutInEveryLanguage) {
  // Both strings joined, 9 + 6 = 15 bytes, so a match also proves their order and that nothing
  // stands between them.
  const std::string strings = "<start-1>" + std::string("<\x00\x1b-2>", 6);
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    // Each language needs a new composite, as Job adds the two strings to the one it is given.
    const std::string bytes = Job(language, new GAttributeComposite(keys::document::kRawJobStrings));
    const size_t first = bytes.find(strings);
    ASSERT_NE(first, std::string::npos);
    const size_t second = bytes.find(strings, first + strings.size());
    ASSERT_NE(second, std::string::npos);
    // Each search starts past the match before it, so finding no third one proves exactly two
    // copies.
    EXPECT_EQ(bytes.find(strings, second + strings.size()), std::string::npos);
    const size_t opening = bytes.find(language.opening);
    ASSERT_NE(opening, std::string::npos);
    EXPECT_LT(opening, first);
    // An empty closing needs its own check, as rfind would find it at the end of any output.
    if (language.closing.empty()) {
      EXPECT_EQ(bytes.size(), second + strings.size());
    } else {
      // The last occurrence is taken, as bytes as short as 0x49 0x42 could also turn up earlier in
      // the job.
      const size_t closing = bytes.rfind(language.closing);
      ASSERT_NE(closing, std::string::npos);
      EXPECT_GT(closing, second);
    }
    // The page lies between the two.
    EXPECT_GT(second - first, strings.size());
  }
}

}  // namespace
