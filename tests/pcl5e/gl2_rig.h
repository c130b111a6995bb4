// A PCL 5e generator on a capturing channel, in the page phase of a portrait Letter page at
// 600 dpi, for the GL/2 tests: each case reads the bytes written since the last read.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/services/memory_channel.h"
#include "tests/pcl5e/pcl5e_rig.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The first entry into GL/2 on a page at 600 dpi without a page transform: one GL/2 unit per
// dot with the y axis down (1016 / 600 + 0.0001, four fraction digits), rotation 0, the input
// window reset; patterns anchored at (4, 4) (the 4-wide matrix, left margin 100), pen 1, width
// 0, transparent data, the whole page as window.
inline std::string GL2SetUp() { return "\x1b%BSC0,1.6934,0,-1.6934,2RO0IR0,100,0,100WUAC4,4SP1PW0TD1IW"; }

// A rig whose printer has the given capability bits.
inline Pcl5eRigOptions WithCapabilities(std::vector<uint32_t> bits) {
  Pcl5eRigOptions options;
  options.capabilities = std::move(bits);
  return options;
}

class GL2Fixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk); }

  // A generator in a started job (with the document settings, when given) and page; the bytes
  // so far are dropped.
  GPcl5e* Start(const Pcl5eRigOptions& options = {}, GState* document = nullptr) {
    generator_ = new GPcl5e(RWCString("PCL"), nullptr, MakePcl5eConfiguration(options), keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    GDocumentStart* start = document ? new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document)
                                     : new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
    start->SetChannel(&channel_);
    EXPECT_FALSE(IsA<GErrorCommand>(Send(start).Get()));
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(MakeLetter());
    EXPECT_FALSE(IsA<GErrorCommand>(Send(new GPageStart(page, 0)).Get()));
    Bytes();
    return generator_;
  }
  GCountedHandle Send(GCommand* command) {
    GCountedHandle handle(command);
    return GCountedHandle(generator_->ProcessCommand(command));
  }
  // What the generator wrote since the last call.
  std::string Bytes() {
    generator_->Flush();
    std::string bytes = channel_.Bytes();
    channel_.ClearBytes();
    return bytes;
  }

  GMemoryChannel channel_;
  GPcl5e* generator_ = nullptr;
  GCountedHandle holder_;
};
