// A DEVMODE in words: the public fields, the private header and the settings tree of the blob,
// and DEVMODEs that are cut or damaged.
#include "tools/lib/devmode_show.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/services/zlib_codec.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace devmode;

// A DEVMODE of this driver whose blob holds a settings composite 360 with copies 3 in 364 (and
// the text `extra` in key 900 when one is given), compressed as the driver stores it.
std::vector<uint8_t> SampleDevMode(const char* extra = nullptr) {
  std::vector<uint8_t> b(kTotalSize, 0);
  const char16_t name[] = u"Office";
  for (size_t i = 0; name[i]; ++i) PutLittle16(b.data(), 2 * i, name[i]);
  PutLittle16(b.data(), kSpecVersion, 0x401);
  PutLittle16(b.data(), kDriverVersionAt, kDriverVersion);
  PutLittle16(b.data(), kSize, kPublicSize);
  PutLittle16(b.data(), kDriverExtraAt, kDriverExtra);
  PutLittle32(b.data(), kFields, kOrientationBit | kCopiesBit);
  PutLittle16(b.data(), kOrientation, 2);
  PutLittle16(b.data(), kCopies, 3);
  PutLittle16(b.data(), kPrivateTotal, kTotalSize);
  PutLittle16(b.data(), kPrivateHeader, kPrivateHeaderSize);
  const char driver[] = "Corvane";
  for (size_t i = 0; driver[i]; ++i) b[kNarrowName + i] = uint8_t(driver[i]);
  PutLittle16(b.data(), kPrivateVersionAt, kPrivateVersion);
  PutLittle16(b.data(), kPrivateConstantAt, kPrivateConstant);
  PutLittle16(b.data(), kBlobCapacityAt, kBlobCapacity);

  GAttributeComposite settings(360);
  GAttributeComposite* job = new GAttributeComposite(keys::settings::kJobAttributes);
  job->AddChild(new GValueAttribute(3, keys::job::kCopies));
  if (extra) job->AddChild(new GStringAttribute(extra, 900));
  settings.AddChild(job);
  RWGrowOutBuf buffer;
  RWpostream stream(&buffer);
  rwSaveObject(stream, &settings);
  std::vector<unsigned char> saved = buffer.bytes();
  size_t written = 0;
  GZlibCodec codec;
  EXPECT_EQ(codec.Compress(saved.data(), saved.size(), b.data() + kBlob, kBlobCapacity, written), 1);
  PutLittle16(b.data(), kBlobLength, uint32_t(written));
  return b;
}

std::string Describe(const std::vector<uint8_t>& bytes, bool expected) {
  std::ostringstream out;
  std::string error;
  EXPECT_EQ(DescribeDevMode(bytes, out, error), expected) << error;
  return expected ? out.str() : error;
}

TEST(DevModeShow, PrintsTheFieldsTheHeaderAndTheSettingsTree) {
  const std::string text = Describe(SampleDevMode(), true);
  for (const char* line :
       {"dmDeviceName \"Office\"\n", "dmSpecVersion 0x401  dmDriverVersion 24  dmSize 220  dmDriverExtra 952\n",
        "dmFields 0x00000101\n", "dmOrientation 2\n", "dmPaperSize 0 (not set)\n", "dmCopies 3\n",
        "dmFormName \"\" (not set)\n", "driver \"Corvane\"  private version 4",
        "GAttributeComposite (757) key 360 [1]\n", "    GValueAttribute (763) key 291: = 3\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST(DevModeShow, AnApplicationsPublicPartAloneIsShownWithoutAPrivatePart) {
  std::vector<uint8_t> b = SampleDevMode();
  b.resize(kPublicSize);
  PutLittle16(b.data(), kDriverExtraAt, 0);
  const std::string text = Describe(b, true);
  EXPECT_NE(text.find("dmCopies 3\n"), std::string::npos);
  EXPECT_NE(text.find("no private part\n"), std::string::npos);
  // A DEVMODE without a blob shows its header and nothing more.
  b = SampleDevMode();
  PutLittle16(b.data(), kBlobLength, 0);
  EXPECT_NE(Describe(b, true).find("settings blob 0 of 902 bytes\n"), std::string::npos);
}

// An older DEVMODE of 156 bytes (a public part that ends in dmFormName's room, no private part)
// is what an older application passes, and the renderer prints with it: its fields are shown,
// those past its end named as missing, never read from beyond the file.
TEST(DevModeShow, AnOlderShorterDevModeIsShownWithTheFieldsItHas) {
  std::vector<uint8_t> b = SampleDevMode();
  b.resize(156);
  PutLittle16(b.data(), kSpecVersion, 0x400);
  PutLittle16(b.data(), kSize, 156);
  PutLittle16(b.data(), kDriverExtraAt, 0);
  PutLittle32(b.data(), kFields, kOrientationBit | kCopiesBit | kCollateBit | kFormNameBit);
  PutLittle16(b.data(), kCollate, 1);
  const std::string text = Describe(b, true);
  for (const char* line :
       {"dmSpecVersion 0x400  dmDriverVersion 24  dmSize 156  dmDriverExtra 0\n", "dmOrientation 2\n", "dmCopies 3\n",
        "dmCollate 1\n", "dmFormName (not in this DEVMODE)\n", "no private part\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // Cut inside its own public part it is refused.
  b.resize(120);
  EXPECT_NE(Describe(b, false).find("the public part is cut: the DEVMODE declares 156 bytes, the file has 120"),
            std::string::npos);
}

TEST(DevModeShow, CutOrDamagedDevModesAreRefusedWithTheReason) {
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    const char* reason;
  } cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "too short for a DEVMODE: 0 bytes"},
      {"header cut", [](std::vector<uint8_t>& b) { b.resize(75); }, "too short for a DEVMODE: 75 bytes"},
      {"public part cut", [](std::vector<uint8_t>& b) { b.resize(219); },
       "the public part is cut: the DEVMODE declares 220 bytes, the file has 219"},
      {"a text file", [](std::vector<uint8_t>& b) { b.assign(1172, 'n'); },
       "not a DEVMODE: its specification version 0x6e6e is none of 0x30a to 0x401"},
      {"public part of no DEVMODE's size", [](std::vector<uint8_t>& b) { PutLittle16(b.data(), kSize, 400); },
       "not a DEVMODE: its header declares a public part of 400 bytes"},
      {"private part cut", [](std::vector<uint8_t>& b) { b.resize(600); }, "the private part is cut"},
      {"private part declared short",
       [](std::vector<uint8_t>& b) { PutLittle16(b.data(), kDriverExtraAt, kPrivateHeaderSize); },
       "the private part is cut"},
      {"blob longer than its room", [](std::vector<uint8_t>& b) { PutLittle16(b.data(), kBlobLength, 903); },
       "the settings blob claims 903 bytes"},
      {"capacity beyond the DEVMODE", [](std::vector<uint8_t>& b) { PutLittle16(b.data(), kBlobCapacityAt, 0xFFFF); },
       "the settings blob claims"},
      {"blob not zlib", [](std::vector<uint8_t>& b) { b[kBlob] = 0x55; }, "not a complete zlib stream"},
      {"blob cut",
       [](std::vector<uint8_t>& b) { PutLittle16(b.data(), kBlobLength, GetLittle16(b.data(), kBlobLength) - 4); },
       "not a complete zlib stream"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = SampleDevMode();
    c.damage(b);
    EXPECT_NE(Describe(b, false).find(c.reason), std::string::npos) << c.what;
  }
}

TEST(DevModeShow, ABlobOfOtherBytesNamesWhereItsSettingsStop) {
  std::vector<uint8_t> b = SampleDevMode();
  const char junk[] = "not an object stream";
  size_t written = 0;
  GZlibCodec codec;
  ASSERT_EQ(codec.Compress(junk, sizeof junk, b.data() + kBlob, kBlobCapacity, written), 1);
  PutLittle16(b.data(), kBlobLength, uint32_t(written));
  EXPECT_NE(Describe(b, false).find("the settings in the blob: "), std::string::npos);
}

// A DEVMODE comes from anywhere: its texts reach the terminal escaped, so that ESC, BEL, CR and
// LF can neither drive the terminal (clear it, set its title) nor forge a line of the listing.
TEST(DevModeShow, ControlCharactersInItsTextsArePrintedEscaped) {
  std::vector<uint8_t> b = SampleDevMode("\x1b]0;owned\x07\r\n    GValueAttribute (763) key 291: = 9 \"\\\x7f");
  PutLittle16(b.data(), 0, 0x1b);
  PutLittle16(b.data(), 2, 0x9b);
  const std::string text = Describe(b, true);
  for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_EQ(text.find('\x7f'), std::string::npos);
  EXPECT_NE(text.find("dmDeviceName \"\\u001b\\u009bfice\"\n"), std::string::npos) << text;
  EXPECT_NE(
      text.find("key 900: = \"\\x1b]0;owned\\x07\\x0d\\x0a    GValueAttribute (763) key 291: = 9 \\\"\\\\\\x7f\"\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(text.find("key 291: = 9\n"), std::string::npos) << text;
}

}  // namespace
