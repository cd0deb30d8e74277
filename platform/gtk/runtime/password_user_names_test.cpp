// The real name look-up: answered on the main loop after the call has returned, with the password
// database's name, to every ask made while it was under way.
#include "platform/gtk/runtime/password_user_names.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace halvik::platform {
namespace {

TEST(PasswordUserNames, AnswersOnTheMainLoopWithTheDatabasesNameOrNone) {
    const passwd* self = ::getpwuid(::geteuid());
    ASSERT_NE(self, nullptr);
    struct Case {
        uid_t uid;
        std::string name;
    };
    // A uid no account has: the top of the 32-bit range less one (-1 means "no uid" to the kernel).
    const Case cases[] = {{::geteuid(), self->pw_name}, {static_cast<uid_t>(-2), ""}};
    PasswordUserNames names;
    for (const auto& c : cases) {
        std::optional<std::string> answer;
        names.nameOf(c.uid, [&answer](std::string name) { answer = std::move(name); });
        EXPECT_FALSE(answer) << "answered inside the call";
        for (int i = 0; i < 10000 && !answer; ++i) {
            g_main_context_iteration(nullptr, TRUE);
        }
        ASSERT_TRUE(answer) << c.uid;
        EXPECT_EQ(*answer, c.name) << c.uid;
    }
}

TEST(PasswordUserNames, AsksMadeWhileALookUpIsUnderWayAreAllAnswered) {
    PasswordUserNames names;
    std::vector<std::string> answers;
    for (int i = 0; i < 3; ++i) {
        names.nameOf(::geteuid(), [&answers](std::string name) { answers.push_back(std::move(name)); });
    }
    for (int i = 0; i < 10000 && answers.size() < 3; ++i) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_EQ(answers, std::vector<std::string>(3, ::getpwuid(::geteuid())->pw_name));
}

}  // namespace
}  // namespace halvik::platform
