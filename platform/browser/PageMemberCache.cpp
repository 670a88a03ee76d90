#include "platform/browser/PageMemberCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace platform {

PageMemberCache::PageMemberCache(ScriptRunner run) : run_(std::move(run)) {}

PageMemberCache::~PageMemberCache() { *alive_ = false; }

void PageMemberCache::DocumentReplaced(int number) {
  document_number_ = number;
  answered_ = false;
  values_.clear();
  // A request sent to the old document may never be answered once it is gone.
  in_flight_ = false;
  again_ = false;
}

PageMemberCache::Read PageMemberCache::Member(const std::string& name) {
  if (std::find(watched_.begin(), watched_.end(), name) == watched_.end()) watched_.push_back(name);
  Refresh();
  auto found = values_.find(name);
  if (found == values_.end()) return {ReadState::NotAnswered, {}};
  if (!found->second) return {ReadState::Missing, {}};
  return {ReadState::Present, *found->second};
}

void PageMemberCache::Refresh() {
  if (watched_.empty()) return;
  // The answer in flight may predate the change that calls for this request.
  if (in_flight_) {
    again_ = true;
    return;
  }
  in_flight_ = true;
  const int request = ++request_count_;
  // Runs on the main thread when the page answers (or is destroyed).
  run_(SnapshotScript(), [this, alive = alive_, request](const QString& answer) {
    if (!*alive || request != request_count_) return;
    in_flight_ = false;
    Apply(answer);
    if (std::exchange(again_, false)) Refresh();
  });
}

QString PageMemberCache::SnapshotScript() const {
  QJsonArray names;
  for (const std::string& name : watched_) names.append(QString::fromStdString(name));
  // A name the page does not define answers null; so does one whose text form throws.
  return QStringLiteral(
             "(function(names){var members={};"
             "names.forEach(function(n){try{members[n]=(n in window)?String(window[n]):null;}"
             "catch(e){members[n]=null;}});"
             "return JSON.stringify({document:(window.__awcDocument===undefined?-1:window.__awcDocument),"
             "members:members});})(%1)")
      .arg(QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
}

void PageMemberCache::Apply(const QString& answer) {
  const QJsonObject snapshot = QJsonDocument::fromJson(answer.toUtf8()).object();
  if (snapshot.value(QStringLiteral("document")).toInt(-1) != document_number_) return;
  const QJsonObject members = snapshot.value(QStringLiteral("members")).toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it.value().isString()) {
      values_[it.key().toStdString()] = it.value().toString().toStdString();
    } else {
      values_[it.key().toStdString()] = std::nullopt;
    }
  }
  answered_ = true;
}

}  // namespace platform
