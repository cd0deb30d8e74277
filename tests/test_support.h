// Small helpers for tests: a temporary directory removed at the end, an environment variable set for
// one scope, and whole-file reads.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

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
void writeFile(const std::filesystem::path& path, const std::string& content);
mode_t permissions(const std::filesystem::path& path);

// A fixture program from tests/fixtures (HALVIK_FIXTURES, set by CTest).
std::filesystem::path fixture(const std::string& name);

}  // namespace halvik::testing
