// The application log, app.log in the data directory: shared by the shell's own "[app] " lines and the
// children's output. openLog() and note() are AppDelegate methods (app_log.cpp); the file-system steps
// are free functions so that they can be tested on their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

namespace halvik {

inline constexpr std::uintmax_t kLogRotationThreshold = 10'000'000;

// Creates `dir` and any missing parent; directories created here get 0700, existing ones are untouched.
// Failures are dropped.
void createPrivateDirectories(const std::filesystem::path& dir);

// Moves `log` to `log` + ".1" (replacing an older one) when it is larger than the threshold.
void rotateLogIfLarge(const std::filesystem::path& log);

// Opens `log` for appending (O_APPEND, close-on-exec), creating it with 0600 if it is missing; an
// existing file keeps its content and permissions. Invalid when it cannot be opened.
UniqueFd openForAppending(const std::filesystem::path& log);

// "[app] " + text + "\n", written with one write() so that lines of concurrent writers do not mix.
void writeLine(int fd, const std::string& text);

}  // namespace halvik
