#include "tests/installed_shell.h"

#include <algorithm>

#include "ui/status_page.h"

namespace halvik::testing {

namespace fs = std::filesystem;

InstalledShell::InstalledShell() {
    config.port = 8780;
    config.home = homeUrl(8780);
    config.homeDir = (temp / "home").string();
    config.dataDir = temp / "home" / ".local" / "share" / "Halvik CRM";
    config.stateDir = temp / "home" / ".local" / "state" / "halvik-crm";
    installation = Installation{resources(), bin()};
    fs::create_directories(bin());
    fs::create_directories(resources());
    writeFile(launcher(), "#!/bin/bash\nexec sleep 600\n");
    fs::permissions(launcher(), fs::perms::owner_all);
}

void InstalledShell::installProxy() {
    writeFile(bin() / "tsnet-proxy", "#!/bin/sh\n");
    fs::permissions(bin() / "tsnet-proxy", fs::perms::owner_all);
}

void InstalledShell::useEnglish() {
    fs::create_directories(config.dataDir);
    writeFile(config.dataDir / "ui_language", "en");
}

AppDelegate& InstalledShell::shell() {
    if (!shell_) {
        shell_ = std::make_unique<AppDelegate>(config, installation, fake.platform);
    }
    return *shell_;
}

AppDelegate& InstalledShell::launch(std::initializer_list<FakeProbe::Answer> answers) {
    fake.probe.answers.insert(fake.probe.answers.end(), answers.begin(), answers.end());
    shell().applicationDidFinishLaunching();
    return *shell_;
}

bool InstalledShell::showed(const std::string& message) const {
    const auto& loads = fake.desktop.webView->htmlLoads;
    return std::find(loads.begin(), loads.end(), statusPageDocument(message)) != loads.end();
}

std::size_t InstalledShell::pagesShown() const {
    return fake.desktop.webView->htmlLoads.size();
}

const std::vector<std::string>& InstalledShell::homeLoads() const {
    return fake.desktop.webView->uriLoads;
}

}  // namespace halvik::testing
