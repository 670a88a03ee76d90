/*
 * Appends nodes to a Qt tree and stores each caption twice, as shown text and as the original
 * bytes that NodeCaption reads back. Handles get their Owner from NewNode, so AddChild can be
 * called on any node it or AddRoot returned.
 */
#include "app/TVTreeUnit.h"

#include <QTreeWidget>

#include "app/DisplayText.h"

namespace {

// Must differ from kRecordRole, which is UserRole + 1, so that one item can carry both.
constexpr int kCaptionRole = Qt::UserRole + 2;

QTreeWidgetItem* Captioned(QTreeWidgetItem* node, const std::string& caption) {
  node->setText(0, DisplayText(caption));
  node->setData(0, kCaptionRole, QByteArray::fromStdString(caption));
  return node;
}

}  // namespace

std::string NodeCaption(const QTreeWidgetItem* node) {
  return node->data(0, kCaptionRole).toByteArray().toStdString();
}

TVTreeNode TVTreeNode::AddChild(const std::string& caption) {
  TVTreeNode child = Owner->NewNode();
  child.Node = Captioned(new QTreeWidgetItem(Node), caption);
  return child;
}

TVTreeNode TVTreeView::AddRoot(const std::string& caption) {
  TVTreeNode root = NewNode();
  root.Node = Captioned(new QTreeWidgetItem(TreeView), caption);
  return root;
}

TVTreeNode TVTreeView::NewNode() {
  TVTreeNode node;
  node.SetOwner(this);
  return node;
}
