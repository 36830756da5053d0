// INI parsing and writing. The rules are lenient by design (a missing '=' joins lines
// into one key, a line end right after '=' drops the entry), and every read stays
// inside the text, so any byte sequence gives some document and never an error. The
// writer always produces the one canonical form.
#include "Base/IniFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

} // namespace

class IniFile::Parser {
public:
  Parser(IniFile* doc, const char* text, size_t length) : m_doc(doc), m_text(text), m_length(length) {}

  void Run() {
    if (m_length > 2 && uint8_t(m_text[0]) == 0xEF && uint8_t(m_text[1]) == 0xBB &&
        uint8_t(m_text[2]) == 0xBF)
      m_pos = 3;
    // Text before the first header belongs to no section and is ignored.
    if (!ReadSectionHeader()) return;
    while (m_pos < m_length) {
      SkipBlanks();
      if (m_pos >= m_length) return;
      if (m_text[m_pos] == '[') {
        if (!ReadSectionHeader()) return;
        continue;
      }
      if (!ReadKeyValue()) return;
    }
  }

private:
  // Moves over blanks and comments; answers whether a line end was passed.
  bool SkipBlanks() {
    bool crossedLine = false;
    while (m_pos < m_length) {
      char c = m_text[m_pos];
      if (IsBlank(c)) {
        crossedLine |= IsLineEnd(c);
        ++m_pos;
      } else if (c == '#' || c == ';') {
        // A comment runs to its line end; the line end itself is a blank.
        while (m_pos < m_length && !IsLineEnd(m_text[m_pos]))
          ++m_pos;
      } else {
        break;
      }
    }
    return crossedLine;
  }

  const char* Find(char c, size_t from) const {
    if (from >= m_length) return nullptr;
    return static_cast<const char*>(std::memchr(m_text + from, c, m_length - from));
  }

  bool ReadSectionHeader() {
    SkipBlanks();
    const char* open = Find('[', m_pos);
    if (!open) return false;
    size_t nameStart = size_t(open - m_text) + 1;
    const char* close = Find(']', nameStart);
    if (!close) return false;
    std::string name(m_text + nameStart, size_t(close - m_text) - nameStart);
    m_pos = size_t(close - m_text) + 1;
    auto [it, added] = m_doc->m_sections.try_emplace(name);
    if (added) {
      it->second.name = name;
      it->second.id = m_doc->m_nextSectionId++;
      m_section = &it->second;
    } else {
      m_section = nullptr; // a repeated header: its keys are dropped, the first section stays
    }
    return true;
  }

  bool ReadKeyValue() {
    const char* equals = Find('=', m_pos);
    if (!equals) return false;
    size_t keyEnd = size_t(equals - m_text);
    size_t keyStart = m_pos;
    while (keyEnd > keyStart &&
           (IsBlank(m_text[keyEnd - 1]) || m_text[keyEnd - 1] == '#' || m_text[keyEnd - 1] == ';'))
      --keyEnd;
    std::string key(m_text + keyStart, keyEnd - keyStart);
    m_pos = size_t(equals - m_text) + 1;

    // A line end before any value drops the entry (an empty value is written "").
    if (SkipBlanks()) return true;

    std::string value;
    if (m_pos < m_length && (m_text[m_pos] == '"' || m_text[m_pos] == '\'')) {
      char quote = m_text[m_pos++];
      size_t start = m_pos;
      while (m_pos < m_length && m_text[m_pos] != quote && !IsLineEnd(m_text[m_pos]))
        ++m_pos;
      value.assign(m_text + start, m_pos - start);
      if (m_pos < m_length && m_text[m_pos] == quote)
        while (m_pos < m_length && !IsLineEnd(m_text[m_pos]))
          ++m_pos;
    } else {
      size_t start = m_pos;
      while (m_pos < m_length && !IsLineEnd(m_text[m_pos]) && m_text[m_pos] != '#' && m_text[m_pos] != ';')
        ++m_pos;
      size_t end = m_pos;
      while (end > start && (m_text[end - 1] == ' ' || m_text[end - 1] == '\t'))
        --end;
      value.assign(m_text + start, end - start);
    }

    if (m_section) {
      auto [it, added] = m_section->keys.try_emplace(key);
      if (added) {
        it->second.key = key;
        it->second.value = std::move(value);
        it->second.id = m_section->nextKeyId++;
      }
    }
    return true;
  }

  IniFile* m_doc;
  const char* m_text;
  size_t m_length;
  size_t m_pos = 0;
  IniSection* m_section = nullptr;
};

void IniFile::ParseText(const char* text, size_t length) {
  if (!text) return;
  Parser(this, text, length).Run();
}

bool IniFile::LoadFile(const char* path) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return false;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) return false;
  ParseText(text);
  return true;
}

const IniKey* IniFile::GetValue(const char* section, const char* key) const {
  const IniSection* s = FindSection(section);
  if (!s || !key) return nullptr;
  auto it = s->keys.find(key);
  return it == s->keys.end() ? nullptr : &it->second;
}

const IniSection* IniFile::FindSection(const char* section) const {
  if (!section) return nullptr;
  auto it = m_sections.find(section);
  return it == m_sections.end() ? nullptr : &it->second;
}

std::vector<const IniSection*> IniFile::Sections() const {
  std::vector<const IniSection*> out;
  for (const auto& [name, section] : m_sections)
    out.push_back(&section);
  std::sort(out.begin(), out.end(), [](const IniSection* a, const IniSection* b) { return a->id < b->id; });
  return out;
}

IniFile::IniFile(const char* name, const IniFileStore* store, bool bundleOnly)
    : m_name(name ? name : ""), m_hasName(name != nullptr), m_store(store) {
  std::string text;
  if (m_hasName && store && store->read && store->read(m_name.c_str(), bundleOnly, &text)) ParseText(text);
}

bool IniFile::SetValue(const char* section, const char* key, const char* value) {
  if (!section || !key) return false;
  m_dirty = true;
  if (std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    if (std::strcmp(key, "INI_FILE_FLUSH") == 0 && value && std::strcmp(value, "NOW") == 0) Serialise();
    return true;
  }
  auto [sit, newSection] = m_sections.try_emplace(section);
  IniSection& s = sit->second;
  if (newSection) {
    s.name = section;
    s.id = m_nextSectionId++;
  }
  auto [kit, newKey] = s.keys.try_emplace(key);
  if (newKey) {
    kit->second.key = key;
    kit->second.id = s.nextKeyId++;
  }
  kit->second.value = value ? value : "";
  return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
  if (!section || !key) return false;
  auto sit = m_sections.find(section);
  if (sit == m_sections.end() || sit->second.keys.erase(key) == 0) return false;
  m_dirty = true;
  return true;
}

bool IniFile::DeleteSection(const char* section) {
  if (!section || m_sections.erase(section) == 0) return false;
  m_dirty = true;
  return true;
}

std::string IniFile::Serialise() {
  size_t length = 0;
  for (const auto& [name, section] : m_sections) {
    length += name.size() + 4;
    for (const auto& [k, key] : section.keys)
      length += k.size() + key.value.size() + 5;
  }
  std::string text;
  text.reserve(length);
  // A line end inside a name or value (a player's name, text from the network) would
  // start a line of its own in the file, a section or key the game never wrote: each
  // goes out as a space, keeping the lengths.
  auto put = [&text](const std::string& part) {
    for (char c : part)
      text += IsLineEnd(c) ? ' ' : c;
  };
  std::vector<const IniKey*> keys;
  for (const IniSection* section : Sections()) {
    text += '[';
    put(section->name);
    text += "]\r\n";
    keys.clear();
    for (const auto& [k, key] : section->keys)
      keys.push_back(&key);
    std::sort(keys.begin(), keys.end(), [](const IniKey* a, const IniKey* b) { return a->id < b->id; });
    for (const IniKey* key : keys) {
      put(key->key);
      text += "=\"";
      put(key->value);
      text += "\"\r\n";
    }
  }
  // A write that fails leaves the document changed, so the next close or flush tries
  // again.
  if (m_dirty && m_hasName && m_store && m_store->write)
    m_dirty = !m_store->write(m_name.c_str(), text);
  else
    m_dirty = false;
  return text;
}
