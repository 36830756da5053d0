// Writes the game data seed corpus into the folder given as the only argument
// (created when missing).
#include <cstdio>
#include <filesystem>

#include "GameDataSeeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  for (const auto& [name, bytes] : GameDataSeeds()) {
    std::string path = (folder / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      if (file) std::fclose(file);
      return 1;
    }
    std::fclose(file);
  }
  return 0;
}
