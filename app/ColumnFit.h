// Keeps a list's columns beside its vertical scroll bar, so that no horizontal one is needed.
#pragma once

class QTreeWidget;

// From now on, whenever the list's visible width changes, the yielding column gives up as much of
// its present width as the columns need to fit (down to nothing) and takes it back, up to that
// width, when there is room again; the last column fills what is left. Call after the columns
// have their widths.
void KeepColumnsInView(QTreeWidget* list, int yielding_column);
