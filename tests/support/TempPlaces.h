// A save area and a program bundle in a fresh temporary folder for one test: the data
// home points there (XDG_DATA_HOME), so does the system's temporary folder (TMPDIR,
// "<temp>/tmp/"), the game is named "game" and its file lies in "<temp>/bundle/".
// Everything is removed and the environment put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "IO/FilePlaces.h"
#include "Runner/CommandLine.h"
#include "IO/RunnerPaths.h"
#include "Runtime/Runtime.h"
#include "platform/TempFolder.h"
#include "platform/files/Files.h"

namespace testplaces {

class TempPlaces {
public:
  TempPlaces()
      : saveArea(m_folder / "data/game/"), bundle(m_folder / "bundle/"), temp(m_folder / "tmp/"),
        m_dataHome("XDG_DATA_HOME", (m_folder / "data").c_str()), m_temp("TMPDIR", temp.c_str()) {
    EXPECT_FALSE(m_folder.Path().empty());
    Directory_Create(bundle.c_str());
    Directory_Create(temp.c_str());
    SaveArea_SetGameName("game");
    g_RunnerSettings.gamePath = bundle + "data.win";
    RunnerPaths_ResetRun();
  }
  // The runtime forgets the places before the folder goes.
  ~TempPlaces() { Runtime_Reset(); }
  TempPlaces(const TempPlaces&) = delete;
  TempPlaces& operator=(const TempPlaces&) = delete;

  static void Write(const std::string& path, const std::string& bytes) {
    Directory_Create(Path_GetDirectory(path.c_str(), false).c_str());
    testfiles::WriteFile(path, bytes);
  }
  static std::string Read(const std::string& path) { return testfiles::ReadFile(path); }
  static bool Exists(const std::string& path) { return testfiles::Exists(path); }

private:
  testfiles::TempFolder m_folder;

public:
  const std::string saveArea, bundle, temp;
  // The test folder itself ("<temp>" above, without a trailing '/').
  const std::string& Root() const { return m_folder.Path(); }

private:
  testfiles::ScopedEnv m_dataHome;
  testfiles::ScopedEnv m_temp;
};

} // namespace testplaces
