// One INI document in memory: sections of keys with value texts, parsed byte by
// byte with the runner's lenient rules (comments with '#' or ';', quoted values,
// first section and first key win on repeats, text before the first header ignored).
// Names are case-sensitive. Sections and keys keep their creation order by id. This
// is the reading half the runner needs for options.ini; nothing here writes.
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

class IniFile {
public:
  // An empty document without a file name.
  IniFile() = default;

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

private:
  class Parser;
  std::map<std::string, IniSection> m_sections;
  int32_t m_nextSectionId = 0;
};
