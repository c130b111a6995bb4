// The Paper tab's builder: the paper size with its description and "Custom..." button, and the
// paper source.  The first-page, other-pages and back-cover controls and the paper type join
// them from their own builders' parts.
#include "ui/pages/document/papersizefeature.h"
#include "ui/pages/document/papersourcefeature.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/propertypage.h"

void BuildPaperTab(GPropertyPage& page, GUIContext& context) {
  page.AddWrapper(new GPaperSizeWrapper(&context));
  page.AddWrapper(new GCustomSizeButtonWrapper(&context));
  page.AddWrapper(new GPaperSourceWrapper(&context));
}
