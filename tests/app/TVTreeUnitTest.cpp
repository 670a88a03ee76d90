/*
 * Builds trees through TVTreeView and checks the resulting QTreeWidget items directly. The builder
 * hands out TVTreeNode handles that point at items, and children are added through those handles.
 * The widget owns the items, so handles and builders may go away first. Fixture tests each get an
 * empty tree with a builder attached to it, and share one QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include "app/TVTreeUnit.h"

namespace {

int argc = 1;
char arg0[] = "app_widgets_test";
char* argv[] = {arg0, nullptr};

class TreeBuilderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made only if none exists, since Qt allows one application object per process, and kept until
    // the process ends.
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  }
  void SetUp() override { builder_.SetTreeView(&tree_); }

  // Declared before the builder, so that it is destroyed after the builder pointing at it.
  QTreeWidget tree_;
  TVTreeView builder_;
};

TEST_F(TreeBuilderTest, RepeatedCaptionsMakeSeparateNodesInCallOrder) {
  builder_.AddRoot("News");
  builder_.AddRoot("");
  builder_.AddRoot("News");
  ASSERT_EQ(tree_.topLevelItemCount(), 3);
  EXPECT_EQ(tree_.topLevelItem(0)->text(0), "News");
  EXPECT_EQ(tree_.topLevelItem(1)->text(0), "");
  EXPECT_EQ(tree_.topLevelItem(2)->text(0), "News");
}

TEST_F(TreeBuilderTest, ChildrenGoUnderTheirNodeEvenAfterLaterRootsAndCarryNoData) {
  TVTreeNode pop = builder_.AddRoot("Pop/Rock");
  pop.AddChild("Oldies");
  // A second root is added between two children of the first, so "Rock" lands under "Pop/Rock"
  // only if the handle remembers its own item rather than the latest root.
  TVTreeNode jazz = builder_.AddRoot("Jazz");
  TVTreeNode rock = pop.AddChild("Rock");
  rock.AddChild("Metal");
  jazz.AddChild("Swing");

  EXPECT_EQ(pop.Owner, &builder_);
  EXPECT_EQ(rock.Owner, &builder_);
  QTreeWidgetItem* popItem = tree_.topLevelItem(0);
  ASSERT_EQ(popItem, pop.Node);
  ASSERT_EQ(popItem->childCount(), 2);
  EXPECT_EQ(popItem->child(0)->text(0), "Oldies");
  EXPECT_EQ(popItem->child(1)->text(0), "Rock");
  EXPECT_EQ(popItem->child(1)->child(0)->text(0), "Metal");
  EXPECT_EQ(tree_.topLevelItem(1)->child(0)->text(0), "Swing");
  for (QTreeWidgetItemIterator it(&tree_); *it; ++it) {
    EXPECT_FALSE((*it)->data(0, Qt::UserRole + 1).isValid()) << (*it)->text(0).toStdString();
    EXPECT_FALSE((*it)->isExpanded());
    EXPECT_FALSE((*it)->isSelected());
  }
}

TEST_F(TreeBuilderTest, NodesKeepTheCaptionBytesTheyWereAddedWith) {
  // A lone byte E9 is not valid UTF-8. The item must show it as é, while NodeCaption must give
  // back the original single byte, not the two-byte UTF-8 form.
  const std::string latin1Caption = "Caf\xe9";
  TVTreeNode node = builder_.AddRoot(latin1Caption);
  EXPECT_EQ(node.Node->text(0), QString::fromUtf8("Caf\u00e9"));
  EXPECT_EQ(NodeCaption(node.Node), latin1Caption);
}

TEST(TreeNodeHandle, StartsEmptyAndDroppingHandlesLeavesTheTree) {
  TVTreeNode empty;
  EXPECT_EQ(empty.Owner, nullptr);
  EXPECT_EQ(empty.Node, nullptr);
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  QTreeWidget tree;
  {
    TVTreeView builder;
    // Without a tree view there is nothing to add to, so the handle comes back empty.
    EXPECT_EQ(builder.NewNode().Node, nullptr);
    builder.SetTreeView(&tree);
    builder.AddRoot("A").AddChild("B");
  }
  // The builder and its handles are gone by now; the root and its child remain in the widget.
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->childCount(), 1);
}

}  // namespace
