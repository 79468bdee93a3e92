/*
 * Exercises the view tree: order of subviews and layers, moves between superviews, ownership,
 * geometry, layout and window lookup. A view and its layer form two parallel trees, so structural
 * changes are checked on both sides. Superviews own their subviews and are only weakly referenced
 * back. A recording subclass shows which overridable methods the tree calls, which matters because
 * subclasses can observe or change behaviour there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UIKit/UIView.h"
#include "platform/UIKit/UIWindow.h"

namespace {

// Records the overridable operations the tree calls.
class RecordingView : public UIView {
 public:
  using UIView::UIView;
  // Logs and then forwards, so the view really is detached; layoutSubviews below only logs.
  void removeFromSuperview() override {
    calls.push_back("removeFromSuperview");
    UIView::removeFromSuperview();
  }
  void layoutSubviews() override { calls.push_back("layoutSubviews"); }
  std::vector<std::string> calls;
};

using Views = std::vector<std::shared_ptr<UIView>>;
using Layers = std::vector<std::shared_ptr<CALayer>>;

}  // namespace

TEST(UIView, SubviewsAndTheirLayersStayInTheSameOrder) {
  auto parent = std::make_shared<UIView>();
  auto a = std::make_shared<UIView>();
  auto b = std::make_shared<UIView>();
  auto c = std::make_shared<UIView>();
  parent->addSubview(a);
  parent->addSubview(b);
  // Index 1 puts c before b, the view that held that place: a, b becomes a, c, b.
  parent->insertSubview(c, 1);
  EXPECT_EQ(parent->subviews(), (Views{a, c, b}));
  EXPECT_EQ(parent->layer()->sublayers(), (Layers{a->layer(), c->layer(), b->layer()}));
  EXPECT_EQ(c->superview(), parent);
  EXPECT_EQ(c->layer()->superlayer(), parent->layer());

  parent->addSubview(a);  // re-adding moves it to the top
  EXPECT_EQ(parent->subviews(), (Views{c, b, a}));
  EXPECT_EQ(parent->layer()->sublayers(), (Layers{c->layer(), b->layer(), a->layer()}));
}

TEST(UIView, MovingToAnotherSuperviewDoesNotCallRemoveFromSuperview) {
  auto first = std::make_shared<UIView>();
  auto second = std::make_shared<UIView>();
  auto view = std::make_shared<RecordingView>();
  first->addSubview(view);
  // The move must detach the view from its old superview without going through the virtual method,
  // or an override would mistake a move for a removal.
  second->addSubview(view);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_EQ(view->superview(), second);
  EXPECT_TRUE(view->calls.empty());

  view->removeFromSuperview();
  EXPECT_EQ(view->calls, std::vector<std::string>{"removeFromSuperview"});
  EXPECT_EQ(view->superview(), nullptr);
  EXPECT_EQ(view->layer()->superlayer(), nullptr);
  EXPECT_TRUE(second->subviews().empty());
  EXPECT_TRUE(second->layer()->sublayers().empty());
}

TEST(UIView, RefusesCyclesAndHoldsItsSuperviewWeakly) {
  auto parent = std::make_shared<UIView>();
  auto child = std::make_shared<UIView>();
  parent->addSubview(child);
  // An ancestor placed under its own descendant, and next a view placed under itself, are both
  // ignored. Since superviews own their subviews, such a loop would also keep the views alive
  // forever.
  child->addSubview(parent);
  child->addSubview(child);
  EXPECT_TRUE(child->subviews().empty());
  EXPECT_TRUE(child->isDescendantOfView(parent.get()));

  // Expiry after the reset proves that the child holds no owning reference to its superview.
  std::weak_ptr<UIView> weakParent = parent;
  parent.reset();
  EXPECT_TRUE(weakParent.expired());
  EXPECT_EQ(child->superview(), nullptr);
}

TEST(UIView, FrameBoundsAndLayerAgreeAndFrameChangesAreObservable) {
  auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  std::vector<ObservedChange<CGRect>> changes;
  // The handle has to stay in scope, because observation ends when it is destroyed.
  auto handle = view->observeFrame(ObservingOptions::Old | ObservingOptions::New,
                                   [&](const auto& change) { changes.push_back(change); });
  view->setFrame(CGRectMake(10, 20, 300, 200));
  view->setFrame(CGRectMake(10, 20, 300, 200));  // every assignment notifies
  view->setBounds(CGRectMake(0, 0, 100, 100));

  // Setting the bounds resizes around the centre. The frame 10, 20, 300, 200 has its centre at
  // 160, 120; half of the new 100 x 100 size is 50, so the origin becomes 110, 70. The frame
  // observer hears of this change too.
  EXPECT_EQ(view->frame(), CGRectMake(110, 70, 100, 100));
  EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 100));
  EXPECT_EQ(view->layer()->frame(), view->frame());
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].oldValue, CGRectMake(0, 0, 100, 100));
  EXPECT_EQ(changes[0].newValue, CGRectMake(10, 20, 300, 200));
  EXPECT_EQ(changes[2].newValue, CGRectMake(110, 70, 100, 100));
}

TEST(UIView, LayoutRunsOnlyWhereNeededAndReachesSubviews) {
  auto parent = std::make_shared<RecordingView>(CGRectMake(0, 0, 100, 100));
  auto child = std::make_shared<RecordingView>(CGRectMake(0, 0, 50, 50));
  parent->addSubview(child);
  // New views start out needing layout. The child is reached although the parent's layoutSubviews
  // does nothing but log, so the descent belongs to layoutIfNeeded.
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->calls, std::vector<std::string>{"layoutSubviews"});
  EXPECT_EQ(child->calls, std::vector<std::string>{"layoutSubviews"});
  EXPECT_FALSE(parent->needsLayout());

  parent->layoutIfNeeded();                      // nothing marked: nothing runs
  parent->setFrame(CGRectMake(5, 5, 100, 100));  // moved, not resized
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->calls.size(), 1u);

  // Marks the child alone. The pass from the parent must still walk down to it, yet leave the
  // parent's own layoutSubviews at one call.
  child->setNeedsLayout();
  EXPECT_TRUE(child->needsLayout());
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->calls.size(), 1u);
  EXPECT_EQ(child->calls.size(), 2u);

  parent->setFrame(CGRectMake(0, 0, 200, 100));  // resized
  EXPECT_TRUE(parent->needsLayout());
}

TEST(UIView, WindowIsFoundThroughTheSuperviews) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1920, 1080));
  auto middle = std::make_shared<UIView>();
  auto leaf = std::make_shared<UIView>();
  middle->addSubview(leaf);
  // A chain that does not end in a window has no window. Attaching middle is enough to change the
  // answer for leaf, and a window answers with itself.
  EXPECT_EQ(leaf->window(), nullptr);
  window->addSubview(middle);
  EXPECT_EQ(leaf->window(), window);
  EXPECT_EQ(window->window(), window);
}
