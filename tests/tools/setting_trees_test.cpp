// The shipped model against the engine's reads: every key the engine reads is in the tree where
// it reads it, or is one the model leaves out on purpose (and then is really absent).  A model
// with a key moved to another tree fails the walk.
#include "engine/core/setting_trees.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/printer.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_settings.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/corvane9100.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const GChildVector* ChildrenOf(const MPersistentObject* object) {
  if (const MPersistentComposite* composite = DynCast<MPersistentComposite>(object)) return &composite->Children();
  if (const GAttributeComposite* composite = DynCast<GAttributeComposite>(object)) return &composite->Children();
  return nullptr;
}

MPersistentObject* DirectChild(const MPersistentObject* parent, int32_t key) {
  const GChildVector* children = ChildrenOf(parent);
  if (!children) return nullptr;
  for (uint32_t i = 0; i < children->Count(); ++i) {
    if (children->ObjectAt(i)->GetKey() == key) return children->ObjectAt(i);
  }
  return nullptr;
}

// A configuration and the configurations merged into it, depth first: a peripheral's effective
// configuration holds its own one and those of its sub-peripherals as children.
std::vector<const MPersistentObject*> Layers(const MPersistentObject* configuration) {
  std::vector<const MPersistentObject*> layers;
  if (!configuration) return layers;
  layers.push_back(configuration);
  const GChildVector* children = ChildrenOf(configuration);
  for (uint32_t i = 0; children && i < children->Count(); ++i) {
    if (!IsA<GConfiguration>(children->ObjectAt(i))) continue;
    for (const MPersistentObject* layer : Layers(children->ObjectAt(i))) layers.push_back(layer);
  }
  return layers;
}

// The places where a tree's keys stand, found with the accessors the engine uses.  The printer
// attributes are the printer's configuration with its sub-peripherals' configurations merged in,
// so their keys stand in any of the merged configurations; the printer's stages are known by
// their own keys.
struct ModelTrees {
  explicit ModelTrees(MPersistentObject& root) : root(&root) {
    // The peripheral tree keeps its stages as peripherals, not as a child list.
    MPersistentObject* tree = DirectChild(&root, keys::datafile::kPeripheralTree);
    printer = DynCast<GPrinter>(tree ? tree->FindByKey(keys::peripherals::kPrinter) : nullptr);
    if (!printer) return;
    GState* state = printer->GetDefaultState();
    document = DirectChild(state, keys::peripheral::kDocumentState);
    page = DirectChild(state, keys::peripheral::kPageState);
    attributes = printer->GetConfiguration();
    defaults = attributes ? attributes->FindByKey(keys::settings::kPrinterDefaults) : nullptr;
    GPeripheral* generator = printer->GetGenerator();
    generatorConfiguration = generator ? generator->GetConfiguration() : nullptr;
  }

  std::vector<const MPersistentObject*> Places(SettingTree tree) const {
    switch (tree) {
      case SettingTree::kDataFile:
        return {root};
      case SettingTree::kPrinterPeripheral:
        return {printer->GetGenerator(), printer->GetPJLWriter()};
      case SettingTree::kDocumentState:
        return {document};
      case SettingTree::kPageState:
        return {page};
      case SettingTree::kPrinterDefaults:
        return {defaults};
      case SettingTree::kJobAttributes:
        return {DirectChild(defaults, keys::settings::kJobAttributes)};
      case SettingTree::kPrinterOptions:
        return {DirectChild(defaults, keys::settings::kPrinterOptions)};
      case SettingTree::kStreamOptions:
        return {DirectChild(defaults, keys::settings::kStreamOptions)};
      case SettingTree::kGeneratorConfiguration:
        return Layers(generatorConfiguration);
      case SettingTree::kPjlConfiguration: {
        GPeripheral* pjl = printer->GetPJLWriter();
        return Layers(pjl ? pjl->GetConfiguration() : nullptr);
      }
      case SettingTree::kPrinterAttributes:
        return Layers(attributes);
    }
    return {};
  }

  const MPersistentObject* Find(const EngineRead& read) const {
    for (const MPersistentObject* place : Places(read.tree)) {
      if (read.tree == SettingTree::kPrinterPeripheral) {
        if (place && place->GetKey() == read.key) return place;
        continue;
      }
      const MPersistentObject* holder = read.parent ? DirectChild(place, read.parent) : place;
      if (MPersistentObject* found = DirectChild(holder, read.key)) return found;
    }
    return nullptr;
  }

  MPersistentObject* root;
  GPrinter* printer = nullptr;
  const MPersistentObject* document = nullptr;
  const MPersistentObject* page = nullptr;
  GConfiguration* attributes = nullptr;
  const MPersistentObject* defaults = nullptr;
  const MPersistentObject* generatorConfiguration = nullptr;
};

// What the walk finds wrong, one line a key: a read key missing from its tree, or a key listed as
// left out that the model holds after all.
std::vector<std::string> Walk(MPersistentObject& root) {
  ModelTrees trees(root);
  std::vector<std::string> faults;
  if (!trees.printer) return {"no printer peripheral in the peripheral tree"};
  for (const EngineRead& read : enginereads::kTable) {
    const bool found = trees.Find(read) != nullptr;
    const std::string where = "tree " + std::to_string(static_cast<int>(read.tree)) +
                              (read.parent ? " group " + std::to_string(read.parent) : std::string()) + " key " +
                              std::to_string(read.key);
    if (!read.absentDefault && !found) faults.push_back(where + ": read by the engine, missing from the model");
    if (read.absentDefault && found) faults.push_back(where + ": listed as left out, but the model holds it");
  }
  return faults;
}

MPersistentObject* RestoreShippedModel() {
  const std::vector<uint8_t> bytes = FileByteVector(TRV_DRIVER_DATA_FILE);
  RWMemInBuf buffer(bytes.data(), bytes.size());
  RWbistream stream(&buffer);
  MPersistentObject* object = RestoreObjectAs<MPersistentObject>(stream);
  if (stream.fail()) {
    delete object;
    return nullptr;
  }
  return object;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(SettingTrees, ShippedModelHoldsEveryKeyWhereTheEngineReadsIt) {
  std::unique_ptr<MPersistentObject> root(RestoreShippedModel());
  ASSERT_NE(root, nullptr) << "cannot restore " << TRV_DRIVER_DATA_FILE;
  std::vector<std::string> faults = Walk(*root);
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Every DEVMODE field's setting stands where the DEVMODE table says, or is a key the engine
// table lists as left out of the model in that tree.
TEST(SettingTrees, DevModeFieldsFindTheirSettingsInTheShippedModel) {
  std::unique_ptr<MPersistentObject> root(RestoreShippedModel());
  ASSERT_NE(root, nullptr) << "cannot restore " << TRV_DRIVER_DATA_FILE;
  ModelTrees trees(*root);
  for (const DevModeSetting& setting : devmodesettings::kAll) {
    const EngineRead read{setting.tree, setting.parent, setting.key, nullptr};
    if (trees.Find(read)) continue;
    bool leftOut = false;
    for (const EngineRead& listed : enginereads::kTable) {
      leftOut |= listed.tree == setting.tree && listed.parent == setting.parent && listed.key == setting.key &&
                 listed.absentDefault != nullptr;
    }
    EXPECT_TRUE(leftOut) << "DEVMODE field 0x" << std::hex << setting.field << std::dec << ": key " << setting.key
                         << " is neither in its tree nor listed as left out";
  }
}

// Moving a key between trees, each way the defects of a model go: the walk names the key.
TEST(SettingTrees, KeyMovedToAnotherTreeFailsTheWalk) {
  struct Move {
    int32_t key;
    SettingTree from;
    SettingTree to;
  };
  const Move moves[] = {
      {keys::document::kDuplex, SettingTree::kDocumentState, SettingTree::kJobAttributes},
      {keys::job::kCopies, SettingTree::kJobAttributes, SettingTree::kDocumentState},
      {keys::streamoptions::kTaggedStream, SettingTree::kStreamOptions, SettingTree::kPrinterOptions},
  };
  for (const Move& move : moves) {
    std::unique_ptr<MPersistentComposite> root(BuildCorvane9100DataFile());
    ModelTrees trees(*root);
    auto place = [&](SettingTree tree) { return const_cast<MPersistentObject*>(trees.Places(tree).front()); };
    MPersistentObject* from = place(move.from);
    MPersistentObject* to = place(move.to);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    ASSERT_NE(DirectChild(from, move.key), nullptr) << move.key;
    to->AddChild(from->RemoveDescendantByKey(move.key));
    std::vector<std::string> faults = Walk(*root);
    ASSERT_FALSE(faults.empty()) << move.key;
    EXPECT_NE(Joined(faults).find("key " + std::to_string(move.key) + ":"), std::string::npos) << Joined(faults);
  }
}

// A key the table lists as left out that a model holds is a stale line of the table.
TEST(SettingTrees, KeyListedAsLeftOutButHeldFailsTheWalk) {
  std::unique_ptr<MPersistentComposite> root(BuildCorvane9100DataFile());
  ModelTrees trees(*root);
  const_cast<MPersistentObject*>(trees.document)->AddChild(new GValueAttribute(0, keys::document::kPrintMode));
  std::vector<std::string> faults = Walk(*root);
  ASSERT_EQ(faults.size(), 1u) << Joined(faults);
  EXPECT_NE(faults[0].find("listed as left out"), std::string::npos);
}

}  // namespace
