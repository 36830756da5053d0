// Bodies of the string building and splitting built-ins. Texts are built in
// std::string, so no width, precision or placeholder index given by a script can
// overrun a buffer: string_format sizes its text before printing it.
#include "Function/StringBuild.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Code/Array.h"
#include "Code/ArrayRange.h"
#include "Code/Exception.h"
#include "Code/ValueText.h"
#include "Debug/Console.h"
#include "Support/Utf8.h"

namespace {

// Texts are copied as they are read: a struct's toString may run script code that
// changes the array or drops a string read before.
using Texts = std::vector<std::string>;

// The text of every element of an array value (null array: none).
Texts ElementTexts(const RValue* arrayValue) {
  Texts texts;
  ValueArray* a = arrayValue->arr;
  for (int32_t i = 0; a && i < a->length; ++i)
    texts.push_back(Arg_GetString(a->items, i));
  return texts;
}

Texts ArgumentTexts(RValue* args, int32_t first, int32_t argc) {
  Texts texts;
  for (int32_t i = first; i < argc; ++i)
    texts.push_back(Arg_GetString(args, i));
  return texts;
}

// The elements an offset and length select by the array range rule, in walk order;
// false (after the bounds line on the debug console) when the offset lies outside.
bool ResolveRange(int32_t n, RValue* args, int32_t argc, int32_t offsetArg, const char* boundsLine,
                  std::vector<int32_t>* indices) {
  double offset = offsetArg < argc ? Arg_GetReal(args, offsetArg) : 0.0;
  double length = offsetArg + 1 < argc ? Arg_GetReal(args, offsetArg + 1) : double(n);
  ArrayRange range;
  if (!Array_ResolveRange(n, offset, length, &range)) {
    DebugConsole->Output("%s", boundsLine);
    return false;
  }
  for (int32_t k = 0; k < range.count; ++k)
    indices->push_back(range.At(k));
  return true;
}

std::string Join(const Texts& texts, const char* delimiter) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) out.append(delimiter);
    out.append(texts[i]);
  }
  return out;
}

// string_concat_ext and string_join_ext: the array argument's selected texts joined.
void JoinRange(RValue* result, RValue* args, int32_t argc, int32_t arrayArg, const char* delimiter,
               const char* notArray, const char* boundsLine) {
  if (arrayArg >= argc || args[arrayArg].Kind() != VALUE_ARRAY) {
    Error_Report("%s", notArray);
    return;
  }
  Texts all = ElementTexts(&args[arrayArg]);
  std::vector<int32_t> indices;
  if (!ResolveRange(int32_t(all.size()), args, argc, arrayArg + 1, boundsLine, &indices)) return;
  Texts picked;
  for (int32_t i : indices)
    picked.push_back(all[size_t(i)]);
  Value_SetString(result, Join(picked, delimiter).c_str());
}

std::string FormatTexts(const std::string& format, const Texts& values, bool escapes) {
  std::vector<const char*> texts;
  for (const std::string& v : values)
    texts.push_back(v.c_str());
  return String_FormatPlaceholders(format.c_str(), int32_t(texts.size()), texts.data(), escapes);
}

void ToStringOrFormat(RValue* result, int32_t argc, RValue* args, bool escapes) {
  if (argc < 1) {
    Value_SetString(result, "");
    return;
  }
  if (args[0].Kind() != VALUE_STRING) {
    TextBuffer text;
    TextBuffer_AppendValue(&text, &args[0]);
    Value_SetString(result, TextBuffer_Text(&text));
    return;
  }
  if (argc == 1) {
    Value_Assign(result, &args[0]);
    return;
  }
  std::string format = Arg_GetString(args, 0);
  Value_SetString(result, FormatTexts(format, ArgumentTexts(args, 1, argc), escapes).c_str());
}

// The placeholder {index} at p: its length when index < n, else 0.
size_t PlaceholderAt(const char* p, int32_t n, int32_t* index) {
  if (p[0] != '{' || p[1] < '0' || p[1] > '9') return 0;
  if (p[1] == '0' && p[2] != '}') return 0; // "{0}" is the only text with a leading zero
  int64_t value = 0;
  size_t i = 1;
  for (; p[i] >= '0' && p[i] <= '9'; ++i) {
    value = value * 10 + (p[i] - '0');
    if (value >= n) return 0;
  }
  if (p[i] != '}') return 0;
  *index = int32_t(value);
  return i + 1;
}

bool ArgIsArray(RValue* args, int32_t argc, int32_t i) { return i < argc && args[i].Kind() == VALUE_ARRAY; }

// Cuts s at every match of one of the delimiters (tried in order at each character
// start; empty ones never match), at most maxSplits times.
void SplitBody(RValue* result, RValue* args, int32_t argc, const std::vector<std::string>& delimiters) {
  bool removeEmpty = argc > 2 && Arg_GetBool(args, 2);
  double maxSplits = argc > 3 ? Arg_GetReal(args, 3) : 2147483647.0;
  Value_MakeArray(result);
  if (maxSplits <= 0) {
    Array_SetElement(result, &args[0], 0);
    return;
  }
  std::string s = Arg_GetString(args, 0);
  std::vector<std::string> pieces;
  auto cut = [&](size_t from, size_t to) {
    if (to > from || !removeEmpty) pieces.emplace_back(s, from, to - from);
  };
  size_t last = 0, at = 0;
  double splits = 0;
  while (at < s.size() && splits < maxSplits) {
    size_t remaining = s.size() - at;
    bool fits = false;
    size_t matched = 0;
    for (const std::string& d : delimiters) {
      if (d.empty() || d.size() > remaining) continue;
      fits = true;
      if (s.compare(at, d.size(), d) == 0) {
        matched = d.size();
        break;
      }
    }
    if (!fits) break;
    if (matched) {
      cut(last, at);
      at += matched;
      last = at;
      splits += 1;
    } else {
      at += size_t(Utf8_CharBytes(s.c_str() + at));
    }
  }
  cut(last, s.size());
  for (size_t i = pieces.size(); i-- > 0;) {
    RValue piece(pieces[i].c_str());
    Array_SetElement(result, &piece, int32_t(i));
  }
}

struct TrimTexts {
  const char* listError;
  const char* countError;
};
constexpr TrimTexts kTrimTexts[3] = {
    {"string_trim :: argument1 should be an array of strings",
     "string_trim :: function expects either 1 or 2 arguments"},
    {"string_trim_start :: argument1 should be an array of strings",
     "string_trim_start:: function expects either 1 or 2 arguments"},
    {"string_trim_end :: argument1 should be an array of strings",
     "string_trim_end :: function expects either 1 or 2 arguments"},
};

void TrimBody(RValue* result, int32_t argc, RValue* args, bool trimStart, bool trimEnd,
              const TrimTexts& texts) {
  if (argc != 1 && argc != 2) {
    Error_Report("%s", texts.countError);
    return;
  }
  if (args[0].Kind() == VALUE_STRING && (!args[0].str || !args[0].str->text)) return;
  std::string s = Arg_GetString(args, 0);
  size_t begin = 0, end = s.size();
  if (argc == 1) {
    const char* p = s.c_str();
    if (trimStart)
      while (*p && Utf8_IsSpace(Utf8_PeekChar(p)))
        p += Utf8_CharBytes(p);
    begin = size_t(p - s.c_str());
    if (trimEnd) {
      end = begin;
      while (*p) {
        bool space = Utf8_IsSpace(Utf8_GetChar(&p));
        if (!space) end = size_t(p - s.c_str());
      }
    }
  } else {
    ValueArray* list = Arg_GetArray(args, 1, false);
    if (!list) return;
    std::vector<std::string> cuts;
    for (int32_t i = 0; i < list->length; ++i) {
      if (list->items[i].Kind() != VALUE_STRING) {
        Error_Report("%s", texts.listError);
        return;
      }
      std::string cut = Value_CStringOrEmpty(&list->items[i]);
      if (!cut.empty()) cuts.push_back(cut);
    }
    auto trimOnce = [&](bool atStart) {
      for (const std::string& c : cuts) {
        if (c.size() > end - begin) continue;
        size_t at = atStart ? begin : end - c.size();
        if (s.compare(at, c.size(), c) != 0) continue;
        if (atStart)
          begin += c.size();
        else
          end -= c.size();
        return true;
      }
      return false;
    };
    if (trimStart)
      while (trimOnce(true)) {
      }
    if (trimEnd)
      while (trimOnce(false)) {
      }
  }
  Value_SetString(result, s.substr(begin, end - begin).c_str());
}

} // namespace

std::string String_FormatPlaceholders(const char* format, int32_t n, const char* const* texts, bool escapes) {
  if (n <= 0) return format;
  std::string out;
  const char* run = format;
  const char* p = format;
  while (*p) {
    if (*p != '{' && *p != '}') {
      p += Utf8_CharBytes(p);
      continue;
    }
    out.append(run, size_t(p - run));
    int32_t index;
    if (size_t length = PlaceholderAt(p, n, &index)) {
      out.append(texts[index]);
      p += length;
    } else if (escapes && p[1] == p[0]) {
      out.push_back(*p);
      p += 2;
    } else {
      out.push_back(*p++);
    }
    run = p;
  }
  return out.append(run, size_t(p - run));
}

void F_String(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  ToStringOrFormat(result, argc, args, true);
}

void F_StringNoEscapes(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  ToStringOrFormat(result, argc, args, false);
}

void F_StringExt(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc < 1 || args[0].Kind() != VALUE_STRING) {
    Error_Report("string_ext :: argument 0 is not a string");
    return;
  }
  if (!ArgIsArray(args, argc, 1)) {
    Error_Report("string_ext :: argument 1 is not an array");
    return;
  }
  std::string format = Arg_GetString(args, 0);
  Value_SetString(result, FormatTexts(format, ElementTexts(&args[1]), true).c_str());
}

void F_StringFormat(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc > 0 && args[0].Kind() == VALUE_STRING) {
    Value_Assign(result, &args[0]);
    return;
  }
  BuiltinArgsAtLeast<3> padded(args, argc);
  double x = Arg_GetReal(padded.Values(), 0);
  int64_t digits = std::max(Arg_GetInt32(padded.Values(), 1), 0);
  int64_t decimals = std::max(Arg_GetInt32(padded.Values(), 2), 0);
  int64_t width = decimals > 0 ? digits + decimals + 1 : digits;
  // The text is sized first: width and precision come from the script.
  int w = int(std::min<int64_t>(width, INT_MAX)), d = int(std::min<int64_t>(decimals, INT_MAX));
  int size = std::snprintf(nullptr, 0, "%*.*f", w, d, x);
  std::string text(size > 0 ? size_t(size) : 0, '\0');
  if (size > 0) std::snprintf(text.data(), size_t(size) + 1, "%*.*f", w, d, x);
  Value_SetString(result, text.c_str());
}

void F_StringConcat(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc < 1) {
    Error_Report("string_concat :: needs at least 1 argument to operate on");
    return;
  }
  if (argc == 1 && args[0].Kind() == VALUE_STRING) {
    Value_Assign(result, &args[0]);
    return;
  }
  Value_SetString(result, Join(ArgumentTexts(args, 0, argc), "").c_str());
}

void F_StringConcatExt(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  JoinRange(result, args, argc, 0, "", "string_concat_ext :: argument 0 is not an array",
            "string_concat_ext :: index is not within the array bounds.\n");
}

void F_StringJoin(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc < 2) {
    Value_SetString(result, "");
    return;
  }
  Value_SetString(result, Join(ArgumentTexts(args, 1, argc), Arg_GetString(args, 0)).c_str());
}

void F_StringJoinExt(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc < 2) {
    Value_SetString(result, "");
    return;
  }
  std::string delimiter = Arg_GetString(args, 0);
  JoinRange(result, args, argc, 1, delimiter.c_str(), "string_join_ext :: argument 1 is not an array",
            "string_join_ext :: index is not within the array bounds.\n");
}

void F_StringSplit(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  BuiltinArgsAtLeast<2> padded(args, argc);
  std::string delimiter = Arg_GetString(padded.Values(), 1);
  if (delimiter.empty()) {
    Value_MakeArray(result);
    Array_SetElement(result, &padded.Values()[0], 0);
    return;
  }
  SplitBody(result, padded.Values(), argc, {delimiter});
}

void F_StringSplitExt(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (!ArgIsArray(args, argc, 1)) {
    Error_Report("string_split_ext :: argument 1 is not an array");
    return;
  }
  SplitBody(result, args, argc, ElementTexts(&args[1]));
}

void F_StringTrim(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  TrimBody(result, argc, args, true, true, kTrimTexts[0]);
}
void F_StringTrimStart(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  TrimBody(result, argc, args, true, false, kTrimTexts[1]);
}
void F_StringTrimEnd(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  TrimBody(result, argc, args, false, true, kTrimTexts[2]);
}

std::string String_HashToNewline(const char* s) {
  std::string out;
  bool afterBackslash = false;
  for (const char* p = s; *p;) {
    int32_t n = Utf8_CharBytes(p);
    if (*p == '#' && afterBackslash) {
      out.back() = '#';
    } else if (*p == '#') {
      out.append("\r\n");
    } else {
      out.append(p, size_t(n));
    }
    afterBackslash = *p == '\\';
    p += n;
  }
  return out;
}
