// Ended items stay until the loop is idle, and an item's teardown may read the list and end another.
#include "platform/gtk/runtime/idle_swept_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

struct Item : Sweepable {
    explicit Item(int& destroyed) : destroyed(destroyed) {}
    ~Item() {
        ++destroyed;
        if (atTeardown) {
            atTeardown();
        }
    }
    int& destroyed;
    std::function<void()> atTeardown;
};

TEST(IdleSweptList, DropsEndedItemsOnIdleWhileTheirTeardownSeesOnlyWhatStays) {
    int destroyed = 0;
    std::vector<std::size_t> sizesSeen;
    {
        IdleSweptList<Item> list("test clean-up");
        Item& first = list.add(std::make_unique<Item>(destroyed));
        Item& second = list.add(std::make_unique<Item>(destroyed));
        Item& third = list.add(std::make_unique<Item>(destroyed));
        Item& kept = list.add(std::make_unique<Item>(destroyed));
        first.atTeardown = [&] {
            sizesSeen.push_back(list.size());
            list.end(third);  // swept on a later idle
        };
        list.end(first);
        list.end(second);
        EXPECT_EQ(destroyed, 0) << "dropped inside the signal that ended it";
        EXPECT_EQ(list.size(), 4u);
        EXPECT_EQ(list.live(), 2u);

        ASSERT_TRUE(testing::waitUntil([&] { return list.size() == 1; }));
        EXPECT_EQ(sizesSeen, std::vector<std::size_t>{2});  // the third and the one kept
        EXPECT_EQ(list.find([&](const Item& item) { return &item == &kept; }), &kept);
        EXPECT_EQ(destroyed, 3);
    }
    EXPECT_EQ(destroyed, 4);  // the one still live goes with the list
}

}  // namespace
}  // namespace halvik::platform
