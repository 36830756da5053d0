// The script table: one CScript per entry of the game data's SCPT chunk (empty slots
// allowed), with the script names and a name -> index map, and the global
// initialisation scripts of the GLOB chunk, run once by Script_Prepare. A script's
// id is 100000 + its index. Script names point into the game data image, which must
// outlive the table. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/DataReader.h"
#include "Code/CodeRecord.h"
#include "Code/RValue.h"
#include "Object/ScriptRef.h"

class KXObjectBase;
struct ValueArray;

constexpr int32_t kScriptIdBase = 100000;

struct CScript {
  CScript() = default;
  virtual ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // Takes the record's name and code index (bit 31 marks a constructor).
  void Load(const char* name, int32_t codeIndex);
  // Binds the script to its native table entry; false when the code index names no
  // entry (the reason goes to why, which may be null).
  bool Prepare(const char** why);

  CCode* m_code = nullptr; // bytecode mode only (owned)
  NativeScriptEntry* m_native = nullptr;
  KXObjectBase* m_staticStruct = nullptr; // made on first use, named after the script
  int32_t m_codeIndex = 0;
  const char* m_name = nullptr;
};

// Empties the table (start of the chunk loop).
void Script_Init();
// Loads the SCPT chunk. False, after reporting what is wrong, when the chunk or a
// record it points at does not lie inside the game data; the entries read until
// then stay and the rest are empty.
bool Script_Load(const GameDataChunk& chunk);
// Keeps the GLOB chunk's list of global script code indices (false, after a report,
// for a chunk that does not fit its count).
bool GLOB_Load(const GameDataChunk& chunk);
// Binds every script and runs the global scripts (with the global object as self
// and other) until the game is ended. False when a script cannot be prepared.
bool Script_Prepare();
// Destroys every script and global script record (shutdown).
void Script_Free();

// By index (not id); null outside 0..count-1.
CScript* Script_Get(int32_t index);
// By id (100000 + index) or index: a script is in that slot.
bool Script_Exists(int32_t id);
int32_t Script_Count();
// Appends 100000 .. 100000 + count - 1.
void Script_GetIds(std::vector<int32_t>* out);
// The index of an exact name, -1 when absent.
int32_t Script_FindByName(const char* name);
// The id of the last script named name or "ril_Script_<name>", -1 when none.
int32_t Script_FindId(const char* name);
// The name of a script id or index without its "ril_Script_" prefix; "<undefined>"
// when there is no such script.
const char* Script_GetName(int32_t id);
// The script's code record (null in native mode).
CCode* Script_GetCode(CScript* script);
// The first script bound to a native function (null when none). Cached.
CScript* Script_FindByFunction(ScriptFunction fn);
// The first script whose code record has that index (null when none). Cached.
CScript* Script_FindByCodeIndex(int32_t codeIndex);

// Runs a script (id >= 100000) or a built-in (its table index) with argc values from
// args. False, with result untouched, when the id names neither.
bool Script_Perform(int32_t id, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* result,
                    RValue* args);
// Script_Perform with the array's items as the arguments (at most its length); a null
// array passes none.
bool Script_PerformWithArray(int32_t id, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                             RValue* result, ValueArray* array);

// The room change pending at the end of the step: -1 none, -100 end the game, -200
// restart, -300 load, -400 end after an error, else a room index. Global scripts
// stop running once it holds -100.
extern int32_t g_PendingRoomChange;
// Its request codes besides a room index.
constexpr int32_t kRoomChangeNone = -1;
constexpr int32_t kRoomChangeEndGame = -100;
constexpr int32_t kRoomChangeRestart = -200;
constexpr int32_t kRoomChangeLoad = -300;
constexpr int32_t kRoomChangeEndAfterError = -400;
