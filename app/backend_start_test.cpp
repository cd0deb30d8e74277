// The backend start and the readiness wait on the fake platform: probes, pauses, the home page, the
// tunnel's start and the failure pages.
#include "services/backend.h"

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "tests/installed_shell.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

using testing::FakeProbe;
using testing::InstalledShell;
using testing::readFile;

constexpr const char* kNotReadyRu =
    "CRM не запустилась. Подробности в файле app.log в папке «~/.local/share/Halvik CRM».";
constexpr const char* kNotReadyEn =
    "The CRM did not start. Details are in app.log in “~/.local/share/Halvik CRM”.";

class BackendStart : public ::testing::Test {
  protected:
    BackendStart() { installed_.installProxy(); }

    // Launches with no server found, then `answers` for the backend's own wait.
    AppDelegate& start(std::vector<FakeProbe::Answer> answers) {
        installed_.fake.probe.answers.push_back({.ready = false});
        installed_.fake.probe.answers.insert(installed_.fake.probe.answers.end(), answers.begin(),
                                             answers.end());
        AppDelegate& shell = installed_.launch();
        queue().advance(0.01);  // the launch probe's answer: the backend starts now
        startedAt_ = queue().now();
        return shell;
    }
    testing::FakeQueue& queue() { return installed_.fake.queue; }
    std::size_t probes() const { return installed_.fake.probe.urls.size() - 1; }  // after the launch's
    bool tunnelStarted() const { return installed_.fake.launcher.prepared.size() == 2; }

    InstalledShell installed_;
    double startedAt_ = 0;
};

TEST_F(BackendStart, AnAnswerAtTheFirstProbeLoadsHomeOnceAndStartsTheTunnelOnce) {
    AppDelegate& shell = start({{.ready = true, .seconds = 0.05}});
    queue().advance(0.05);
    EXPECT_EQ(probes(), 1u);
    EXPECT_EQ(installed_.homeLoads(), std::vector<std::string>{"http://127.0.0.1:8780/"});
    EXPECT_TRUE(tunnelStarted());
    EXPECT_TRUE(shell.tunnel().hasTimer());
    ASSERT_EQ(shell.services().size(), 2u);
    EXPECT_EQ(shell.services()[0], installed_.fake.launcher.prepared[0]);
    EXPECT_EQ(shell.services()[1], shell.tunnel().task());

    queue().advance(5);  // nothing more follows the answer
    EXPECT_EQ(probes(), 1u);
    EXPECT_EQ(installed_.homeLoads().size(), 1u);
    EXPECT_EQ(installed_.fake.launcher.prepared.size(), 2u);
}

TEST_F(BackendStart, TheFirstProbeGoesAtOnceAndEachRetryPausesFromTheFailedAnswer) {
    start({{.ready = false, .seconds = 0.2},
           {.ready = false, .seconds = 1.0},
           {.ready = true, .seconds = 0.1}});
    queue().advance(0);
    EXPECT_EQ(probes(), 1u);  // sent with the launch, no pause before it
    queue().advance(0.2 + 0.3 - 0.001);
    EXPECT_EQ(probes(), 1u);
    queue().advance(0.002);
    EXPECT_EQ(probes(), 2u);
    // The second probe runs into its 1-second limit; the third follows 0.3 s after that.
    queue().advance(1.0 + 0.3 - 0.002);
    EXPECT_EQ(probes(), 2u);
    queue().advance(0.002);
    EXPECT_EQ(probes(), 3u);
    queue().advance(0.1);
    EXPECT_EQ(installed_.homeLoads().size(), 1u);
}

TEST_F(BackendStart, AnAnswerAtTheLastOf201ProbesIsAcceptedOneLaterIsNot) {
    for (const bool answersInTime : {true, false}) {
        InstalledShell installed;
        std::vector<FakeProbe::Answer> answers(answersInTime ? 200 : 201, {.ready = false, .seconds = 0.01});
        answers.push_back({.ready = true, .seconds = 0.01});
        installed.fake.probe.answers.push_back({.ready = false});
        installed.fake.probe.answers.insert(installed.fake.probe.answers.end(), answers.begin(),
                                            answers.end());
        installed.launch();
        installed.fake.queue.advance(1000);
        EXPECT_EQ(installed.fake.probe.urls.size() - 1, 201u) << answersInTime;
        EXPECT_EQ(installed.homeLoads().size(), answersInTime ? 1u : 0u) << answersInTime;
        EXPECT_EQ(installed.showed(kNotReadyRu), !answersInTime) << answersInTime;
    }
}

TEST_F(BackendStart, NoAnswerEverEndsWithTheNotReadyPageAfter201ProbesAnd200Pauses) {
    AppDelegate& shell = start({});  // every probe: not ready after 0.01 s
    double notReadyAt = 0;
    while (!installed_.showed(kNotReadyRu) && queue().now() < startedAt_ + 1000) {
        queue().advance(0.005);
        notReadyAt = queue().now();
    }
    EXPECT_EQ(probes(), 201u);
    EXPECT_NEAR(notReadyAt - startedAt_, 201 * 0.01 + 200 * 0.3, 0.01);
    EXPECT_TRUE(installed_.homeLoads().empty());
    EXPECT_FALSE(tunnelStarted());
    queue().advance(100);
    EXPECT_EQ(probes(), 201u);
    EXPECT_EQ(installed_.pagesShown(), 2u);  // starting, not ready
    EXPECT_EQ(shell.services().size(), 1u);  // the backend stays listed: quitting still stops it
    EXPECT_NE(readFile(installed_.log()).find("[app] backend did not answer"), std::string::npos);
}

TEST_F(BackendStart, ABackendThatEndsBeforeAnsweringEndsTheWaitAtTheNextFailedProbe) {
    installed_.fake.launcher.nextScript.endsAfter = 1.0;
    start({});
    queue().advance(1.0);
    const std::size_t probesWhileAlive = probes();
    EXPECT_FALSE(installed_.showed(kNotReadyRu));
    queue().advance(0.31);  // at most one more probe, which fails and finds the backend gone
    EXPECT_TRUE(installed_.showed(kNotReadyRu));
    EXPECT_LE(probes(), probesWhileAlive + 1);
    queue().advance(100);
    EXPECT_LE(probes(), probesWhileAlive + 1);
    EXPECT_NE(readFile(installed_.log()).find("[app] backend ended before it answered"), std::string::npos);
}

TEST_F(BackendStart, AStartFailureShowsThePlatformsReasonAndNothingElseHappens) {
    installed_.useEnglish();
    installed_.fake.launcher.nextScript.launchFails = true;
    installed_.fake.launcher.nextScript.launchError = "“/bin/bash”: No such file or directory";
    AppDelegate& shell = start({{.ready = true}});
    queue().advance(100);
    EXPECT_EQ(installed_.fake.desktop.webView->htmlLoads.back(),
              statusPageDocument("Could not start the CRM: “/bin/bash”: No such file or directory"));
    EXPECT_TRUE(shell.services().empty());
    EXPECT_EQ(probes(), 0u);
    EXPECT_FALSE(shell.tunnel().hasTimer());
    EXPECT_EQ(readFile(installed_.log()), "");  // opened for the backend, but nothing written
}

TEST_F(BackendStart, TheStartFailurePrefixInRussian) {
    installed_.fake.launcher.nextScript.launchFails = true;
    installed_.fake.launcher.nextScript.launchError = "причина";
    start({});
    EXPECT_TRUE(installed_.showed("Не удалось запустить CRM: причина"));
}

TEST_F(BackendStart, TheNotReadyPageNamesTheDataFolderChosenWithCrmDataDir) {
    installed_.config.dataDir = installed_.temp / "elsewhere";
    installed_.fake.launcher.nextScript.endsAfter = 0;
    start({});
    queue().advance(1);
    EXPECT_TRUE(installed_.showed("CRM не запустилась. Подробности в файле app.log в папке «" +
                                  (installed_.temp / "elsewhere").string() + "»."));
}

TEST_F(BackendStart, TheNotReadyPageInEnglishNamesTheDefaultFolder) {
    // In UTF-8 bytes: the quotation marks are two or three bytes each.
    EXPECT_EQ(std::string(kNotReadyEn).size(), 81u);
    EXPECT_EQ(std::string(kNotReadyRu).size(), 122u);
    installed_.useEnglish();
    installed_.fake.launcher.nextScript.endsAfter = 0;
    start({});
    queue().advance(1);
    EXPECT_EQ(installed_.fake.desktop.webView->htmlLoads.back(), statusPageDocument(kNotReadyEn));
}

TEST_F(BackendStart, AProbeAnswerArrivingAfterTheControllerIsGoneTouchesNothing) {
    start({{.ready = true, .seconds = 0.5}});
    installed_.destroyShell();
    // Under AddressSanitizer, a call into the freed hub or its window would be caught here.
    queue().advance(5);
    EXPECT_EQ(queue().pending(), 0u);
    EXPECT_EQ(installed_.fake.launcher.prepared.size(), 1u);  // no tunnel started
}

}  // namespace
}  // namespace halvik
