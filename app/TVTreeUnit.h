// TVTreeView / TVTreeNode: append-only builder of the catalog trees over a Qt tree widget.
#pragma once

#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class TVTreeView;

// The caption bytes a node was added with (the shown text may differ for non-UTF-8 bytes).
std::string NodeCaption(const QTreeWidgetItem* node);

// A handle for one node of the tree; copying or dropping a handle never touches the tree.
class TVTreeNode {
 public:
  TVTreeView* Owner = nullptr;      // not owned
  QTreeWidgetItem* Node = nullptr;  // not owned: the tree widget owns its items

  void SetOwner(TVTreeView* view) { Owner = view; }
  // Appends a node with caption (catalog bytes) as the last child of Node.
  TVTreeNode AddChild(const std::string& caption);
};

class TVTreeView {
 public:
  QTreeWidget* TreeView = nullptr;  // not owned

  void SetTreeView(QTreeWidget* view) { TreeView = view; }
  // Appends a top-level node with caption (catalog bytes) after the last one.
  TVTreeNode AddRoot(const std::string& caption);
  TVTreeNode NewNode();
};
