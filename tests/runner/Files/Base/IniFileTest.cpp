// The INI reader's lenient rules, case by case: comments, quoting, repeated sections
// and keys, keys that run across lines, the byte-order mark, and text before the
// first header.
#include "Base/IniFile.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFile, ParsesByTheReadersRules) {
  struct Case {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    const char* value; // null: the key is absent
  } cases[] = {
      {"spaces and a comment", "[a]\nk = v ; note\n", "a", "k", "v"},
      {"quoted keeps ; and #", "[a]\nk=\"x;y#z\"\n", "a", "k", "x;y#z"},
      {"unquoted ends at ;", "[a]\nk=x;y\n", "a", "k", "x"},
      {"single quotes", "[a]\nk='v w'  trailing\n", "a", "k", "v w"},
      {"= then line end stores nothing", "[a]\nk=\nj=1\n", "a", "k", nullptr},
      {"= then comment stores nothing", "[a]\nk= ; c\nj=1\n", "a", "k", nullptr},
      {"two quotes: empty value", "[a]\nk=\"\"\n", "a", "k", ""},
      {"= at the very end: empty value", "[a]\nk=", "a", "k", ""},
      {"comment line with LF alone", "[a]\n;c\nkey=1\n", "a", "key", "1"},
      {"comment line with CR LF", "[a]\r\n# c\r\nkey=1\r\n", "a", "key", "1"},
      {"second [a] loses its keys", "[a]\nk=1\n[a]\nj=2\n", "a", "j", nullptr},
      {"first value of a key stays", "[a]\nk=1\nk=2\n", "a", "k", "1"},
      {"stray line joins the next key", "[a]\noops\nk=1\n", "a", "oops\nk", "1"},
      {"byte-order mark skipped", "\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "1"},
      {"text before the first header", "k=1\n[a]\nj=2\n", "a", "k", nullptr},
      {"no header at all", "k=1\n", "a", "k", nullptr},
      {"names are case-sensitive", "[a]\nK=1\n", "a", "k", nullptr},
      {"section name untrimmed", "[ a ]\nk=1\n", " a ", "k", "1"},
      {"unclosed quote runs to line end", "[a]\nk=\"abc\nj=2\n", "a", "k", "abc"},
      {"trailing blanks trimmed", "[a]\nk=v \t\n", "a", "k", "v"},
  };
  for (const Case& c : cases) {
    IniFile ini;
    ini.ParseText(std::string(c.text));
    const IniKey* key = ini.GetValue(c.section, c.key);
    if (!c.value) {
      EXPECT_EQ(key, nullptr) << c.what;
    } else {
      ASSERT_NE(key, nullptr) << c.what;
      EXPECT_EQ(key->value, c.value) << c.what;
    }
  }
}

TEST(IniFile, TwoByteMarkIsNotSkippedAndSectionsKeepTheirOrder) {
  IniFile partial;
  partial.ParseText(std::string("\xEF\xBB[z]\nk=1\n[b]\n[a]\n"));
  ASSERT_NE(partial.GetValue("z", "k"), nullptr);
  std::vector<const IniSection*> order = partial.Sections();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0]->name, "z");
  EXPECT_EQ(order[1]->name, "b");
  EXPECT_EQ(order[2]->name, "a");
}

TEST(IniFile, AnyBytesGiveADocument) {
  // Every prefix of a text full of the reader's special characters.
  const std::string text = "[s]\n k = \"q ; # \n=[x]\r\n;c\r'v'=\n[t\n]=]\"#";
  for (size_t n = 0; n <= text.size(); ++n) {
    IniFile ini;
    ini.ParseText(text.data(), n);
    ini.Sections();
  }
  IniFile missing;
  EXPECT_FALSE(missing.LoadFile("/nonexistent/options.ini"));
  EXPECT_TRUE(missing.Sections().empty());
}

} // namespace

namespace {

TEST(IniFile, SerialisesInCreationOrderWithQuotedValuesAndCrLf) {
  IniFile ini;
  EXPECT_EQ(ini.Serialise(), "");
  ini.ParseText(std::string("[s]\nb=1\na = x;y\n[t]\nk='q'\n"));
  EXPECT_FALSE(ini.IsDirty());
  EXPECT_EQ(ini.Serialise(), "[s]\r\nb=\"1\"\r\na=\"x\"\r\n[t]\r\nk=\"q\"\r\n");
  // Delete and set again: the key moves to the end of its section.
  EXPECT_TRUE(ini.DeleteKey("s", "b"));
  EXPECT_TRUE(ini.IsDirty());
  ini.SetValue("s", "b", "2");
  ini.SetValue("u", "v", nullptr);
  EXPECT_EQ(ini.Serialise(), "[s]\r\na=\"x\"\r\nb=\"2\"\r\n[t]\r\nk=\"q\"\r\n[u]\r\nv=\"\"\r\n");
  EXPECT_FALSE(ini.IsDirty());
  EXPECT_FALSE(ini.DeleteKey("s", "missing"));
  EXPECT_FALSE(ini.DeleteSection("missing"));
  EXPECT_FALSE(ini.IsDirty());
  EXPECT_TRUE(ini.DeleteSection("t"));
  EXPECT_EQ(ini.Serialise(), "[s]\r\na=\"x\"\r\nb=\"2\"\r\n[u]\r\nv=\"\"\r\n");
  EXPECT_FALSE(ini.SetValue(nullptr, "k", "v"));
}

TEST(IniFile, AValueWithAQuoteIsWrittenAsItIsAndReadsBackCut) {
  IniFile ini;
  ini.SetValue("s", "k", "a\"b;#");
  std::string text = ini.Serialise();
  EXPECT_EQ(text, "[s]\r\nk=\"a\"b;#\"\r\n");
  IniFile again;
  again.ParseText(text);
  EXPECT_EQ(again.GetValue("s", "k")->value, "a");
}

TEST(IniFile, LineEndsInsideNamesAndValuesAreWrittenAsSpaces) {
  IniFile ini;
  ini.SetValue("s\n[evil]", "k\r\nx", "a\nadmin=1");
  std::string text = ini.Serialise();
  EXPECT_EQ(text, "[s [evil]]\r\nk  x=\"a admin=1\"\r\n");
  // The document keeps what was set; only the file text changes.
  EXPECT_NE(ini.GetValue("s\n[evil]", "k\r\nx"), nullptr);
  IniFile again;
  again.ParseText(text);
  EXPECT_EQ(again.Sections().size(), 1u);
  EXPECT_EQ(again.GetValue("s [evil]", "admin"), nullptr);
}

std::string g_written;
int g_writes = 0;
bool g_writeFails = false;
bool ReadNothing(const char*, bool, std::string*) { return false; }
bool RecordWrite(const char*, const std::string& text) {
  g_written = text;
  ++g_writes;
  return !g_writeFails;
}
const IniFileStore kRecordingStore = {ReadNothing, RecordWrite};

TEST(IniFile, SystemCommandFlushWritesAtOnceAndStoresNothing) {
  g_writes = 0;
  IniFile ini("x.ini", &kRecordingStore);
  ini.SetValue("a", "k", "1");
  ini.SetValue("SYSTEM_COMMAND", "OTHER", "NOW");
  ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "LATER");
  EXPECT_EQ(g_writes, 0);
  ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
  EXPECT_EQ(g_writes, 1);
  EXPECT_EQ(g_written, "[a]\r\nk=\"1\"\r\n");
  EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
  ini.Serialise(); // nothing changed since the flush
  EXPECT_EQ(g_writes, 1);
  // A nameless document is never written.
  IniFile nameless;
  nameless.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
  EXPECT_EQ(g_writes, 1);
}

TEST(IniFile, AFailedWriteKeepsTheDocumentChanged) {
  g_writes = 0;
  g_writeFails = true;
  IniFile ini("x.ini", &kRecordingStore);
  ini.SetValue("a", "k", "1");
  EXPECT_EQ(ini.Serialise(), "[a]\r\nk=\"1\"\r\n");
  EXPECT_TRUE(ini.IsDirty());
  ini.Serialise();
  EXPECT_EQ(g_writes, 2); // tried again
  g_writeFails = false;
  ini.Serialise();
  EXPECT_FALSE(ini.IsDirty());
}

} // namespace
