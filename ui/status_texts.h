// The texts the user reads on status pages and in the quit question, in one table keyed by outcome
// (common/status.h), worded in Russian or English. Pure functions; the page and the hub call them on the
// main thread with the language of that moment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/status.h"
#include "platform/desktop.h"

namespace halvik {

// What a text needs beyond its outcome.
struct Wording {
    bool english = false;
    std::int64_t port = 0;
    std::string folder;  // the data folder as displayedFolder() writes it
};

std::string statusText(const Status& status, const Wording& wording);

// The question asked before a quit stops the backend: Quit first (the default), then Cancel.
platform::Alert quitQuestion(bool english);
// Asked before a page with unsaved edits is left; the first button leaves.
platform::Alert leaveQuestion(bool english);

// The title of the right-click menu's item that hands `url` (a foreign web or mail address) to the
// desktop.
std::string handOutItemTitle(const std::string& url, bool english);

// The notice shown in the window when the desktop has no program to open `url`, which the user asked for.
std::string handOutFailedNotice(const std::string& url, bool english);

// The data folder as About and the diagnostics name it: absolute, without "." or ".." steps.
std::filesystem::path namedDataFolder(const std::filesystem::path& dataDir);

// Help → About: the program's name and `version`, the data folder and log file with their full paths
// (for anyone asked to send the log), and the licence.
platform::AboutProgram aboutProgram(std::string_view version, const std::filesystem::path& dataDir,
                                    bool english);

// The window buttons' names for screen readers and tooltips.
platform::WindowButtonNames windowButtonNames(bool english);

// The desktop notification after the window was first closed while the backend runs: the CRM keeps
// running, and how to bring the window back (the tray item's Show CRM Window where the item is in a
// tray, otherwise starting the program again).
struct NotificationText {
    std::string title;
    std::string body;
};
NotificationText keepsRunningNotification(bool english, bool inTray);

// The find bar's words; its count reads "3 of 12" ("3 из 12"), or says nothing was found.
platform::FindBarTexts findBarTexts(bool english);
std::string findCountText(unsigned current, unsigned total, bool english);

// The address of the link under the pointer as the window shows it: marked when a click on it goes to the
// desktop (`handedOut`), to the browser or, for a mail address, to the mail program.
std::string linkTargetText(const std::string& url, bool handedOut, bool english);

// The notices after a download: saved to `path` (named by its file name), with the titles of its two
// buttons; or not saved, with the reason.
std::string savedNotice(const std::string& path, bool english);
std::string openFileButton(bool english);
std::string showInFolderButton(bool english);
std::string saveFailedNotice(const std::string& path, const std::string& reason, bool english);
// The notice when the desktop could not open or show a saved file.
std::string fileNotOpenedNotice(const std::string& path, bool english);
// The titles of the file chooser for a page's upload field and of the save dialog for a download.
std::string openDialogTitle(bool english);
std::string saveDialogTitle(bool english);
// The zoom level after a step, "110 %".
std::string zoomNotice(double percent);

// The data directory as a person would type it: the home directory shortened to "~"
// ("~/.local/share/Halvik CRM"), any other path as it stands.
std::string displayedFolder(const std::filesystem::path& dataDir, const std::string& homeDir);

}  // namespace halvik
