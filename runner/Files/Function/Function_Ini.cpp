// The one open INI document. Closing serialises it (which writes a changed, named
// document to the save area) before it is destroyed; a document left open at a reset
// is dropped unwritten. Reads, writes and deletes without a document report the
// runner's texts and give their neutral values.
#include "Function/Function_Ini.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Base/IniFile.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "IO/FilePlaces.h"
#include "Platform/MemoryManager.h"

namespace {

std::unique_ptr<IniFile> g_current;

bool ReadFromPlaces(const char* name, bool bundleOnly, std::string* text) {
  int32_t length = 0;
  uint8_t* bytes = nullptr;
  if (!bundleOnly && File_ExistsInSaveArea(name))
    bytes = File_LoadFromSaveArea(name, &length);
  else
    bytes = File_LoadFromBundle(name, &length);
  if (!bytes) return false;
  text->assign(reinterpret_cast<const char*>(bytes), size_t(length));
  MemoryManager::Free(bytes);
  return true;
}

bool WriteToSaveArea(const char* name, const std::string& text) {
  if (File_SaveToSaveArea(name, text.data(), int64_t(text.size()))) return true;
  // The document stays changed; the script's call has no result to carry this.
  DebugConsole->Output("Error! failed to write INI file '%s'\n", name);
  return false;
}

const IniFileStore kSaveAreaStore = {ReadFromPlaces, WriteToSaveArea};

// Serialises (and so writes when changed) and destroys the open document.
std::string CloseCurrent() {
  if (!g_current) return "";
  std::string text = g_current->Serialise();
  g_current.reset();
  return text;
}

IniFile* Document(const char* errorText) {
  if (!g_current) Error_Report("%s", errorText);
  return g_current.get();
}

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

} // namespace

void Ini_Open(const char* name) {
  if (!name || !name[0]) return;
  CloseCurrent();
  g_current = std::make_unique<IniFile>(name, &kSaveAreaStore);
}

void Ini_OpenFromString(const char* text) {
  CloseCurrent();
  g_current = std::make_unique<IniFile>();
  if (text) g_current->ParseText(std::string(text));
}

double Ini_ReadReal(const char* section, const char* key, double defaultValue) {
  IniFile* ini = Document(kReadError);
  const IniKey* found = ini ? ini->GetValue(section, key) : nullptr;
  return found ? std::atof(found->value.c_str()) : defaultValue;
}

void Ini_WriteReal(const char* section, const char* key, double value) {
  IniFile* ini = Document(kWriteError);
  if (!ini) return;
  // "%f" of a large value runs to hundreds of digits: sized, never cut.
  int length = std::snprintf(nullptr, 0, "%f", value);
  std::string text(size_t(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "%f", value);
  ini->SetValue(section, key, text.c_str());
}

void F_IniOpen(const char* name) { Ini_Open(name); }
void F_IniOpenFromString(const char* text) { Ini_OpenFromString(text); }
std::string F_IniClose() { return CloseCurrent(); }

std::string F_IniReadString(const char* section, const char* key, const char* defaultText) {
  IniFile* ini = Document(kReadError);
  const IniKey* found = ini ? ini->GetValue(section, key) : nullptr;
  return found ? found->value : std::string(defaultText ? defaultText : "");
}

double F_IniReadReal(const char* section, const char* key, double defaultValue) {
  return Ini_ReadReal(section, key, defaultValue);
}

void F_IniWriteString(const char* section, const char* key, const char* value) {
  if (IniFile* ini = Document(kWriteError)) ini->SetValue(section, key, value);
}

void F_IniWriteReal(const char* section, const char* key, double value) { Ini_WriteReal(section, key, value); }

double F_IniKeyExists(const char* section, const char* key) {
  IniFile* ini = Document(kReadError);
  return ini && ini->GetValue(section, key) ? 1.0 : 0.0;
}

double F_IniSectionExists(const char* section) {
  IniFile* ini = Document(kReadError);
  return ini && ini->FindSection(section) ? 1.0 : 0.0;
}

void F_IniKeyDelete(const char* section, const char* key) {
  if (IniFile* ini = Document(kChangeError)) ini->DeleteKey(section, key);
}

void F_IniSectionDelete(const char* section) {
  if (IniFile* ini = Document(kChangeError)) ini->DeleteSection(section);
}

void IniBuiltins_ResetState() { g_current.reset(); }
