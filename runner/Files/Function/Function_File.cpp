// The "File.." family: file, INI, HTTP, JSON and zip built-ins and the small ones beside
// them (command-line parameters, environment variables, CSV files), in the runner's
// fixed order.
#include "Base/RunnerSettings.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Function/Function_FileIO.h"
#include "Function/Function_Http.h"
#include "Function/Function_Ini.h"
#include "Function/Function_Init.h"
#include "Function/Function_Json.h"
#include "Function/Function_Zip.h"
#include "IO/Csv.h"
#include "Platform/Environment.h"
#include "Platform/MemoryManager.h"

namespace {

double ParameterCount() { return double(g_RunnerSettings.arguments.size()); }

std::string ParameterString(int32_t n) {
  const auto& arguments = g_RunnerSettings.arguments;
  return n >= 0 && size_t(n) < arguments.size() ? arguments[size_t(n)] : std::string();
}

std::string EnvironmentGetVariable(const char* name) {
  char* value = Env_GetVariable(name);
  std::string text = value ? value : "";
  MemoryManager::Free(value);
  return text;
}

RValue LoadCsv(const RValue& name) {
  RValue grid;
  if (name.Kind() != VALUE_STRING) {
    Value_AssignRef(&grid, REFTYPE_DS_GRID, -1);
    Error_Report("load_csv - parameter should be a filename");
    return grid;
  }
  Value_AssignRef(&grid, REFTYPE_DS_GRID, CSV_LoadToGrid(Value_CStringOrEmpty(&name)));
  return grid;
}

const BuiltinReg kFileBuiltins[] = {
    {"file_bin_open", 2, Builtin<&F_FileBinOpen>},
    {"file_bin_rewrite", 1, Builtin<&F_FileBinRewrite>},
    {"file_bin_close", 1, Builtin<&F_FileBinClose>},
    {"file_bin_position", 1, Builtin<&F_FileBinPosition>},
    {"file_bin_size", 1, Builtin<&F_FileBinSize>},
    {"file_bin_seek", 2, Builtin<&F_FileBinSeek>},
    {"file_bin_read_byte", 1, Builtin<&F_FileBinReadByte>},
    {"file_bin_write_byte", 2, Builtin<&F_FileBinWriteByte>},
    {"file_text_open_from_string", 1, Builtin<&F_FileTextOpenFromString>},
    {"file_text_open_read", 1, Builtin<&F_FileTextOpenRead>},
    {"file_text_open_write", 1, Builtin<&F_FileTextOpenWrite>},
    {"file_text_open_append", 1, Builtin<&F_FileTextOpenAppend>},
    {"file_text_close", 1, Builtin<&F_FileTextClose>},
    {"file_text_read_string", 1, Builtin<&F_FileTextReadString>},
    {"file_text_read_real", 1, Builtin<&F_FileTextReadReal>},
    {"file_text_readln", 1, Builtin<&F_FileTextReadln>},
    {"file_text_eof", 1, Builtin<&F_FileTextEof>},
    {"file_text_eoln", 1, Builtin<&F_FileTextEoln>},
    {"file_text_write_string", 2, Builtin<&F_FileTextWriteString>},
    {"file_text_write_real", 2, Builtin<&F_FileTextWriteReal>},
    {"file_text_writeln", 1, Builtin<&F_FileTextWriteln>},
    {"file_exists", 1, Builtin<&F_FileExists>},
    {"file_delete", 1, Builtin<&F_FileDelete>},
    {"file_rename", 2, Builtin<&F_FileRename>},
    {"file_copy", 2, Builtin<&F_FileCopy>},
    {"directory_exists", 1, Builtin<&F_DirectoryExists>},
    {"directory_create", 1, Builtin<&F_DirectoryCreate>},
    {"directory_destroy", 1, Builtin<&F_DirectoryDestroy>},
    {"file_find_first", 2, Builtin<&F_FileFindFirst>},
    {"file_find_next", 0, Builtin<&F_FileFindNext>},
    {"file_find_close", 0, Builtin<&F_FileFindClose>},
    {"file_attributes", 2, Builtin<&F_FileAttributes>},
    {"filename_name", 1, Builtin<&F_FilenameName>},
    {"filename_path", 1, Builtin<&F_FilenamePath>},
    {"filename_dir", 1, Builtin<&F_FilenameDir>},
    {"filename_drive", 1, Builtin<&F_FilenameDrive>},
    {"filename_ext", 1, Builtin<&F_FilenameExt>},
    {"filename_change_ext", 2, Builtin<&F_FilenameChangeExt>},
    {"parameter_count", 0, Builtin<&ParameterCount>},
    {"parameter_string", 1, Builtin<&ParameterString>},
    {"environment_get_variable", 1, Builtin<&EnvironmentGetVariable>},
    {"ini_open_from_string", 1, Builtin<&F_IniOpenFromString>},
    {"ini_open", 1, Builtin<&F_IniOpen>},
    {"ini_close", 0, Builtin<&F_IniClose>},
    {"ini_read_string", 3, Builtin<&F_IniReadString>},
    {"ini_read_real", 3, Builtin<&F_IniReadReal>},
    {"ini_write_string", 3, Builtin<&F_IniWriteString>},
    {"ini_write_real", 3, Builtin<&F_IniWriteReal>},
    {"ini_key_exists", 2, Builtin<&F_IniKeyExists>},
    {"ini_section_exists", 1, Builtin<&F_IniSectionExists>},
    {"ini_key_delete", 2, Builtin<&F_IniKeyDelete>},
    {"ini_section_delete", 1, Builtin<&F_IniSectionDelete>},
    {"http_post_string", 2, Builtin<&F_HttpPostString>},
    {"http_get", 1, Builtin<&F_HttpGet>},
    {"http_get_file", 2, Builtin<&F_HttpGetFile>},
    {"http_request", 4, F_HttpRequest},
    {"http_get_request_crossorigin", 0, Builtin<&F_HttpGetRequestCrossorigin>},
    {"http_set_request_crossorigin", 1, Builtin<&F_HttpSetRequestCrossorigin>},
    {"http_get_connect_timeout", 0, Builtin<&F_HttpGetConnectTimeout>},
    {"http_set_connect_timeout", 1, Builtin<&F_HttpSetConnectTimeout>},
    {"json_encode", -1, Builtin<&F_JsonEncode>},
    {"json_decode", 1, Builtin<&F_JsonDecode>},
    {"json_stringify", -1, Builtin<&F_JsonStringify>},
    {"json_parse", 1, Builtin<&F_JsonParse>},
    {"zip_unzip", 2, Builtin<&F_ZipUnzip>},
    {"zip_unzip_async", 2, Builtin<&F_ZipUnzipAsync>},
    {"zip_create", -1, F_ZipCreate},
    {"zip_add_file", 3, F_ZipAddFile},
    {"zip_save", 2, F_ZipSave},
    {"load_csv", 1, Builtin<&LoadCsv>},
};

} // namespace

void Function_File_Init() {
  FileBuiltins_ResetState();
  HttpBuiltins_ResetState();
  Function_AddTable(kFileBuiltins);
}
