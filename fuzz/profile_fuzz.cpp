// Fuzz target: the local game-services profile reading a file of any bytes, then saving and reading it back.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_text.h"
#include "platform/local_services.h"

namespace {

bool SameContent(const bm::ProfileContent& a, const bm::ProfileContent& b) {
  auto sameScores = [](const auto& x, const auto& y) {
    if (x.size() != y.size()) return false;
    for (const auto& [id, e] : x) {
      auto it = y.find(id);
      if (it == y.end() || it->second.score != e.score || it->second.date != e.date) return false;
    }
    return true;
  };
  auto sameProgress = [](const auto& x, const auto& y) {
    if (x.size() != y.size()) return false;
    for (const auto& [id, p] : x) {
      auto it = y.find(id);
      if (it == y.end() || it->second.percent != p.percent || it->second.date != p.date) return false;
    }
    return true;
  };
  return a.signedIn == b.signedIn && sameScores(a.best, b.best) && sameScores(a.kept, b.kept) &&
         sameProgress(a.progress, b.progress) && sameProgress(a.keptProgress, b.keptProgress);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bm::fuzz::Folder folder("profile");
  const std::string text = bm::fuzz::Text(data, size);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder.path, ec)) std::filesystem::remove_all(e.path(), ec);
  const std::string file = (folder.path / "leaderboard.json").string();
  std::ofstream(file, std::ios::binary) << text;

  std::string error;
  std::optional<bm::ProfileContent> read = bm::ParseProfile(text, file, error);
  if (read.has_value() != error.empty()) __builtin_trap();  // a result comes without a message, a refusal with one

  bm::LocalGameServices profile(file);
  // A refused file is set aside, never left in place or lost.
  if (!read && (std::filesystem::exists(file) || !std::filesystem::exists(file + ".corrupt"))) __builtin_trap();
  profile.Initialize();  // writes the day played: a save of everything read
  if (!read || profile.saves() == 0) return 0;
  // What was read and saved reads back the same.
  std::optional<bm::ProfileContent> again = bm::ParseProfile(ReadAll(file), file, error);
  if (!again || !SameContent(*read, *again)) __builtin_trap();
  return 0;
}
