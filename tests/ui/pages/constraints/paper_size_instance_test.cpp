// The paper-size constraint over the UI driver instance of the shipped printer: the spooler's
// forms that the model maps and that lie within its limits are the usable sizes.
#include "engine/core/attribute_composite.h"
#include "engine/core/value_attribute.h"
#include "engine/services/identity.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/ui_driver_instance.h"
#include "ui/pages/constraints/paper_constraints.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

#include <memory>

using namespace uitest;

namespace {

// Runs the paper size constraint through a table of settings on one driver instance and checks
// what it leaves behind. Each row starts from fresh default settings, overwrites four keys, then
// propagates once through a context that holds only this constraint. The outcome is read from two
// places: the settings give the size and Print Document On, and the UI state gives the level and
// number of the note. The instance is shared by the rows and released by its id at the end.
struct Case {
  const char* name;
  int16_t printDocumentOn;  // 270
  int16_t largePaper;       // 915
  int16_t size;             // 260
  int16_t fitSize;          // 272
  int16_t sizeAfter;
  int16_t printDocumentOnAfter;
  int16_t level;    // 70
  int16_t message;  // 71
};

constexpr int16_t kTabloid = 21;  // beyond the printer's largest size; no form of the model

TEST_F(InstanceTest, PaperSizeKeepsToTheUsableForms) {
  HANDLE printer = Open();
  uint32_t id = 0;
  auto* instance = dynamic_cast<GUIDriverInstance*>(
      server_->GetUIInstance(new GPrinterIdentity(printer, RWWString(kPrinter), nullptr), &id));
  ASSERT_NE(instance, nullptr);
  // The default paper depends on the locale, so the last row takes it from the instance instead of
  // naming a size.
  int16_t defaultPaper = int16_t(instance->GetLocaleMediaClass());

  // With Print Document On off, 21 gives way to the fit size 23. With it on, 21 stays and the note
  // appears, unless size and fit size are equal.
  const Case cases[] = {
      {"Letter is usable", 0, 1, 1, 23, 1, 0, 0, 0},
      {"A4 is usable", 0, 1, 23, 1, 23, 0, 0, 0},
      {"11x17 is no form: the Print Document On size", 0, 1, kTabloid, 23, 23, 0, 0, 0},
      {"printed on Letter: note 5301", 1, 1, kTabloid, 1, kTabloid, 1, 1, 5301},
      {"A4 printed on Letter: note 5301", 1, 1, 23, 1, 23, 1, 1, 5301},
      {"A4 printed on A4: no note", 1, 1, 23, 23, 23, 1, 0, 0},
      {"without large paper: the default paper, Print Document On off", 1, 0, kTabloid, 23, defaultPaper, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GAttributeComposite* settings = instance->CreateDefaultSettings();
    ASSERT_NE(settings, nullptr);
    const std::pair<int32_t, int16_t> values[] = {
        {270, c.printDocumentOn}, {915, c.largePaper}, {260, c.size}, {272, c.fitSize}};
    for (const auto& [key, value] : values) {
      // The value is overwritten in place, so the default settings must already hold the key.
      auto* attribute = DynCast<GValueAttribute>(settings->FindByKey(key));
      ASSERT_NE(attribute, nullptr) << key;
      attribute->SetValue(value);
    }
    GUIData data{};
    data.size = sizeof(GUIData);
    data.driverObject = instance;
    data.settings = settings;
    {
      GUIContext context(&data);
      context.AddConstraint(new GPaperSizeConstraint(&context));
      context.PropagateChanges(1);
      GAttributeCursor cursor = context.GetSettingsCursor();
      int16_t value = -1;
      cursor.GetValue(260, &value);
      EXPECT_EQ(value, c.sizeAfter);
      cursor.GetValue(270, &value);
      EXPECT_EQ(value, c.printDocumentOnAfter);
      GAttributeCursor state = context.GetUIStateCursor();
      state.GetValue(UIStateKey(70), &value);
      EXPECT_EQ(value, c.level);
      state.GetValue(UIStateKey(71), &value);
      EXPECT_EQ(value, c.message);
    }
    // Deleted only after the inner block has destroyed the context that works on these settings.
    delete data.settings;
  }
  server_->ReleaseUIInstance(id);
}

}  // namespace
