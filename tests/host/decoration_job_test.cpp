// The watermark and colour-attributes filters with the shipped model: a job prints byte for
// byte as through a model without them.  The NT device never asks the watermark filter for a
// watermark (its document start says none is chosen), and the PCL 5e generator writes nothing
// for the halftone and colour map the colour-attributes filter attaches.
#include "engine/core/command.h"
#include "engine/core/peripheral_composite.h"
#include "engine/filters/tintwise_filter.h"
#include "engine/filters/watermark_filter.h"
#include "tests/host/chosen_job.h"
#include "tools/lib/corvane9100.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class DecorJobTest : public ChosenJobTest {
 protected:
  // The shipped model less its watermark and colour-attributes filters.
  std::string ModelWithoutDecor() {
    std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
    MPersistentObject* tree = model->FindByKey(keys::datafile::kPeripheralTree);
    EXPECT_NE(tree, nullptr);
    for (int32_t key : {GWatermarkFilterId, GTintwiseFilterId}) {
      MPersistentObject* filter = tree ? tree->RemoveDescendantByKey(key) : nullptr;
      EXPECT_NE(filter, nullptr) << key;
      DestroyIfUnreferenced(filter);
    }
    const std::vector<unsigned char> bytes = SaveDriverData(*model);
    const std::string bare = dir_.File("bare.ddf");
    std::ofstream(bare, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bare;
  }
};

// Three pages of markers; the first also has a grey fill, a hatch, a bitmap and a fill drawn
// in the NT device's watermark mode (escape 0x303EB8ED on, in light grey, then off).
std::string DecoratedScript() {
  const std::string bitmap = std::string(TRV_FIXTURES) + "/../../tools/trvhost/sample.png";
  const std::string first =
      "path points=\"300,1200 1500,1200 1500,2000\" close fill=0x808080 pen=0 width=6\n"
      "path points=\"2000,1200 2600,1200 2600,2000 2000,2000\" close fill=0 hatch=4\n"
      "bitmap file=\"" +
      bitmap +
      "\" x=2800 y=1200\n"
      "escape code=0x303EB8ED data=\"WTMK\\x01\\0\\0\\0\\xC0\\xC0\\xC0\\0\"\n"
      "path points=\"300,2400 4000,2400 4000,4000 300,4000\" close fill=0\n"
      "escape code=0x303EB8ED data=\"WTMK\\0\\0\\0\\0\\0\\0\\0\\0\"\n";
  return sheets::MarkerScript(3, first);
}

TEST_F(DecorJobTest, PrintsAsAModelWithoutTheFilters) {
  const std::string bare = ModelWithoutDecor();
  const std::string script = DecoratedScript();
  // A watermark chosen for the first page (381 = 0, 382 = 1) in the DEVMODE's job attributes.
  const std::string watermarked = ChosenDevMode({"364/379/381=0", "364/379/382=1"}, "watermark.dm");
  ProgramRun shown = Show(watermarked);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  const size_t choice = shown.stdoutText.find("key 379");
  ASSERT_NE(choice, std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 381: = 0", choice), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 382: = 1", choice), std::string::npos) << shown.stdoutText;

  for (const std::string& devmode : {std::string(), watermarked}) {
    SCOPED_TRACE(devmode.empty() ? "no DEVMODE" : devmode);
    ProgramRun filtered = Print(devmode, script);
    ASSERT_EQ(filtered.status, 0) << filtered.stderrText;
    ProgramRun unfiltered = Print(devmode, script, bare);
    ASSERT_EQ(unfiltered.status, 0) << unfiltered.stderrText;
    EXPECT_EQ(filtered.output, unfiltered.output);
    EXPECT_EQ(sheets::ReadSheets(filtered.output).size(), 3u);
  }
}

}  // namespace
