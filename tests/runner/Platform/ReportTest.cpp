// The platform report hook: texts arrive formatted with their kind, and a runtime
// reset puts the runner's own hook back, so an error text surfaces as a script error.
#include <gtest/gtest.h>

#include <string>

#include "Code/Exception.h"
#include "Platform/Report.h"
#include "Runtime/Runtime.h"

namespace {

PlatformReportKind g_kind;
std::string g_text;
void Record(PlatformReportKind kind, const char* text) {
  g_kind = kind;
  g_text = text;
}

TEST(PlatformReport, TheHookGetsTheFormattedTextAndTheRunnersHookComesBackOnReset) {
  Platform_SetReportHook(Record);
  Platform_Report(PlatformReportKind::Output, "%s = %d\n", "free", 12);
  EXPECT_EQ(g_kind, PlatformReportKind::Output);
  EXPECT_EQ(g_text, "free = 12\n");

  Runtime_Reset();
  g_text.clear();
  try {
    Platform_Report(PlatformReportKind::Error, "bad size %d\n", 7);
    ADD_FAILURE() << "no error raised";
  } catch (const KXRILException& e) {
    EXPECT_STREQ(e.Message(), "bad size 7\n");
  }
  EXPECT_EQ(g_text, "");
}

} // namespace
