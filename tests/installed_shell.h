// InstalledShell: an AppDelegate on the fake platform, installed in a temporary folder laid out like the
// real installation (bin/, share/halvik-crm/launcher.sh), with its data directory in the home folder's
// default place. For the hub's tests of the launch, the backend start and the shutdown.
#pragma once

#include <filesystem>
#include <memory>

#include "app/app_delegate.h"
#include "tests/fake_platform.h"
#include "tests/test_support.h"

namespace halvik::testing {

class InstalledShell {
  public:
    InstalledShell();

    std::filesystem::path bin() const { return temp / "bin"; }
    std::filesystem::path resources() const { return temp / "share" / "halvik-crm"; }
    std::filesystem::path launcher() const { return resources() / "launcher.sh"; }
    std::filesystem::path log() const { return config.dataDir / "app.log"; }

    // A tsnet-proxy beside the program, so that a backend that answers also starts the tunnel.
    void installProxy();
    void useEnglish();
    // The hub, made on first use.
    AppDelegate& shell();
    // Launches, with these probe answers queued first.
    AppDelegate& launch(std::initializer_list<FakeProbe::Answer> answers = {});
    void destroyShell() { shell_.reset(); }

    // Every status page shown, as its message (pages built from any other text do not match).
    bool showed(const std::string& message) const;
    std::size_t pagesShown() const;
    const std::vector<std::string>& homeLoads() const;

    TempDir temp;
    FakePlatform fake;
    Config config;
    Installation installation;

  private:
    std::unique_ptr<AppDelegate> shell_;
};

}  // namespace halvik::testing
