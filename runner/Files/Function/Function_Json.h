// The JSON built-ins: json_stringify and json_parse (structs, arrays, booleans) and
// json_encode and json_decode (ds maps and lists held by marks). The conversions
// themselves are in Code/Json.h. Main thread only.
#pragma once

#include "Code/Builtins.h"

// The built-in bodies, registered by the "File.." family.
void F_JsonStringify(const BuiltinCall& call);
void F_JsonParse(const BuiltinCall& call);
void F_JsonEncode(const BuiltinCall& call);
void F_JsonDecode(const BuiltinCall& call);
