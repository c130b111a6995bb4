// A PostScript generator with a started job and page, for the tests that drive its drawing
// operations: a 2-inch square sheet printable from its corner (driver space is device space),
// one 2 x 2 dither matrix at the job's resolution, and the job values a test chooses.  The
// channel's writes fail when asked.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/transform.h"
#include "engine/postscript/postscript.h"
#include "engine/services/memory_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pspage {

// A channel whose writes fail when asked.
class FailingChannel : public GMemoryChannel {
 public:
  GStatus WriteRaw(const void* bytes, uint32_t count, uint32_t* written) override {
    if (!fail) return GMemoryChannel::WriteRaw(bytes, count, written);
    *written = 0;
    return 1234;
  }
  bool fail = false;
};

struct JobValues {
  bool colour = false;
  int16_t resolution = 600;
  // Further document values as (key, value): 325 = 2 pre-rendering enhance, 574 = 0 8-bit
  // data, 580 ASCII85 (1) and run-length images (non-zero), 277 = 0 patterns kept unscaled.
  std::vector<std::pair<int32_t, int16_t>> values;
};

class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk); }

  GStatus StatusOf(GCommand* command) {
    GCountedHandle answer(generator_->ProcessCommand(command));
    GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  }
  void StartPage(bool colour = false, int16_t resolution = 600) {
    JobValues job;
    job.colour = colour;
    job.resolution = resolution;
    StartPage(job);
  }
  // The job and its first page; the bytes so far are kept aside.
  void StartPage(const JobValues& job) {
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
    matrices->AddChild(
        new GDitherMatrix(2, 2, kThresholds, uint16_t(job.resolution), uint16_t(job.resolution), 1, 0, 1));
    configuration->AddChild(matrices);
    generator_ = NewGenerator(configuration);
    holder_ = GCountedHandle(generator_);
    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(job.colour ? 0 : 1, keys::document::kColorMode));
    GAttributeComposite* dpi = new GAttributeComposite(keys::document::kResolution);
    dpi->AddChild(new GValueAttribute(job.resolution, keys::resolution::kX));
    dpi->AddChild(new GValueAttribute(job.resolution, keys::resolution::kY));
    document->AddChild(dpi);
    for (const auto& value : job.values) document->AddChild(new GValueAttribute(value.second, value.first));
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel_);
    ASSERT_EQ(StatusOf(start), kStatusOk);
    // 2 x 2 inches.
    const int16_t side = int16_t(2 * job.resolution);
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(new GMedia(RWCString("Square"), GPoint16{side, side}, GPoint16{side, side}, GPoint16{0, 0}, 0, 1,
                              uint16_t(job.resolution), uint16_t(job.resolution), 259, 0, nullptr, nullptr));
    // The page's transform puts the page matrix in place: driver space, upright.
    page->AddChild(new GTransformAttribute(0, GPoint16{0, 0}, GRealPoint(GReal(1), GReal(1))));
    ASSERT_EQ(StatusOf(new GPageStart(page, 0)), kStatusOk);
    jobStart_ = Bytes();
  }
  // The generator under test, of a derived class when a fixture needs one.
  virtual GPostScript* NewGenerator(GConfiguration* configuration) {
    return new GPostScript(RWCString("POSTSCRIPT"), nullptr, configuration, keys::peripherals::kGenerator);
  }
  std::string Bytes() {
    PslibFlush(generator_->Writer());
    std::string bytes = channel_.Bytes();
    channel_.ClearBytes();
    return bytes;
  }
  // The whole job, when nothing was taken since the page started.
  std::string Finish() {
    EXPECT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    EXPECT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
    return jobStart_ + Bytes();
  }

  static constexpr uint8_t kThresholds[4] = {10, 20, 30, 40};
  FailingChannel channel_;
  std::string jobStart_;
  GPostScript* generator_ = nullptr;
  GCountedHandle holder_;
};

}  // namespace pspage
