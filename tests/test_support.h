// Small helpers for tests: a temporary directory removed at the end, an environment variable set for
// one scope, whole-file reads, and a bounded wait that runs the default GLib main context.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvik::testing {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

std::string readFile(const std::filesystem::path& path);
// The lines of `text`, without their line feeds; a last line without one is marked " (no line feed)".
std::vector<std::string> linesOf(const std::string& text);
void writeFile(const std::filesystem::path& path, const std::string& content);
mode_t permissions(const std::filesystem::path& path);

// Iterates the default main context until `condition` holds or `limitSeconds` pass; says whether it held.
// Each iteration wakes within 10 ms, so a condition that only polling notices (a child's exit) is seen too.
bool waitUntil(const std::function<bool()>& condition, double limitSeconds = 10);

// A fixture program from tests/fixtures (HALVIK_FIXTURES, set by CTest).
std::filesystem::path fixture(const std::string& name);

}  // namespace halvik::testing
