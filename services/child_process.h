// The standard setting every child of the shell starts with: the data directory as working directory,
// the shell's environment with PYTHONUNBUFFERED, CRM_DATA_DIR and CRM_PORT set to the shell's values, and
// its output on the log. AppDelegate::process() (child_process.cpp) prepares a task with it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/config.h"

namespace halvik {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The current process environment, in order.
Environment currentEnvironment();

// The path as text without a trailing slash ("/" stays "/"): how the data directory is handed to children.
std::string plainPath(const std::filesystem::path& path);

// `inherited` with the three variables replaced (or appended) with the values the shell uses.
Environment childEnvironment(Environment inherited, const Config& config);

}  // namespace halvik
