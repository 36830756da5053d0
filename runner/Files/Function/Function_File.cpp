// The "File.." family: file, INI, HTTP, JSON and zip built-ins and the small ones beside
// them, in the runner's fixed order. Built-ins whose modules do not exist yet join at
// their places in this table when they arrive (the file_* and filename_* names first,
// then parameters and the environment, the ini_* names, http_*, json_*, zip_*, load_csv).
#include "Code/Builtins.h"
#include "Function/Function_Ini.h"
#include "Function/Function_Init.h"
#include "Function/Function_Json.h"

namespace {

const BuiltinReg kFileBuiltins[] = {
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
    {"json_encode", -1, Builtin<&F_JsonEncode>},
    {"json_decode", 1, Builtin<&F_JsonDecode>},
    {"json_stringify", -1, Builtin<&F_JsonStringify>},
    {"json_parse", 1, Builtin<&F_JsonParse>},
};

} // namespace

void Function_File_Init() { Function_AddTable(kFileBuiltins); }
