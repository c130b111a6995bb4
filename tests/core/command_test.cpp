// Job commands: double dispatch, attribute filters, composites, pass-through bytes, document
// channels and the stream forms.
#include "engine/core/attribute_composite.h"
#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/mark_command.h"
#include "tests/core/test_peripheral.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using roundtrip::Bytes;

// Every job-command class the factory knows, made by class id, calls exactly its own device
// operation (or none) on the peripheral it is executed on.
struct DispatchCase {
  RWClassID id;
  const char* name;
  // An empty list means that executing the class reaches no device operation at all.
  std::vector<std::string> operations;
};

class CommandDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(CommandDispatch, ExecuteCallsExactlyTheOperationOfTheClass) {
  const DispatchCase& c = GetParam();
  // The same name also becomes the suffix of the generated test, so a wrong table entry shows up
  // both here and in the test's name.
  EXPECT_EQ(RWFactory::className(c.id), c.name);
  std::unique_ptr<RWCollectable> made(RWFactory::create(c.id));
  // `made` stays the owner and `command` is only a view of the same object, so nothing is deleted
  // through it.
  GCommand* command = dynamic_cast<GCommand*>(made.get());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->isA(), c.id);
  EXPECT_EQ(command->GetKey(), 0);
  EXPECT_EQ(command->IsCommand(), 1);
  RecordingPeripheral stage;
  // The preset is deliberately not 0: a 9 coming back proves that Execute passes on the device's
  // own status, while a class without an operation must report 0.
  stage.answer = 9;
  GStatus status = command->Execute(&stage);
  EXPECT_EQ(stage.operations, c.operations);
  EXPECT_EQ(status, c.operations.empty() ? 0 : 9);
}

// The two composites are created without members, so they have nothing to execute and are listed
// with no operations. The lambda names each test after its class, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryJobCommand, CommandDispatch,
    ::testing::Values(DispatchCase{605, "GCommandComposite", {}}, DispatchCase{607, "GGraphicComposite", {}},
                      DispatchCase{608, "GPassThroughCommand", {"PassThrough"}},
                      DispatchCase{610, "GDownloadHeaderCommand", {"DownloadHeader"}},
                      DispatchCase{705, "GDocumentStart", {"StartDocument"}},
                      DispatchCase{706, "GDocumentEnd", {"EndDocument"}},
                      DispatchCase{709, "GPageStart", {"StartPage"}}, DispatchCase{710, "GPageEnd", {"EndPage"}},
                      DispatchCase{712, "GNullCommand", {}}, DispatchCase{713, "GJobAbort", {"AbortJob"}},
                      DispatchCase{714, "GErrorCommand", {"HandleError"}}, DispatchCase{715, "GNoCommand", {}},
                      DispatchCase{718, "GManualDuplexFirstHalf", {"EndManualDuplexFirstHalf"}}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST(CommandKinds, EachClassAnswersItsOwnAndItsBasesIds) {
  struct Kind {
    RWClassID id;
    // The class's own id comes first, followed by the ids of its bases.
    std::vector<RWClassID> kinds;
    // Mostly siblings and neighbouring branches: 705 and 706 both answer to 704, yet 706 must not
    // answer to 705.
    std::vector<RWClassID> not_kinds;
  };
  // The rows show two families: 705, 706 and 718 share base 704, while 709 and 710 share 708. The
  // classes 712, 713 and 714 sit directly under 601.
  const Kind table[] = {
      {705, {705, 704, 601, 751}, {708, 706}}, {706, {706, 704, 601, 751}, {705}},
      {709, {709, 708, 601, 751}, {704, 710}}, {710, {710, 708, 601, 751}, {709}},
      {713, {713, 601, 751}, {704, 708}},      {718, {718, 704, 601, 751}, {705}},
      {714, {714, 601, 751}, {715}},           {607, {607, 602, 601, 751}, {605}},
      {712, {712, 601, 751}, {602}},
  };
  for (const Kind& k : table) {
    std::unique_ptr<RWCollectable> made(RWFactory::create(k.id));
    MPersistentObject* object = dynamic_cast<MPersistentObject*>(made.get());
    // Stops the test before the loops below would dereference a null pointer.
    ASSERT_NE(object, nullptr) << k.id;
    for (RWClassID id : k.kinds) EXPECT_TRUE(object->IsKindOf(id)) << k.id << " of " << id;
    for (RWClassID id : k.not_kinds) EXPECT_FALSE(object->IsKindOf(id)) << k.id << " of " << id;
  }
  // These three ids occur above as bases that IsKindOf recognises, but the factory has no entry
  // for them, so they can't be created by id.
  EXPECT_FALSE(RWFactory::isRegistered(601));
  EXPECT_FALSE(RWFactory::isRegistered(704));
  EXPECT_FALSE(RWFactory::isRegistered(708));
}

TEST(CommandAttributes, PageCommandsKeepOnlyStatesUnderThePageKey) {
  // Given no attributes, the command makes its own state, already under key 256.
  GPageStart bare;
  ASSERT_TRUE(IsA<GState>(bare.GetAttributesPointer()));
  EXPECT_EQ(bare.GetAttributesPointer()->GetKey(), 256);

  // The key 243 is overwritten with 256 in the caller's own object. The equal pointers show that
  // the state is adopted and not copied.
  GState* settings = new GState(243);
  GPageStart given(settings, 0);
  EXPECT_EQ(given.GetAttributesPointer(), settings);
  EXPECT_EQ(settings->GetKey(), 256);

  // A refused object leaves the current state in place; refusal doesn't clear the attributes.
  given.SetAttributes(new GAttributeComposite(5));
  EXPECT_EQ(given.GetAttributesPointer(), settings);
}

TEST(CommandAttributes, DocumentCommandsKeepOnlyStatesUnderTheDocumentKey) {
  GDocumentEnd end;
  MPersistentObject* before = end.GetAttributesPointer();
  ASSERT_TRUE(IsA<GState>(before));
  EXPECT_EQ(before->GetKey(), 246);
  end.SetAttributes(new GGraphicComposite);  // not a state: destroyed (the sanitizer sees a leak otherwise)
  EXPECT_EQ(end.GetAttributesPointer(), before);
  // An accepted state replaces the default one and has its key changed from 1 to 246, whatever the
  // caller had set.
  GState* next = new GState(1);
  end.SetAttributes(next);
  EXPECT_EQ(end.GetAttributesPointer(), next);
  EXPECT_EQ(next->GetKey(), 246);
}

TEST(CommandAttributes, GraphicsKeepOnlyBundlesAndNoCommandKeepsNothing) {
  GGraphicComposite graphic;
  // A state, which page and document commands take, is refused here, and since there was nothing
  // before, the attributes stay null.
  graphic.SetAttributes(new GState(1));
  EXPECT_EQ(graphic.GetAttributesPointer(), nullptr);

  GNoCommand none;
  none.SetAttributes(new GState(1));
  EXPECT_EQ(none.GetAttributesPointer(), nullptr);
  GCountedHandle handle(new GState(2));
  // The handle is taken by reference and emptied even though the command keeps nothing, so the
  // caller can't go on using it after the call.
  none.SetAttributesHandle(handle);
  EXPECT_TRUE(handle.IsNull());
  EXPECT_EQ(none.GetAttributesPointer(), nullptr);

  // This class does take a bundle, unlike GNoCommand above, although both execute without a device
  // operation.
  GNullCommand placeholder(new GAttributeComposite(3), 0);
  EXPECT_NE(placeholder.GetAttributesPointer(), nullptr);
}

TEST(CommandAttributes, DetachHandsOverTheLastReferenceUndestroyed) {
  GState* settings = new GState(0);
  GPageEnd end(settings, 0);
  // Reference counts here are the number of holders minus one: 0 means one holder, and -1 means
  // none. At -1 the object belongs to the caller, who must delete it.
  MPersistentObject* detached = end.DetachAttributes();
  EXPECT_EQ(detached, settings);
  EXPECT_EQ(detached->GetReferenceCount(), -1);
  EXPECT_EQ(end.GetAttributesPointer(), nullptr);
  delete detached;

  GCountedHandle shared(new GState(0));
  GPageEnd other(static_cast<GState*>(shared.Get()), 0);
  // GetAttributes shares and doesn't detach. The holders are now `shared`, the command and `got`,
  // which makes a count of 2.
  GCountedHandle got = other.GetAttributes();
  EXPECT_EQ(got.Get(), shared.Get());
  EXPECT_EQ(shared->GetReferenceCount(), 2);
}

TEST(CommandComposite, AcceptsOnlyCommandsAndMarksItselfModified) {
  GCommandComposite composite;
  // A refused child is neither stored nor counted as a change, so the modified flag stays 0.
  composite.AddChild(new GState(0));
  EXPECT_EQ(composite.GetCount(), 0u);
  EXPECT_EQ(composite.IsModified(), 0);
  composite.AddChild(new GPageStart);
  // Added second but placed first, so the page start moves to index 1.
  composite.PrependChild(new GDocumentStart);
  EXPECT_EQ(composite.GetCount(), 2u);
  EXPECT_EQ(composite.IsModified(), 1);
  EXPECT_TRUE(IsA<GDocumentStart>(composite.MemberAt(0)));
  EXPECT_NE(composite.IsComposite(), nullptr);
  EXPECT_EQ(composite.FindByClassId(GPageStartId), composite.MemberAt(1));

  // Clearing the flag lets the next check show that the removal itself sets it, and not the
  // earlier additions.
  composite.SetModified(0);
  MPersistentObject* removed = composite.RemoveDescendantByClassId(GPageStartId);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(composite.IsModified(), 1);
  // The removed command has left the composite and belongs to the caller.
  delete removed;
  // Cleared again to show that a search without a match leaves the flag alone.
  composite.SetModified(0);
  EXPECT_EQ(composite.RemoveDescendantByClassId(GPageStartId), nullptr);
  EXPECT_EQ(composite.IsModified(), 0);
}

TEST(CommandComposite, EmptyCompositeExecutesWithoutTouchingThePeripheral) {
  GCommandComposite composite;
  RecordingPeripheral stage;
  // Prepare and Execute both have to cope with an empty member list; the status is then 0.
  composite.Prepare();
  EXPECT_EQ(composite.Execute(&stage), 0);
  EXPECT_TRUE(stage.operations.empty());
}

TEST(CommandComposite, CopiesShareMembersAndCompareByMembers) {
  GCommandComposite composite;
  composite.AddChild(new GDownloadHeaderCommand(4));
  // Copying makes a new list that refers to the same member objects, hence the equal pointers.
  GCommandComposite copy(composite);
  EXPECT_EQ(copy.MemberAt(0), composite.MemberAt(0));
  EXPECT_TRUE(copy.IsEqualTo(&composite));
  // The lists are separate even though their members are shared: the copy grows to two, and the
  // original keeps one.
  copy.AddChild(new GDownloadHeaderCommand(5));
  EXPECT_FALSE(copy.IsEqualTo(&composite));
  EXPECT_EQ(composite.GetCount(), 1u);
}

TEST(PassThrough, PrivateBytesSurviveTheCallersBuffer) {
  std::vector<uint8_t> buffer = {1, 2, 3};
  // The constructor only borrows the buffer, so until MakeDataPrivate is called the caller must
  // keep it alive and unchanged.
  GPassThroughCommand command(buffer.data(), 3, 788);
  EXPECT_EQ(command.GetData(), buffer.data());
  EXPECT_EQ(command.OwnsData(), 0);
  EXPECT_EQ(command.MakeDataPrivate(), 1);
  EXPECT_NE(command.GetData(), buffer.data());
  // Overwrites the caller's bytes in place. A command still borrowing them would now read 0 at
  // index 2 instead of 3.
  buffer.assign(3, 0);
  EXPECT_EQ(command.GetData()[2], 3);
  // Asking again when the bytes are already private also reports success.
  EXPECT_EQ(command.MakeDataPrivate(), 1);
  EXPECT_EQ(command.GetTargetClassId(), 788);
}

TEST(PassThrough, CopyOfAnOwningCommandNeverPointsAtFreedBytes) {
  const uint8_t bytes[] = {'\x1b', 'E'};
  auto* source = new GPassThroughCommand(bytes, 2, 767);
  ASSERT_EQ(source->MakeDataPrivate(), 1);
  // Both ways of copying are tried, construction and assignment, because each needs its own copy
  // of the owned bytes.
  GPassThroughCommand copy(*source);
  GPassThroughCommand assigned;
  assigned = *source;
  EXPECT_TRUE(copy.IsEqualTo(source));
  // From here on, a copy that had merely taken over the pointer would read freed memory in the
  // comparisons below.
  delete source;
  ASSERT_EQ(copy.GetLength(), 2);
  EXPECT_EQ(std::memcmp(copy.GetData(), bytes, 2), 0);
  EXPECT_EQ(std::memcmp(assigned.GetData(), bytes, 2), 0);
}

TEST(PassThrough, CopyOfABorrowingCommandSharesTheCallersBytes) {
  const uint8_t bytes[] = {7};
  GPassThroughCommand source(bytes, 1, 767);
  // As nobody owns the bytes, the copy borrows them too, and the caller's array must outlive both
  // commands.
  GPassThroughCommand copy(source);
  EXPECT_EQ(copy.GetData(), bytes);
  EXPECT_EQ(copy.OwnsData(), 0);
}

TEST(PassThrough, EqualityNeedsLengthTargetOwnershipAndBytes) {
  const uint8_t a[] = {1, 2};
  // Same content as `a` at a different address, so equality has to compare the bytes and not the
  // pointers.
  const uint8_t b[] = {1, 2};
  const uint8_t c[] = {1, 3};
  GPassThroughCommand base(a, 2, 767);
  GPassThroughCommand sameBytes(b, 2, 767);
  GPassThroughCommand otherTarget(b, 2, 768);
  GPassThroughCommand otherLength(b, 1, 767);
  GPassThroughCommand otherBytes(c, 2, 767);
  // Claims two bytes but has no data. The comparison has to notice the null pointer before it
  // reads through it.
  GPassThroughCommand none(nullptr, 2, 767);
  EXPECT_TRUE(base.IsEqualTo(&sameBytes));
  EXPECT_FALSE(base.IsEqualTo(&otherTarget));
  EXPECT_FALSE(base.IsEqualTo(&otherLength));
  EXPECT_FALSE(base.IsEqualTo(&otherBytes));
  EXPECT_FALSE(base.IsEqualTo(&none));
}

TEST(ErrorCommand, HoldsTheFailedCommandAndGivesItBack) {
  auto* failed = new GPageEnd;
  GErrorCommand error(5, failed);
  EXPECT_EQ(error.GetCode(), 5);
  EXPECT_EQ(error.GetCommand(), failed);
  // SetCode returns the code it replaces.
  EXPECT_EQ(error.SetCode(6), 5);
  // The copy refers to the same failed command, so that object now has two holders and a count of
  // 1.
  GErrorCommand copy(error);
  EXPECT_TRUE(copy.IsEqualTo(&error));
  EXPECT_EQ(failed->GetReferenceCount(), 1);
  // With another holder left, detaching returns the shared object itself and not a copy. The
  // caller gets no ownership here and must not delete it.
  MPersistentObject* detached = copy.DetachCommand();
  EXPECT_EQ(detached, failed);
  EXPECT_EQ(failed->GetReferenceCount(), 0);  // still held by `error`
  // The copy no longer refers to a command, so the equal codes aren't enough.
  EXPECT_FALSE(copy.IsEqualTo(&error));
}

TEST(DocumentCommand, ChannelIsNeverDeletedByTheCommand) {
  // The command never touches the channel itself, so any address stands for one here.
  int stand_in = 0;
  GOutputChannel* channel = reinterpret_cast<GOutputChannel*>(&stand_in);
  auto* start = new GDocumentStart(u"doc", u"LPT1:", nullptr);
  start->SetChannel(channel);
  // Copying carries the channel pointer over, so both commands name the same channel without
  // owning it.
  GDocumentStart copy(*start);
  EXPECT_EQ(copy.GetChannel(), channel);
  start->SetChannel(nullptr);  // replacing leaves the old channel to its owner
  delete start;
  // Detaching returns the pointer and clears it in the command, even after the original command is
  // gone.
  EXPECT_EQ(copy.DetachChannel(), channel);
  EXPECT_EQ(copy.GetChannel(), nullptr);
}

TEST(DocumentCommand, StartsWithDifferentDevicesAreUnequal) {
  int a = 0;
  int b = 0;
  // The device pointers are only compared and never followed, so the addresses of two integers
  // serve as two different devices.
  GDocumentStart first(u"doc", u"port", reinterpret_cast<GPdlDevice*>(&a));
  GDocumentStart same(u"doc", u"port", reinterpret_cast<GPdlDevice*>(&a));
  GDocumentStart other(u"doc", u"port", reinterpret_cast<GPdlDevice*>(&b));
  GDocumentStart renamed(u"doc2", u"port", reinterpret_cast<GPdlDevice*>(&a));
  // Each command receives a copy of the first one's attributes, so that these can't decide the
  // result. What remains different is the device in `other` and the document name in `renamed`.
  same.SetAttributes(static_cast<MPersistentObject*>(first.GetAttributesPointer()->copy()));
  other.SetAttributes(static_cast<MPersistentObject*>(first.GetAttributesPointer()->copy()));
  renamed.SetAttributes(static_cast<MPersistentObject*>(first.GetAttributesPointer()->copy()));
  EXPECT_TRUE(first.IsEqualTo(&same));
  EXPECT_FALSE(first.IsEqualTo(&other));
  EXPECT_FALSE(first.IsEqualTo(&renamed));
}

// Stream forms, written by hand: every command begins with the root part and the GCommand
// part (version 1, then the attributes; '@' 0 is the nil reference).
Bytes CommandStart(RWClassID id, int32_t serial) {
  // The serial differs from object to object, so callers pass in that of the command they save.
  // The prefix fits only a command without attributes, because it ends in the nil reference.
  Bytes b = roundtrip::ObjectStart(id, 0, serial);
  roundtrip::Put32(b, 1);
  b.push_back('@');
  roundtrip::Put32(b, 0);
  return b;
}

TEST(CommandStream, DownloadHeaderBytes) {
  GDownloadHeaderCommand command(19);
  Bytes expected = CommandStart(610, command.GetSerial());
  // The class's own part carries its own version number, separate from the one in the GCommand
  // part, and '}' closes the object.
  roundtrip::Put32(expected, 1);
  roundtrip::Put32(expected, 19);
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&command), expected);
}

TEST(CommandStream, ErrorWithoutCommandWritesFlagZeroAndNoObject) {
  GErrorCommand error(7, nullptr);
  Bytes expected = CommandStart(714, error.GetSerial());
  roundtrip::Put32(expected, 1);
  // The code takes two bytes, 07 00, but the flag after it takes four. With the flag at 0 the
  // closing '}' follows at once.
  roundtrip::Put16(expected, 7);
  roundtrip::Put32(expected, 0);
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&error), expected);
  auto back = roundtrip::ThroughBinary(error);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetCode(), 7);
  EXPECT_EQ(back->GetCommand(), nullptr);
}

TEST(CommandStream, PassThroughBytesFollowLengthAndTarget) {
  const uint8_t bytes[] = {0x1b, 'E'};
  GPassThroughCommand command(bytes, 2, 788);
  Bytes expected = CommandStart(608, command.GetSerial());
  roundtrip::Put32(expected, 1);
  // The length comes before the raw bytes because they have no end mark of their own. Length and
  // target are 16 bits, low byte first: 788 is 0x0314 and is stored as 14 03.
  roundtrip::Put16(expected, 2);
  roundtrip::Put16(expected, 788);
  expected.push_back(0x1b);
  expected.push_back('E');
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&command), expected);
}

TEST(CommandStream, EveryCommandComesBackEqualInEveryForm) {
  const uint8_t bytes[] = {1, 2, 3};
  GPassThroughCommand passThrough(bytes, 3, 767);
  // A restored command has no caller's buffer to borrow from, so the original is made to own its
  // bytes as well and the two are compared in like condition.
  ASSERT_EQ(passThrough.MakeDataPrivate(), 1);
  // Covers the case of no bytes at all, with a null pointer and a length of 0.
  GPassThroughCommand empty(nullptr, 0, 767);
  GCommandComposite composite;
  composite.AddChild(new GPageStart);
  composite.AddChild(new GDownloadHeaderCommand(3));
  GState* settings = new GState(0);
  // The nested state makes the attributes more than a bare object, so the stream has to carry a
  // child inside them.
  settings->AddChild(new GState(9));
  GDocumentStart start(u"name", u"port", nullptr, settings);
  // The list holds plain pointers to locals, so these objects must live until the loop has
  // finished.
  std::vector<const GCommand*> commands = {&passThrough, &empty, &composite, &start};
  GDocumentEnd end(u"doc", u"FILE:");
  GJobAbort abort;
  GNoCommand none;
  GNullCommand placeholder;
  GManualDuplexFirstHalf firstHalf(u"doc", u"port");
  GGraphicComposite graphic;
  commands.insert(commands.end(), {&end, &abort, &none, &placeholder, &firstHalf, &graphic});
  for (const GCommand* command : commands) {
    for (auto& back : roundtrip::ThroughEveryForm<GCommand>(*command)) {
      ASSERT_NE(back, nullptr) << command->isA();
      EXPECT_EQ(back->isA(), command->isA());
      EXPECT_TRUE(back->IsEqualTo(command)) << command->isA();
    }
  }
}

// An error is equal only to one holding the same failed command object, so a restored error
// is compared part by part.
TEST(CommandStream, ErrorComesBackWithItsCodeAndAnEqualFailedCommand) {
  GErrorCommand error(5, new GPageEnd);
  for (auto& back : roundtrip::ThroughEveryForm(error)) {
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCode(), 5);
    ASSERT_NE(back->GetCommand(), nullptr);
    EXPECT_TRUE(back->GetCommand()->IsEqualTo(error.GetCommand()));
    EXPECT_NE(back->GetCommand(), error.GetCommand());
  }
}

TEST(CommandStream, DocumentStartWithoutDeviceSavesFlagZero) {
  GDocumentStart start;
  Bytes saved = roundtrip::SaveBinary(&start);
  // ... version 1, has-device 0, '}'
  Bytes tail = {1, 0, 0, 0, 0, 0, 0, 0, '}'};
  // Guards the iterator arithmetic below, which would step before the start of a shorter buffer.
  ASSERT_GE(saved.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), saved.end() - tail.size()));
}

TEST(CommandStream, DamagedStreamsFailWithoutCrashing) {
  // The three commands differ in what follows the common part: a nested object, raw bytes and a
  // list of members.
  GErrorCommand error(5, new GPageEnd);
  const uint8_t bytes[] = {9, 9};
  GPassThroughCommand passThrough(bytes, 2, 767);
  GCommandComposite composite;
  composite.AddChild(new GJobAbort);
  for (const GCommand* command : std::vector<const GCommand*>{&error, &passThrough, &composite}) {
    Bytes whole = roundtrip::SaveBinary(command);
    // Tries each cut from an empty stream to one byte short. The full length is left out because
    // it would restore normally.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      Bytes part(whole.begin(), whole.begin() + cut);
      bool failed = false;
      auto back = roundtrip::RestoreBinary<GCommand>(part, &failed);
      // Either sign of failure is enough: the flag or a null result.
      EXPECT_TRUE(failed || !back) << command->isA() << " cut at " << cut;
    }
  }
}

TEST(CommandStream, CompositeRestoreDropsMembersThatAreNotCommands) {
  GCommandComposite composite;
  composite.AddChild(new GJobAbort);
  composite.Members().AddChild(new GState(4));  // past AddChild's test, as a damaged stream would
  // Starts as true so that the assertion below passes only if the restore actually clears it.
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GCommandComposite>(roundtrip::SaveBinary(&composite), &failed);
  ASSERT_FALSE(failed);
  // Two members were saved and one comes back. Dropping the state isn't a stream failure, so the
  // rest of the composite survives.
  ASSERT_EQ(back->GetCount(), 1u);
  EXPECT_TRUE(IsA<GJobAbort>(back->MemberAt(0)));
}

// The driver server names devices by id in streams; an id it no longer knows gives no device.
int registeredDevice = 0;
// Only the address of registeredDevice has an id, 42. Every other device, null included, gets 0.
uint32_t IdOf(GPdlDevice* device) { return device == reinterpret_cast<GPdlDevice*>(&registeredDevice) ? 42 : 0; }
// The reverse mapping: 42 gives the device back, and any other id gives null.
GPdlDevice* LookUp(uint32_t id) { return id == 42 ? reinterpret_cast<GPdlDevice*>(&registeredDevice) : nullptr; }

TEST(CommandStream, DocumentStartNamesItsDeviceByServerId) {
  GDocumentDeviceLookup lookup;
  lookup.serverIdOf = IdOf;
  lookup.lookUp = LookUp;
  // The lookup is shared by the whole process and not tied to this test, which is why the last
  // line of the test has to reset it.
  SetDocumentDeviceLookup(lookup);
  GPdlDevice* device = reinterpret_cast<GPdlDevice*>(&registeredDevice);
  GDocumentStart start(u"doc", u"port", device);
  Bytes saved = roundtrip::SaveBinary(&start);
  // Read in groups of four bytes, low byte first: version 1, has-device 1, device id 42, then the
  // closing '}'.
  Bytes tail = {1, 0, 0, 0, 1, 0, 0, 0, 42, 0, 0, 0, '}'};
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), saved.end() - tail.size()));
  for (auto& back : roundtrip::ThroughEveryForm(start)) EXPECT_EQ(back->GetDevice(), device);

  int other = 0;
  // This device has no id in the lookup, so it is saved as 0 and comes back as null instead of as
  // a stale address.
  GDocumentStart unknown(u"doc", u"port", reinterpret_cast<GPdlDevice*>(&other));
  auto back = roundtrip::ThroughBinary(unknown);
  EXPECT_EQ(back->GetDevice(), nullptr);
  // Puts an empty lookup back so that later tests don't call IdOf and LookUp.
  SetDocumentDeviceLookup(GDocumentDeviceLookup());
}

}  // namespace
