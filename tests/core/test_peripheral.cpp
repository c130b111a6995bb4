// Test stages and commands.
#include "tests/core/test_peripheral.h"

#include "engine/core/error_command.h"

TRV_DEFINE_CLASS(RecordingPeripheral, GPeripheral);
TRV_DEFINE_CLASS(TestCommand, GCommand);
TRV_DEFINE_CLASS(TestHandledAttribute, GAttribute);

int TestCommand::destroyed = 0;

// The operation is logged even when the chosen answer is a failure, so tests can see what was
// attempted.
GStatus RecordingPeripheral::Record(const std::string& operation) {
  operations.push_back(operation);
  if (journal) journal->push_back(label + ":" + operation);
  return answer;
}

GCountedHandle RecordingPeripheral::ExecuteCommand(GCountedHandle& handle) {
  // Checked first, so it overrides consuming and the base class never sees the command.
  if (failWithoutCommand) {
    handle = GCountedHandle(new GErrorCommand(failWithoutCommand, nullptr));
    return handle;
  }
  // A class id of 0 turns consuming off, and the null test must come before isA is called.
  if (consumeClassId == 0 || !handle.Get() || handle->isA() != consumeClassId) {
    return GPeripheral::ExecuteCommand(handle);
  }
  Record("Consumed");
  // Both the caller's handle and the returned one now refer to the replacement.
  handle = GCountedHandle(new GNoCommand);
  return handle;
}

GStatus RecordingPeripheral::StartDocument(GDocumentStart* c) {
  // The base class runs first, and its failure is returned without recording anything; the other
  // start, end and abort operations below do the same.
  GStatus status = GPeripheral::StartDocument(c);
  if (status != kStatusOk) return status;
  return Record("StartDocument");
}

GStatus RecordingPeripheral::EndDocument(GDocumentEnd* c) {
  GStatus status = GPeripheral::EndDocument(c);
  if (status != kStatusOk) return status;
  return Record("EndDocument");
}

GStatus RecordingPeripheral::StartPage(GPageStart* c) {
  GStatus status = GPeripheral::StartPage(c);
  if (status != kStatusOk) return status;
  return Record("StartPage");
}

GStatus RecordingPeripheral::EndPage(GPageEnd* c) {
  GStatus status = GPeripheral::EndPage(c);
  if (status != kStatusOk) return status;
  return Record("EndPage");
}

GStatus RecordingPeripheral::AbortJob(GJobAbort* c) {
  GStatus status = GPeripheral::AbortJob(c);
  if (status != kStatusOk) return status;
  return Record("AbortJob");
}

bool TestHandledAttribute::IsEqualTo(const MPersistentObject* other) const {
  // Requiring the same class id is what makes the cast below valid.
  if (!other || other->isA() != isA()) return false;
  const TestHandledAttribute* a = static_cast<const TestHandledAttribute*>(other);
  return a->GetKey() == GetKey() && a->value == value;
}

GStatus TestHandledAttribute::SendToHandler(GPeripheral* handler) {
  RecordingPeripheral* recorder = DynCast<RecordingPeripheral>(handler);
  if (!recorder) return kStatusOk;
  // Recorded before handlerAnswer is considered, so a handler told to fail still leaves its entry,
  // for example "Set1=5" for type 1 and value 5.
  const GStatus recorded = recorder->Record("Set" + std::to_string(type) + "=" + std::to_string(value));
  return handlerAnswer != kStatusOk ? handlerAnswer : recorded;
}
