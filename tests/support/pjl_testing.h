// A PJL writer in a fixed clock and time zone, with a capturing channel, for the tests of the
// job header and trailer and of the printer peripheral.
#pragma once

#include "engine/core/association.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/document_command.h"
#include "engine/core/pjl.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/memory_channel.h"
#include "os/win32k/eng_time.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// 2026-03-04 05:06:07 UTC.
constexpr int64_t kPjlTestClock = 1772600767000;

class PjlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EngHostSetTimeZoneBias(0);
    EngHostSetClock(kPjlTestClock);
    factory_ = GOSFactoryNT::Create();
    ASSERT_NE(factory_, nullptr);
    factory_->SetTimeZoneBias(90);
    channel_.reset(new GMemoryChannel);
    ASSERT_EQ(channel_->Open(RWWString(u"Doc")), kStatusOk);
  }
  void TearDown() override {
    GOSFactory::DestroyRecorded();
    EngHostUseSystemClock();
  }

  // An association list of the configuration: numbers to texts.
  static MAssociationList* Associations(int32_t key, std::vector<std::pair<int16_t, const char*>> entries) {
    MAssociationList* list = new MAssociationList(key);
    for (auto& entry : entries) {
      list->AddChild(
          new MPersistentAssociation(new GValueAttribute(entry.first, 0), new GSelectionString(entry.second, 0, 0)));
    }
    return list;
  }

  GOSFactory* factory_ = nullptr;
  std::unique_ptr<GMemoryChannel> channel_;
};

// The header rows that every job has when no setting asks for more.
inline std::string PjlJobLine(const std::string& name) { return "@PJL JOB NAME=\"" + name + "\"\r\n"; }
inline const char* PjlNoContext() { return "@PJL COMMENT \"Context data is not available\"\r\n"; }
inline const char* PjlClockLine() { return "@PJL SET JOBATTR=\"JobAcct4=20260304050607\"\r\n"; }
inline const char* PjlUel() { return "\x1b%-12345X"; }
