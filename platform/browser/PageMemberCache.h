// The page's global names as last answered by the page. The engine answers scripts later, on the
// main thread, so a read returns what the previous request brought back and asks again; answers
// from a document that has since been replaced are dropped.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class PageMemberCache {
 public:
  using ScriptDone = std::function<void(const QString& value)>;
  using ScriptRunner = std::function<void(const QString& code, ScriptDone done)>;

  enum class ReadState { NotAnswered, Missing, Present };
  struct Read {
    ReadState state;
    std::string text;  // the member's text form (String(value)), when Present
  };

  explicit PageMemberCache(ScriptRunner run);
  ~PageMemberCache();
  PageMemberCache(const PageMemberCache&) = delete;
  PageMemberCache& operator=(const PageMemberCache&) = delete;

  // A new document numbered number replaces the page: everything known so far is forgotten.
  void DocumentReplaced(int number);
  int DocumentNumber() const { return document_number_; }
  // True once the current document has answered at least once.
  bool DocumentAnswered() const { return answered_; }

  // The last answer for name; starts watching name and asks the page again.
  Read Member(const std::string& name);
  // The page's values may have changed (a script ran): ask again after what is already queued.
  void Refresh();

 private:
  QString SnapshotScript() const;
  void Apply(const QString& answer);

  ScriptRunner run_;
  std::vector<std::string> watched_;
  std::map<std::string, std::optional<std::string>> values_;
  int document_number_ = 0;
  bool answered_ = false;
  bool in_flight_ = false;
  bool again_ = false;
  int request_count_ = 0;  // only the latest request's answer is awaited
  // Cleared by the destructor: an answer that arrives later finds no cache to fill.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
