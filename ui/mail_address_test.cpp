// What of a mailto: address reaches the mail program.
#include "ui/mail_address.h"

#include <gtest/gtest.h>

#include "tests/page_rig.h"

namespace halvik {
namespace {

TEST(MailAddress, OnlyTheFieldsOfAMessageReachTheMailProgram) {
    const std::pair<std::string, std::string> cases[] = {
        {"mailto:vera@example.org", "mailto:vera@example.org"},
        {"mailto:vera@example.org?subject=Offer%2012&body=Hello", "mailto:vera@example.org?subject=Offer%2012&body=Hello"},
        {"MAILTO:a@example.org?CC=b@example.org&Bcc=c@example.org&In-Reply-To=%3C1%40x%3E",
         "MAILTO:a@example.org?CC=b@example.org&Bcc=c@example.org&In-Reply-To=%3C1%40x%3E"},
        {"mailto:?to=a@example.org", "mailto:?to=a@example.org"},
        // Fields mail programs read as files to attach, however written.
        {"mailto:a@example.org?attach=/home/u/.ssh/id_rsa", "mailto:a@example.org"},
        {"mailto:a@example.org?subject=Hi&attachment=file:///etc/passwd&body=x",
         "mailto:a@example.org?subject=Hi&body=x"},
        {"mailto:a@example.org?ATTACH=a&%61ttach=b&x-attach=c", "mailto:a@example.org"},
        {"mailto:a@example.org?subject=Hi&&body=x#frag", "mailto:a@example.org?subject=Hi&body=x"},
        {"mailto:a@example.org?%ZZ=1&to=b@example.org", "mailto:a@example.org?to=b@example.org"},
        // Not a mail address: untouched.
        {"https://example.com/?attach=x", "https://example.com/?attach=x"},
    };
    for (const auto& [given, handed] : cases) {
        EXPECT_EQ(withMessageFieldsOnly(given), handed) << given;
    }
}

TEST(MailAddress, AClickOnAMailLinkOpensItWithoutTheFilesThePageNamed) {
    testing::PageRig rig;
    platform::PageEvents& events = rig.page;
    events.decideNavigation(
        {.url = "mailto:vera@example.org?subject=Offer&attach=%2Fhome%2Fu%2Fcontract.pdf", .userAction = 1, .page = 1});
    EXPECT_EQ(rig.fake.desktop.openedExternally, (std::vector<std::string>{"mailto:vera@example.org?subject=Offer"}));
}

}  // namespace
}  // namespace halvik
