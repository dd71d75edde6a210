// The keyboard's Tab order among a window's controls: a group's stops kept after a given stop, the
// controls made in the group later joining them, and the answers at the edges.
#include "platform/taborder.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "test_main_env.h"

namespace taborder_test {

// The widgets in the Tab order of their window.
std::vector<QWidget*> Order(const std::vector<QWidget*>& widgets) {
  std::vector<QWidget*> sorted = widgets;
  std::sort(sorted.begin(), sorted.end(), [](const QWidget* a, const QWidget* b) {
    return platform::TabOrderPosition(a) < platform::TabOrderPosition(b);
  });
  return sorted;
}

TEST(TabOrderTest, KeepTabStopsAfterPlacesAGroupsStopsAndTheLaterOnesAfterTheStopGiven) {
  ASSERT_NE(platform::test::EnsureApplication(), nullptr);
  QWidget window;
  auto* first = new QPushButton(&window);
  auto* last = new QPushButton(&window);
  auto* group = new QWidget(&window);
  auto* inner1 = new QPushButton(group);
  auto* inner2 = new QPushButton(group);
  EXPECT_EQ(Order({inner2, last, first, inner1}), (std::vector<QWidget*>{first, last, inner1, inner2}));

  // Nothing to place, or nowhere to place it: the order stays.
  platform::KeepTabStopsAfter(nullptr, first);
  platform::KeepTabStopsAfter(group, nullptr);
  EXPECT_EQ(Order({inner2, last, first, inner1}), (std::vector<QWidget*>{first, last, inner1, inner2}));

  platform::KeepTabStopsAfter(group, first);
  EXPECT_EQ(Order({inner2, last, first, inner1}), (std::vector<QWidget*>{first, inner1, inner2, last}));
  // A control made in the group later joins its stops, not the window's end.
  auto* later = new QPushButton(group);
  platform::FollowTabPlace(later);
  EXPECT_EQ(Order({later, inner2, last, first, inner1}), (std::vector<QWidget*>{first, inner1, inner2, later, last}));
  // A control of the window itself follows nothing.
  auto* own = new QPushButton(&window);
  platform::FollowTabPlace(own);
  EXPECT_EQ(Order({own, later, inner2, last, first, inner1}),
            (std::vector<QWidget*>{first, inner1, inner2, later, last, own}));
  EXPECT_EQ(platform::TabOrderPosition(nullptr), -1);
}

}  // namespace taborder_test
