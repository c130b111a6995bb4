// One job through the printer peripheral: boundaries reach the PJL writer and the generator in
// order, everything else reaches the generator alone, and the channel is owned or borrowed.
#include "engine/core/printer.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/services/provider.h"
#include "tests/support/pjl_testing.h"

namespace {

// A generator double: a kind of the generator base that writes a word for each boundary.
constexpr RWClassID TestGeneratorId = 30788;
// The channel pointer is borrowed from the start command and is valid only while that channel
// lives. Each boundary writes its word straight to the channel, so the position of the words among
// the PJL lines shows in what order the stages ran.
class TestGenerator : public GPeripheralComposite {
 public:
  TRV_DECLARE_CLASS(TestGenerator);
  TestGenerator() : GPeripheralComposite(RWCString("PCL"), nullptr, nullptr, keys::peripherals::kGenerator) {}
  TestGenerator(const TestGenerator& other) = default;
  // Generators execute commands on themselves, as the generator base does.
  GCommand* ProcessCommand(GCommand* command) override { return GPeripheral::ProcessCommand(command); }
  // The channel must already be set on the command when it gets here, because this is the one
  // place where the generator picks it up; the later boundaries reuse the stored pointer.
  GStatus StartDocument(GDocumentStart* command) override {
    channel = command->GetChannel();
    return Put("<doc>");
  }
  GStatus StartPage(GPageStart*) override { return Put("<page>"); }
  GStatus EndPage(GPageEnd*) override { return Put("<end page>"); }
  GStatus EndDocument(GDocumentEnd*) override { return Put("<end doc>"); }
  GStatus AbortJob(GJobAbort*) override { return Put("<abort>"); }
  // Passes on the status of the write. With no channel it answers 9 and writes nothing, as for a
  // boundary that comes before a document start.
  GStatus Put(const char* text) {
    uint32_t written = 0;
    return channel ? channel->Write(RWCString(text), &written) : GStatus(9);
  }
  GOutputChannel* channel = nullptr;
};
// A kind of the generator base as well as of its own class.
RWCollectable* TestGenerator::newSpecies() const { return new TestGenerator; }
RWCollectable* TestGenerator::copy() const { return new TestGenerator(*this); }
RWClassID TestGenerator::isA() const { return TestGeneratorId; }
// Kinship is answered by id alone. The C++ base is GPeripheralComposite, so a check for
// GPdlGeneratorId succeeds here without making a cast to another generator class valid.
bool TestGenerator::IsKindOf(RWClassID id) const {
  return id == TestGeneratorId || id == GPdlGeneratorId || GPeripheralComposite::IsKindOf(id);
}

// A channel provider whose channels keep what they were given after they are deleted.
std::string deliveredBytes;
// Set by Close and not by the destructor, so a test can tell a channel that was closed from one
// that was merely deleted.
bool deliveredClosed = false;
GStatus pollAnswer = 0;

class RecordingChannel : public GMemoryChannel {
 public:
  // The bytes are copied here because the channel's own buffer goes with it. Until a channel is
  // deleted deliveredBytes stays empty, so a test that finds bytes there has also shown the
  // deletion.
  ~RecordingChannel() override { deliveredBytes = Bytes(); }
  GStatus Close() override {
    deliveredClosed = true;
    return GMemoryChannel::Close();
  }
  GStatus Poll() override { return pollAnswer; }
};

class RecordingProvider : public GProvider {
 public:
  // The port decides the outcome: "NONE:" gives null, which plays the part of a failed creation,
  // and another port such as "LPT1:" gives a new channel that the caller has to delete.
  GOutputChannel* CreateChannel(GPlatformDevice*, const RWWString&, uint32_t, const RWWString& port) override {
    if (port == RWWString(u"NONE:")) return nullptr;
    return new RecordingChannel;
  }
  uint32_t GetCapabilityMask() const override { return 1; }
};

class PrinterJob : public PjlFixture {
 protected:
  void SetUp() override {
    PjlFixture::SetUp();
    printer_ = new GPrinter(RWCString("Printer"), nullptr, nullptr, 353);
    // This handle is the fixture's hold on the printer. printer_ and generator_ are plain pointers
    // and must not be used once TearDown has reset it.
    holder_ = GCountedHandle(printer_);
    printer_->AddChild(new GPJL(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter));
    generator_ = new TestGenerator;
    printer_->AddChild(generator_);
    // The registry is given the address of a fixture member, so TearDown has to unregister the
    // same name before the fixture is destroyed.
    GProviderRegistry::Instance().Register(&provider_, RWWString(u"Recording"));
    // These three are globals that outlive a test, so without the reset one job's bytes or poll
    // status would show up in the next.
    deliveredBytes.clear();
    deliveredClosed = false;
    pollAnswer = 0;
  }
  void TearDown() override {
    GProviderRegistry::Instance().Unregister(RWWString(u"Recording"));
    holder_.Reset();
    PjlFixture::TearDown();
  }
  // The answer goes into a counted handle so that a newly made error command is released too. On
  // success the answer is the command that was sent, so a test that looks at the command
  // afterwards keeps its own handle to it.
  GCountedHandle Send(GCommand* command) { return GCountedHandle(printer_->ProcessCommand(command)); }
  GCountedHandle Send(const GCountedHandle& command) { return Send(static_cast<GCommand*>(command.Get())); }

  GPrinter* printer_ = nullptr;
  TestGenerator* generator_ = nullptr;
  GCountedHandle holder_;
  RecordingProvider provider_;
};

// The expected opening of a job, line by line in the order the PJL writer sends it. For "PCL", the
// name TestGenerator is built with, it ends in "@PJL ENTER LANGUAGE=PCL".
std::string header(const std::string& language) {
  return std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() + "@PJL SET RESOLUTION=600\r\n" +
         "@PJL ENTER LANGUAGE=" + language + "\r\n";
}

// The first exit sequence leaves the printer language so that the EOJ line is read as PJL; the
// second ends the PJL part.
std::string trailer() { return std::string(PjlUel()) + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel(); }

TEST_F(PrinterJob, BoundariesInOrderWithABorrowedChannel) {
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  // Setting a channel before the start is sent is what makes it borrowed. Without this call the
  // job would get one from the registered provider.
  static_cast<GDocumentStart*>(start.Get())->SetChannel(channel_.get());
  EXPECT_EQ(Send(start).Get(), start.Get());
  GCountedHandle page(new GPageStart(new GState(keys::peripheral::kPageState), 0));
  EXPECT_EQ(Send(page).Get(), page.Get());
  GCountedHandle pageEnd(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  EXPECT_EQ(Send(pageEnd).Get(), pageEnd.Get());
  GCountedHandle end(new GDocumentEnd);
  EXPECT_EQ(Send(end).Get(), end.Get());
  // The two stages swap order between the ends of the job: the PJL header comes before the
  // generator's start, but the trailer comes after the generator's end.
  EXPECT_EQ(channel_->Bytes(), header("PCL") + "<doc><page><end page><end doc>" + trailer());
  // Borrowed: still open and in place.
  EXPECT_TRUE(channel_->IsOpen());
  EXPECT_EQ(static_cast<GDocumentStart*>(start.Get())->GetChannel(), channel_.get());
}

TEST_F(PrinterJob, OwnedChannelIsOpenedClosedAndDeleted) {
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  Send(start);
  EXPECT_NE(static_cast<GDocumentStart*>(start.Get())->GetChannel(), nullptr);
  GCountedHandle end(new GDocumentEnd);
  Send(end);
  EXPECT_TRUE(deliveredClosed);
  EXPECT_EQ(deliveredBytes, header("PCL") + "<doc><end doc>" + trailer());
  // The start command no longer points at the deleted channel.
  EXPECT_EQ(static_cast<GDocumentStart*>(start.Get())->GetChannel(), nullptr);
}

TEST_F(PrinterJob, PollStatusBecomesAnErrorAtPageEnd) {
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  Send(start);
  // Changed only after the start has been sent, so the status can first matter at the page end.
  pollAnswer = 3;
  GCountedHandle pageEnd(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  GCountedHandle answer = Send(pageEnd);
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  // The code is the value Poll returned, unchanged, and the error carries the page end that was
  // being handled. The generator had already written "<end page>" by then, as the final byte check
  // shows.
  EXPECT_EQ(error->GetCode(), 3);
  EXPECT_EQ(error->GetCommand(), pageEnd.Get());
  pollAnswer = 0;
  GCountedHandle abort(new GJobAbort);
  Send(abort);
  // Aborted: the generator heard it, the PJL writer wrote nothing more.
  EXPECT_EQ(deliveredBytes, header("PCL") + "<doc><end page><abort>");
}

TEST_F(PrinterJob, NoChannelGivesError601ToBothStages) {
  // No channel is set on the command and the provider returns null for this port, so neither
  // source can supply one.
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"NONE:"), nullptr));
  GCountedHandle answer = Send(start);
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), 601);
  EXPECT_EQ(error->GetCommand(), start.Get());
  EXPECT_EQ(generator_->channel, nullptr);
}

TEST_F(PrinterJob, StatesAreSharedAndTheNameReachesThePjlWriter) {
  EXPECT_EQ(printer_->GetPJLWriter()->GetCurrentState(), printer_->GetCurrentState());
  EXPECT_EQ(printer_->GetGenerator()->GetCurrentState(), printer_->GetCurrentState());
  EXPECT_EQ(printer_->GetGenerator(), generator_);
  // No document has been started yet, so the language name must have entered the shared state
  // while the printer was being put together.
  EXPECT_NE(printer_->GetCurrentState()->FindByKey(keys::printer::kLanguageName), nullptr);
}

TEST_F(PrinterJob, InstallingAWriterTwiceLeavesOne) {
  GPJL replacement(RWCString("PJL2"), nullptr, nullptr, keys::peripherals::kPjlWriter);
  EXPECT_EQ(printer_->SetPJL(&replacement), kStatusOk);
  EXPECT_EQ(printer_->SetPJL(&replacement), kStatusOk);
  // SetUp has already added one writer. If SetPJL only added, the count after two calls would be
  // 3.
  int writers = 0;
  for (uint32_t i = 0; i < printer_->Children().GetCount(); ++i) {
    if (printer_->ChildAt(i)->GetKey() == keys::peripherals::kPjlWriter) ++writers;
  }
  EXPECT_EQ(writers, 1);
  EXPECT_EQ(printer_->GetPJLWriter()->GetName(), RWCString("PJL2"));
  // The printer holds a copy, so the replacement can live on the stack and be installed twice.
  EXPECT_NE(printer_->GetPJLWriter(), &replacement);
}

TEST_F(PrinterJob, APrinterWithoutAGeneratorRefusesTheDocument) {
  GPrinter bare(RWCString("Bare"), nullptr, nullptr, 353);
  bare.AddChild(new GPJL(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter));
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  // A channel is supplied so that the refusal can only come from the absent generator, not from a
  // failed channel creation.
  static_cast<GDocumentStart*>(start.Get())->SetChannel(channel_.get());
  GCountedHandle answer(bare.ProcessCommand(static_cast<GCommand*>(start.Get())));
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), kStatusNoGenerator);
}

}  // namespace

namespace {

// Here the writer runs without a printer, so it has to get the channel from the fixture's provider
// itself and is the one that must delete it.
TEST_F(PrinterJob, AWriterThatMadeItsChannelDetachesItWhenLettingGo) {
  GPJL writer(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter);
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  GCountedHandle answer(writer.ProcessCommand(static_cast<GCommand*>(start.Get())));
  EXPECT_EQ(answer.Get(), start.Get());
  EXPECT_NE(static_cast<GDocumentStart*>(start.Get())->GetChannel(), nullptr);
  // Reset both deletes the channel, which fills deliveredBytes, and clears the pointer in the
  // start command, which the test's handle still keeps alive.
  writer.Reset();
  EXPECT_EQ(static_cast<GDocumentStart*>(start.Get())->GetChannel(), nullptr);
  // The exit sequence is nine bytes long, the escape character and "%-12345X", so just the front
  // of the output is compared.
  EXPECT_EQ(deliveredBytes.substr(0, 9), PjlUel());
}

}  // namespace
