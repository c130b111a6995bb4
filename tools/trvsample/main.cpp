// trvsample OUT [DATAFILE]: runs a one-page sample job through the engine's job pipeline (the
// peripheral tree of the driver data file: the printer peripheral, its PJL writer and its
// generator) and writes the printer's bytes to OUT.  Without DATAFILE the printer model is
// built in memory.
#include "engine/core/attrcomp.h"
#include "engine/core/doccmd.h"
#include "engine/core/errcmd.h"
#include "engine/core/pagecmd.h"
#include "engine/core/pericomp.h"
#include "engine/platform/outchan.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tools/lib/corvane9100.h"
#include "winnt/osfactnt.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

namespace {

// Writes the job to a file; the file is complete when the channel is closed.
class FileChannel : public GOutputChannel {
 public:
  explicit FileChannel(std::FILE* file) : GOutputChannel(RWWString(u"FILE:")), file_(file) {}
  GStatus WriteRaw(const void* bytes, uint32_t count, uint32_t* written) override {
    bool inJob = false;
    GStatus status = PrepareWrite(&inJob);
    if (status != kStatusOk || !inJob) return status;
    size_t done = std::fwrite(bytes, 1, count, file_);
    AddToByteCount(static_cast<uint32_t>(done));
    if (written) *written = static_cast<uint32_t>(done);
    return done == count ? kStatusOk : kChannelWriteFailed;
  }

 private:
  std::FILE* file_;
};

MPersistentComposite* loadDataFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  RWMemInBuf buffer(bytes.data(), bytes.size());
  RWbistream stream(&buffer);
  MPersistentComposite* top = RestoreObjectAs<MPersistentComposite>(stream);
  if (stream.fail()) {
    delete top;
    return nullptr;
  }
  return top;
}

// Sends a command into the tree; answers false (and says why) when a stage failed.
bool send(GPeripheral& tree, GCommand* command, const char* what) {
  GCountedHandle held(command);
  GCountedHandle answer(tree.ProcessCommand(command));
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  if (!error) return true;
  std::cerr << "trvsample: the " << what << " failed with status " << error->GetCode() << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: trvsample OUT [DATAFILE]\n";
    return 2;
  }
  std::unique_ptr<MPersistentComposite> model(argc == 3 ? loadDataFile(argv[2]) : BuildCorvane9100DataFile());
  if (!model) {
    std::cerr << "trvsample: cannot read the driver data file " << argv[2] << "\n";
    return 1;
  }
  GPeripheral* tree = DynCast<GPeripheral>(model->FindByKey(corvane9100::kPeripheralTreeKey));
  if (!tree) {
    std::cerr << "trvsample: the driver data file holds no peripheral tree\n";
    return 1;
  }
  GOSFactoryNT::Create();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::cerr << "trvsample: cannot write " << argv[1] << "\n";
    return 1;
  }
  FileChannel channel(out);
  bool ok = channel.Open(RWWString(u"Sample")) == kStatusOk;
  GDocumentStart* start = new GDocumentStart(RWWString(u"Sample"), RWWString(u"FILE:"), nullptr);
  start->SetChannel(&channel);
  GCountedHandle keepStart(start);
  ok = ok && send(*tree, start, "document start");
  ok = ok && send(*tree, new GPageStart(new GState(kPageStateKey), 0), "page start");
  ok = ok && send(*tree, new GPageEnd(new GState(kPageStateKey), 0), "page end");
  ok = ok && send(*tree, new GDocumentEnd(RWWString(u"Sample"), RWWString(u"FILE:")), "document end");
  if (!ok) send(*tree, new GJobAbort, "job abort");
  GStatus closed = channel.Close();
  start->DetachChannel();
  bool written = std::fclose(out) == 0 && closed == kStatusOk;
  GOSFactory::DestroyRecorded();
  if (!ok || !written) return 1;
  std::cout << "wrote " << argv[1] << " (" << channel.GetByteCount() << " bytes)\n";
  return 0;
}
