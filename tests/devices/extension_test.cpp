// The extension table with a real extension module: loading from the settings, the job
// events, the PJL lines through composite 985 into the PJL header, and the exports.
#include "engine/core/command_composite.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "os/win32k/eng_image.h"
#include "tests/devices/extension_probe.h"
#include "tests/support/extension_host_double.h"
#include "tests/support/pjl_testing.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// Runs an extension table against a real shared module and checks who takes part, which events
// reach the module and what its data turns into. The fixture puts extension names and settings
// strings into a host double; StartDocument reads them and brings the modules in, the page calls
// add data, and EndDocument ends the modules' part. Name and GiveSettings therefore have to come
// before StartDocument. This function returns the one static probe through which module and tests
// talk: tests set its answers, the module counts its calls there, and it must be cleared between
// cases.
extern "C" ExtensionProbe* TrvTestExtensionProbe() {
  static ExtensionProbe probe;
  return &probe;
}

namespace {

// One row of the extension list. The slot is signed so that a case can give a negative one, and
// the texts are not owned here.
struct Extension {
  int16_t slot;
  const char* name;
  const char* module;
  int16_t flags;
};

class ExtensionTable : public PjlFixture {
 protected:
  // The module directory lets the tests name modules by bare file name. The probe is static and
  // would otherwise carry the counts of the test before. 788 comes back later as the target class
  // id of pass-through commands.
  void SetUp() override {
    PjlFixture::SetUp();
    EngHostSetDriverDirectory(TRV_PLUGIN_DIR);
    *TrvTestExtensionProbe() = ExtensionProbe();
    host_.SetGenerator(788);
  }

  ExtensionProbe& probe() { return *TrvTestExtensionProbe(); }

  // Composite 368/987 with one child per extension.
  void Name(const std::vector<Extension>& extensions, ExtensionHostDouble* host = nullptr) {
    // The objects are handed over by AddChild as raw pointers, from the innermost attribute
    // outwards, until the host's settings hold the whole tree.
    GAttributeComposite* outer = new GAttributeComposite(kExtensionSettingsKey);
    GAttributeComposite* list = new GAttributeComposite(kExtensionListKey);
    for (const Extension& e : extensions) {
      // All children have key 0, so only the slot attribute inside tells them apart.
      GAttributeComposite* child = new GAttributeComposite(0);
      child->AddChild(new GValueAttribute(e.slot, kExtensionSlotKey));
      child->AddChild(new GStringAttribute(e.name, kExtensionNameKey));
      child->AddChild(new GStringAttribute(e.module, kExtensionModuleKey));
      child->AddChild(new GValueAttribute(e.flags, kExtensionFlagsKey));
      list->AddChild(child);
    }
    outer->AddChild(list);
    (host ? host : &host_)->settings.AddChild(outer);
  }

  // Composite 367/997 with each slot's own settings string.
  void GiveSettings(const std::vector<std::pair<int16_t, const char*>> strings) {
    GAttributeComposite* outer = new GAttributeComposite(kExtensionOwnSettingsKey);
    GAttributeComposite* list = new GAttributeComposite(kExtensionOwnSettingsListKey);
    for (const auto& s : strings) {
      // A child here has a slot and a string but no name: the slot number is what joins the string
      // to an extension from Name.
      GAttributeComposite* child = new GAttributeComposite(0);
      child->AddChild(new GValueAttribute(s.first, kExtensionSlotKey));
      child->AddChild(new GStringAttribute(s.second, kExtensionSettingsStringKey));
      list->AddChild(child);
    }
    outer->AddChild(list);
    host_.settings.AddChild(outer);
  }

  GDocumentStart* Start() {
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
    // The handle keeps the command alive for the test. The next Start replaces it, so a pointer
    // from an earlier call must not be used after that.
    start_ = GCountedHandle(start);
    return start;
  }

  // The texts of a composite of lines in the command's attributes.
  static std::vector<std::string> Lines(GCommand* command, int32_t key) {
    std::vector<std::string> lines;
    MPersistentObject* composite = command->GetAttributesPointer()->FindByKey(key);
    // A missing composite gives the same empty result as one without lines, so callers can compare
    // counts directly. Where there is one, its members have to be string attributes, since the
    // cast is used unchecked.
    if (!composite) return lines;
    std::unique_ptr<MPersistentIterator> it(composite->CreateIterator());
    while (it->Next()) lines.push_back(DynCast<GStringAttribute>(it->Current())->GetValue().std());
    return lines;
  }

  // Collects the members in iteration order, which the tests check. The pointers are borrowed and
  // last only as long as the composite.
  static std::vector<MPersistentObject*> Members(MPersistentObject* composite) {
    std::vector<MPersistentObject*> members;
    std::unique_ptr<MPersistentIterator> it(composite->CreateIterator());
    while (it->Next()) members.push_back(it->Current());
    return members;
  }

  ExtensionHostDouble host_;
  GCountedHandle start_;
};

TEST_F(ExtensionTable, DocumentStartLineReachesThePjlHeader) {
  Name({{0, "PjlExt", "pjlextension.so", kExtensionLoadsModule}});
  GiveSettings({{0, "X=1"}});
  GExtensionTable table(&host_);
  GDocumentStart* start = Start();
  table.StartDocument(start);
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_EQ(probe().initializes, 1);
  // The handle a module receives is the table's own address, which it passes back to the QXDrv_
  // calls.
  EXPECT_EQ(probe().handle, &table);
  // This answer does not mean lost text: the next line shows that the whole string arrived.
  EXPECT_EQ(probe().settingsAnswer, kExtensionShort);
  EXPECT_STREQ(probe().settings, "X=1");
  EXPECT_EQ(probe().languageAnswer, 0);
  EXPECT_EQ(probe().language, 11);
  // The module's data was given back to it once the line had been taken over, one free for the one
  // call that returned data.
  EXPECT_EQ(probe().frees, 1);
  EXPECT_EQ(Lines(start, 985), std::vector<std::string>{"@PJL SET X=1"});
  // The line went under key 985 alone; nothing was added under 986.
  EXPECT_EQ(Lines(start, 986), std::vector<std::string>{});

  // The printer peripheral applies the command's settings to the writer's state before the
  // writer executes the document start.
  GPJL writer(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter);
  // Has to come before ProcessCommand, or the header would be written without the extension's
  // line.
  writer.ApplyAttributes(DynCast<GAttributeComposite>(start->GetAttributesPointer()));
  start->SetChannel(channel_.get());
  GCountedHandle answer(writer.ProcessCommand(start));
  EXPECT_EQ(answer.Get(), start);
  // The extension's line comes last, after the writer's own lines, and gains the line ending that
  // the attribute's text did not have.
  EXPECT_EQ(channel_->Bytes(), std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                                   "@PJL SET RESOLUTION=600\r\n" + "@PJL SET X=1\r\n");

  GCountedHandle end(new GDocumentEnd);
  table.EndDocument(static_cast<GCommand*>(end.Get()));
  EXPECT_EQ(probe().terminates, 1);
  EXPECT_EQ(probe().getDataCalls, 1);  // the mask asks for document start PJL only
  // The end of the document empties the table, so the next document starts from the settings
  // again.
  EXPECT_EQ(table.GetEntry(0), nullptr);
}

TEST_F(ExtensionTable, PageDataBecomesPassThroughCommands) {
  Name({{0, "PjlExt", "pjlextension.so", kExtensionLoadsModule}});
  // Must be set before StartDocument, as that is when the module takes part. Document start is
  // left out of this mask, so only page events fetch data.
  probe().mask = kExtensionEventPageStart | kExtensionEventPageEndVariant1;
  GExtensionTable table(&host_);
  table.StartDocument(Start());
  EXPECT_EQ(table.GetEventMask(0), probe().mask);

  GCountedHandle page(new GPageStart);
  GCommand* pageStart = static_cast<GCommand*>(page.Get());
  GCountedHandle started(table.AddPageStartData(pageStart, 0));
  GCommandComposite* composite = DynCast<GCommandComposite>(started.Get());
  ASSERT_NE(composite, nullptr);
  std::vector<MPersistentObject*> members = Members(composite);
  ASSERT_EQ(members.size(), 2u);
  // The page start comes first and the module's data follows it; at the page end below the order
  // is the reverse.
  EXPECT_EQ(members[0], pageStart);
  GPassThroughCommand* passThrough = DynCast<GPassThroughCommand>(members[1]);
  ASSERT_NE(passThrough, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(passThrough->GetData()), passThrough->GetLength()), "EVENT 512");
  // The command owns its bytes, so they stay valid after the module has freed its buffer.
  EXPECT_TRUE(passThrough->OwnsData());
  EXPECT_EQ(passThrough->GetTargetClassId(), 788u);
  // Variant 1 asks for event 2048, which the module does not take.
  EXPECT_EQ(table.AddPageStartData(pageStart, 1), pageStart);

  // The generator changes in the middle of the document and the next pass-through command carries
  // 767, so the table asks the host each time instead of keeping the first value.
  host_.SetGenerator(767);
  GCountedHandle endPage(new GPageEnd);
  GCommand* pageEnd = static_cast<GCommand*>(endPage.Get());
  // Variant 0 of the page end is not in the mask, so the same command comes back with no composite
  // around it.
  EXPECT_EQ(table.AddPageEndData(pageEnd, 0), pageEnd);
  GCountedHandle ended(table.AddPageEndData(pageEnd, 1));
  GCommandComposite* endComposite = DynCast<GCommandComposite>(ended.Get());
  ASSERT_NE(endComposite, nullptr);
  std::vector<MPersistentObject*> endMembers = Members(endComposite);
  ASSERT_EQ(endMembers.size(), 2u);
  GPassThroughCommand* before = DynCast<GPassThroughCommand>(endMembers[0]);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(before->GetData()), before->GetLength()), "EVENT 4096");
  EXPECT_EQ(before->GetTargetClassId(), 767u);
  EXPECT_EQ(endMembers[1], pageEnd);
  // Four page calls were made but only two matched the mask; the others never reached the module.
  EXPECT_EQ(probe().getDataCalls, 2);
  EXPECT_EQ(probe().frees, 2);
  GCountedHandle end(new GDocumentEnd);
  table.EndDocument(static_cast<GCommand*>(end.Get()));
}

// Each case names extensions and says whether the module got to Initialize and whether the
// document start got a PJL line.
struct TakingPartCase {
  const char* name;
  std::vector<Extension> extensions;
  uint16_t queryAnswer;
  uint16_t initializeAnswer;
  uint32_t mask;
  // Counts entries, not loaded modules or the highest slot: a missing module still gives 1, and so
  // does a lone entry in slot 2.
  uint16_t count;
  int initializes;
  // Also the expected number of frees, since each line comes from one buffer of the module.
  size_t lines;
};

TEST_F(ExtensionTable, WhoTakesPart) {
  const char* module = "pjlextension.so";
  // Flag 8 is what asks for a module: 7 sets every lower bit and still loads none. Slots 4 and -1
  // are dropped altogether, while a module name with a path keeps its entry but is not loaded.
  // Where two modules load, both count in the one probe, hence 2.
  const std::vector<TakingPartCase> cases = {
      {"one module", {{0, "PjlExt", module, 8}}, 0, 0, 32, 1, 1, 1},
      {"mask 16 only", {{0, "PjlExt", module, 8}}, 0, 0, 16, 1, 1, 0},
      {"initialize fails", {{0, "PjlExt", module, 8}}, 0, 3, 32, 1, 1, 0},
      {"query fails", {{0, "PjlExt", module, 8}}, 1, 0, 32, 1, 0, 0},
      {"no module flag", {{0, "PjlExt", module, 7}}, 0, 0, 32, 1, 0, 0},
      {"missing module", {{0, "PjlExt", "nosuchext.so", 8}}, 0, 0, 32, 1, 0, 0},
      {"module name with a path", {{0, "PjlExt", "../plugins/pjlextension.so", 8}}, 0, 0, 32, 1, 0, 0},
      {"slot 4 skipped", {{4, "PjlExt", module, 8}}, 0, 0, 32, 0, 0, 0},
      {"negative slot skipped", {{-1, "PjlExt", module, 8}}, 0, 0, 32, 0, 0, 0},
      {"a gap before the slot", {{2, "PjlExt", module, 8}}, 0, 0, 32, 1, 1, 1},
      {"two modules in slot order", {{1, "PjlExt", module, 8}, {0, "PjlExt", module, 8}}, 0, 0, 32, 2, 2, 2},
      {"a slot named twice keeps the later", {{0, "Other", module, 0}, {0, "PjlExt", module, 8}}, 0, 0, 32, 1, 1, 1},
  };
  for (const TakingPartCase& c : cases) {
    SCOPED_TRACE(c.name);
    *TrvTestExtensionProbe() = ExtensionProbe();
    probe().queryAnswer = c.queryAnswer;
    probe().initializeAnswer = c.initializeAnswer;
    probe().mask = c.mask;
    // A fresh host for each case, because Name adds to the settings and would leave the earlier
    // extensions in place.
    ExtensionHostDouble host;
    Name(c.extensions, &host);
    GExtensionTable table(&host);
    GDocumentStart* start = Start();
    table.StartDocument(start);
    EXPECT_EQ(table.GetCount(), c.count);
    EXPECT_EQ(probe().initializes, c.initializes);
    EXPECT_EQ(Lines(start, 985).size(), c.lines);
    EXPECT_EQ(probe().frees, static_cast<int>(c.lines));
    GCountedHandle page(new GPageStart);
    // Neither mask 32 nor 16 includes the page start event, 512, so the command comes back as it
    // was.
    EXPECT_EQ(table.AddPageStartData(static_cast<GCommand*>(page.Get()), 0), page.Get());
    GCountedHandle end(new GDocumentEnd);
    table.EndDocument(static_cast<GCommand*>(end.Get()));
    // This covers "initialize fails" too: a module that answered 3 is still terminated once.
    EXPECT_EQ(probe().terminates, c.initializes);
  }
}

TEST_F(ExtensionTable, NoSettingsCompositeMeansNoExtensions) {
  Name({{0, "PjlExt", "pjlextension.so", 8}});
  GExtensionTable table(&host_);
  table.StartDocument(Start());
  EXPECT_EQ(table.GetCount(), 1);
  GCountedHandle end(new GDocumentEnd);
  table.EndDocument(static_cast<GCommand*>(end.Get()));
  // The table has already served a document with one extension, so a count of 0 below shows that
  // nothing of it was left over.
  host_.hasSettings = false;
  EXPECT_EQ(table.FindExtensionSettings(), 0);
  *TrvTestExtensionProbe() = ExtensionProbe();
  GDocumentStart* start = Start();
  table.StartDocument(start);
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.GetContext()->count, 0);
  EXPECT_EQ(probe().initializes, 0);
  EXPECT_TRUE(Lines(start, 985).empty());
  // Both calls answer 1 although the table holds no entry of that name.
  EXPECT_EQ(table.RegisterExtension("PjlExt"), 1);
  EXPECT_EQ(table.UnregisterExtension("PjlExt"), 1);
}

TEST_F(ExtensionTable, EntryTextsAreCutToTheirFields) {
  std::string longName(50, 'n');
  std::string longModule(45, 'm');
  Name({{0, longName.c_str(), longModule.c_str(), 0}});
  GExtensionTable table(&host_);
  table.StartDocument(Start());
  const GExtensionEntry* entry = table.GetEntry(0);
  ASSERT_NE(entry, nullptr);
  // 50 characters are cut to 39 and 45 to 29, each text still ending in its zero.
  EXPECT_EQ(std::string(entry->name), std::string(39, 'n'));
  EXPECT_EQ(std::string(entry->moduleName), std::string(29, 'm'));
  EXPECT_EQ(entry->flags, 0);
  EXPECT_EQ(entry->textA[0], '\0');
}

struct SettingsQueryCase {
  const char* name;
  const char* extension;
  // The size told to the call, not that of the real buffer, which has room for 8 characters and a
  // zero.
  uint16_t size;
  uint16_t answer;
  const char* buffer;  // what the buffer holds afterwards (it starts as "########")
};

TEST_F(ExtensionTable, SettingsQueryAnswers) {
  // Slots 1 and 2 share a name to show which one wins, and slot 3 gets no settings string below.
  Name({{0, "First", "none.so", 0},
        {1, "Second", "none.so", 0},
        {2, "Second", "none.so", 0},
        {3, "Empty", "none.so", 0}});
  GiveSettings({{0, "ABCD"}, {1, "old"}, {2, "WXYZ"}});
  GExtensionTable table(&host_);
  table.StartDocument(Start());
  // For "ABCD", size 4 fits exactly and answers 0. Size 5 copies the same four bytes, adds no
  // ending zero and answers 11. Size 3 copies "ABC" and answers 2. Where nothing matches, the
  // answer is 10 and the buffer is left alone.
  const std::vector<SettingsQueryCase> cases = {
      {"exactly the length", "First", 4, 0, "ABCD####"},
      {"one byte larger", "First", 5, 11, "ABCD####"},
      {"one byte smaller", "First", 3, 2, "ABC#####"},
      {"a later match replaces an earlier", "Second", 8, 11, "WXYZ####"},
      {"no settings string", "Empty", 8, 10, "########"},
      {"unknown name", "Third", 8, 10, "########"},
      {"names are case-sensitive", "first", 8, 10, "########"},
  };
  for (const SettingsQueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[9] = "########";
    EXPECT_EQ(QXDrv_GetExtSettings(buffer, c.size, c.extension, &table), c.answer);
    EXPECT_STREQ(buffer, c.buffer);
  }
  char buffer[9] = "########";
  // A valid address with no table behind it, which has to be refused as a handle.
  int notATable = 0;
  EXPECT_EQ(QXDrv_GetExtSettings(buffer, 8, "First", &notATable), kExtensionBadArgument);
  EXPECT_EQ(QXDrv_GetExtSettings(buffer, 8, nullptr, &table), kExtensionBadArgument);
  EXPECT_EQ(QXDrv_GetExtSettings(nullptr, 8, "First", &table), kExtensionBadArgument);
  EXPECT_STREQ(buffer, "########");
}

TEST_F(ExtensionTable, HandlesOfDestroyedTablesAreRefused) {
  Name({{0, "PjlExt", "pjlextension.so", kExtensionLoadsModule}});
  GiveSettings({{0, "ABCD"}});
  GExtensionTable* table = new GExtensionTable(&host_);
  table->StartDocument(Start());
  ASSERT_EQ(probe().handle, table);
  // Exactly the four bytes of "ABCD" with no room for a zero, so it must not be read as a C
  // string.
  char buffer[4];
  EXPECT_EQ(QXDrv_GetExtSettings(buffer, 4, "PjlExt", probe().handle), 0);
  // The handle the extension was given, kept as the number it is: the table behind it goes.
  const uintptr_t kept = reinterpret_cast<uintptr_t>(probe().handle);
  delete table;
  void* stale = reinterpret_cast<void*>(kept);
  // The memory behind the handle is gone, so the lookup may go by the address alone and must not
  // read through it.
  EXPECT_EQ(GExtensionTable::FromHandle(stale), nullptr);
  EXPECT_EQ(QXDrv_GetExtSettings(buffer, 4, "PjlExt", stale), kExtensionBadArgument);
}

TEST_F(ExtensionTable, QueryInterfaceAndSetSettings) {
  void* functions[3] = {};
  EXPECT_EQ(QXDrv_QueryInterface(2, functions), kExtensionUnsupported);
  // The array started out as nulls, so this shows that a refused request writes nothing.
  EXPECT_EQ(functions[0], nullptr);
  EXPECT_EQ(QXDrv_QueryInterface(50, functions), 0);
  // Modules pick the functions by position, so this order has to stay as it is.
  EXPECT_EQ(functions[0], reinterpret_cast<void*>(&QXDrv_GetValue));
  EXPECT_EQ(functions[1], reinterpret_cast<void*>(&QXDrv_GetExtSettings));
  EXPECT_EQ(functions[2], reinterpret_cast<void*>(&QXDrv_SetExtSettings));
  EXPECT_EQ(QXDrv_SetExtSettings(nullptr, nullptr, nullptr, nullptr), kExtensionUnsupported);
}

// Modules find the exports by their plain names: there is no decoration on this platform.
TEST_F(ExtensionTable, ExportsArePlainCSymbols) {
  // RTLD_DEFAULT searches the program's dynamic symbols, so the test program has to export these
  // functions for the lookup to find them.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "QXDrv_QueryInterface"), reinterpret_cast<void*>(&QXDrv_QueryInterface));
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "QXDrv_GetValue"), reinterpret_cast<void*>(&QXDrv_GetValue));
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "QXDrv_GetExtSettings"), reinterpret_cast<void*>(&QXDrv_GetExtSettings));
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "QXDrv_SetExtSettings"), reinterpret_cast<void*>(&QXDrv_SetExtSettings));
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "_QXDrv_QueryInterface@8"), nullptr);
}

}  // namespace
