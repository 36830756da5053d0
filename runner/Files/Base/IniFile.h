// One INI document in memory: sections of keys with value texts, parsed byte by
// byte with the runner's lenient rules (comments with '#' or ';', quoted values,
// first section and first key win on repeats, text before the first header ignored).
// Names are case-sensitive. Sections and keys keep their creation order by id, which
// is the order Serialise writes them in, one canonical form: "[name]" lines and
// key="value" lines, each ending in CR LF. A named document reads and writes its file
// through the store it was made with; the dirty flag says whether it changed since it
// was read or last serialised.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct IniKey {
  std::string key;
  std::string value; // empty text for an empty value
  int32_t id = 0;
};

struct IniSection {
  std::string name;
  int32_t id = 0;
  int32_t nextKeyId = 0;
  std::map<std::string, IniKey> keys;
};

// Where a named document's file is read from and written to (the file places give one).
struct IniFileStore {
  // The file's text: from the bundle only when bundleOnly, else the save area first
  // and then the bundle; false when neither has it.
  bool (*read)(const char* name, bool bundleOnly, std::string* text);
  // Writes the text as the whole file; false when it could not (the store reports it).
  bool (*write)(const char* name, const std::string& text);
};

class IniFile {
public:
  // An empty document without a file name.
  IniFile() = default;
  // A document for a file name, read now through the store (a file neither place has
  // gives an empty document).
  IniFile(const char* name, const IniFileStore* store, bool bundleOnly = false);
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;
  IniFile(IniFile&&) = default;
  IniFile& operator=(IniFile&&) = default;

  // Parses the text (length bytes; it need not be NUL-terminated) into this document.
  void ParseText(const char* text, size_t length);
  void ParseText(const std::string& text) { ParseText(text.data(), text.size()); }
  // Reads the whole file and parses it; false (and an empty document) when the file
  // cannot be read.
  bool LoadFile(const char* path);

  // The key, or null when the section or the key is missing.
  const IniKey* GetValue(const char* section, const char* key) const;
  // The section, or null.
  const IniSection* FindSection(const char* section) const;
  // Every section in creation order.
  std::vector<const IniSection*> Sections() const;

  // Marks the document changed, then creates the section and key when missing (each
  // after the existing ones) and sets the value (null: empty). In the section
  // "SYSTEM_COMMAND" nothing is stored: the key "INI_FILE_FLUSH" with the value "NOW"
  // writes the document out at once. False for a null section or key.
  bool SetValue(const char* section, const char* key, const char* value);
  // Remove a key or a whole section; false (and no change) when it is missing.
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);
  // The whole document in its canonical form, with CR and LF inside names and values
  // written as spaces. A changed document with a name is also written to its file;
  // the dirty flag is cleared unless that write failed.
  std::string Serialise();
  bool IsDirty() const { return m_dirty; }
  // The file name; null for a document made from text.
  const char* Name() const { return m_hasName ? m_name.c_str() : nullptr; }

private:
  class Parser;
  std::map<std::string, IniSection> m_sections;
  int32_t m_nextSectionId = 0;
  std::string m_name;
  bool m_hasName = false;
  bool m_dirty = false;
  const IniFileStore* m_store = nullptr;
};
