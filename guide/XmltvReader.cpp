/*
 * Turns a guide's bytes into a Guide through a chain of pushes: Feed tells gzip from plain, Parse
 * hands plain bytes to expat, and expat calls back into Start, Text and End, which track the depth
 * and pass channels and programmes to the GuideBuilder. A problem along the chain calls Stop,
 * which records the reason and sets stopped; later bytes and events are then ignored. Finish or
 * Abandon picks the status, and Result moves the builder's contents into the load, so a reader can
 * be ended only once.
 */
#include "guide/XmltvReader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "guide/GuideBuilder.h"
#include "guide/GzipStream.h"
#include "guide/XmlSpace.h"
#include "guide/XmltvTime.h"

namespace guide {
namespace {

using std::chrono::sys_seconds;

// The value of the attribute called name among expat's name/value pairs, or nullptr.
const XML_Char* Attribute(const XML_Char** attributes, const char* name) {
  // The array alternates names and values and ends with a null name. The value found belongs to
  // expat and lasts only until the handler returns.
  for (const XML_Char** pair = attributes; *pair; pair += 2)
    if (std::strcmp(pair[0], name) == 0) return pair[1];
  return nullptr;
}

// Drops a character cut short at the end of text, whose bytes were cut at a length limit.
void DropCutCharacter(std::string& text) {
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the last lead byte, whose high bits
  // give the character's length. If the text ends in E2 80, lead - 1 is size - 2 and the length is
  // 3, one byte more than there is, so both bytes go; a character that is whole stays.
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return;
  const auto first = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (lead - 1 + length > text.size()) text.resize(lead - 1);
}

// "1 programme", "2 programmes".
std::string Count(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

struct XmltvReader::Impl {
  explicit Impl(sys_seconds moment) : now(moment), builder(moment), parser(XML_ParserCreate(nullptr)) {
    if (!parser) throw std::bad_alloc();
    // The handlers get this pointer back, so an Impl must stay at one address: XmltvReader holds
    // it by unique_ptr, and copying is deleted.
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
  }
  ~Impl() { XML_ParserFree(parser); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  static void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Impl*>(user)->Start(name, attributes);
  }
  static void XMLCALL OnEnd(void* user, const XML_Char*) { static_cast<Impl*>(user)->End(); }
  static void XMLCALL OnText(void* user, const XML_Char* text, int length) {
    static_cast<Impl*>(user)->Text(std::string_view(text, static_cast<std::size_t>(length)));
  }

  void Feed(std::string_view bytes);
  void Parse(std::string_view plain, bool final);
  void Start(std::string_view name, const XML_Char** attributes);
  void StartProgramme(const XML_Char** attributes);
  void End();
  void Text(std::string_view text);
  std::string TakeText();
  // Stops the reading for reason; inside a handler, the parser stops when it returns.
  void Stop(std::string reason);
  std::string Where() const;
  // The guide, and the message of status: reason, then for a guide with channels what was kept.
  GuideLoad Result(GuideStatus status, std::string reason);

  const sys_seconds now;
  GuideBuilder builder;
  XML_Parser parser;
  enum class Format { kUndecided, kPlain, kGzip } format = Format::kUndecided;
  char first_byte = 0;  // held while Format is kUndecided and one byte has come
  bool have_first_byte = false;
  std::unique_ptr<GzipStream> gzip;
  std::size_t bytes_without_callback = 0;
  bool fed = false;

  // Where the parser is in the document.
  int depth = 0;
  bool root_seen = false;               // a <tv> element: the document is an XMLTV guide
  std::optional<ChannelIndex> channel;  // inside a <channel> whose id is usable
  struct Programme {
    ChannelIndex channel;
    sys_seconds start;
    std::optional<sys_seconds> stop;
    bool wanted;  // it overlaps the window, so its title is read
  };
  std::optional<Programme> programme;  // inside a <programme> with usable times and channel
  enum class Collect { kNothing, kDisplayName, kTitle } collect = Collect::kNothing;
  std::string text;
  bool space_pending = false;
  bool text_cut = false;
  std::string title;

  std::size_t programmes_read = 0;
  std::size_t programmes_unreadable = 0;

  bool stopped = false;
  std::string stop_reason;
};

void XmltvReader::Impl::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  fed = true;
  if (format == Format::kUndecided) {
    if (!have_first_byte) {
      first_byte = bytes.front();
      have_first_byte = true;
      bytes.remove_prefix(1);
      if (bytes.empty()) return;
    }
    const bool is_gzip = first_byte == '\x1f' && bytes.front() == '\x8b';
    format = is_gzip ? Format::kGzip : Format::kPlain;
    const char held = first_byte;
    if (is_gzip) gzip = std::make_unique<GzipStream>();
    // One byte cannot settle the format, so it was held until a second came, perhaps in a later
    // call. With format now set, this inner call takes the held byte straight to the parser or
    // inflater, ahead of the rest.
    Feed(std::string_view(&held, 1));
    if (stopped) return;
  }
  if (format == Format::kPlain) {
    // Pieces of 64 KiB keep the size within expat's int and let the token limit be checked between
    // them, however much is fed at once.
    for (std::size_t at = 0; at < bytes.size() && !stopped; at += GzipStream::kPieceBytes)
      Parse(bytes.substr(at, GzipStream::kPieceBytes), false);
    return;
  }
  const bool inflated = gzip->Feed(bytes, [this](std::string_view plain) {
    Parse(plain, false);
    return !stopped;
  });
  // False without damage means that Parse stopped the reading, and its reason is already set.
  if (!inflated && gzip->Damaged())
    Stop("the gzip data is damaged after " + std::to_string(gzip->BytesRead()) + " bytes");
}

void XmltvReader::Impl::Parse(std::string_view plain, bool final) {
  // Counted before parsing, as a handler that runs during the parse sets the count back to 0.
  // Sixteen full pieces of 64 KiB without a callback make exactly 1 MiB and pass; one byte more
  // stops the reading.
  bytes_without_callback += plain.size();
  if (XML_Parse(parser, plain.data(), static_cast<int>(plain.size()), final) == XML_STATUS_ERROR) {
    // A Stop within a handler makes XML_Parse fail too, and its reason must not be replaced by
    // expat's general one.
    if (!stopped)
      Stop("the guide is damaged " + Where() + " (" + XML_ErrorString(XML_GetErrorCode(parser)) + ")");
    return;
  }
  if (!stopped && bytes_without_callback > kMaxTokenBytes)
    Stop("the guide stopped being read " + Where() + ": a tag or comment there is longer than " +
         std::to_string(kMaxTokenBytes >> 20) + " MiB");
}

void XmltvReader::Impl::Start(std::string_view name, const XML_Char** attributes) {
  bytes_without_callback = 0;
  // expat may still call a handler after a stop, as for the end of an empty element.
  if (stopped) return;
  ++depth;
  if (depth == 1) {
    root_seen = name == "tv";
    if (!root_seen) Stop("its first element is <" + std::string(name) + ">, not <tv>");
  } else if (depth == 2 && name == "channel") {
    const XML_Char* id = Attribute(attributes, "id");
    // Without a usable id, channel stays unset and the display names inside are passed over.
    channel = id ? builder.Channel(id) : std::nullopt;
  } else if (depth == 2 && name == "programme") {
    StartProgramme(attributes);
  } else if (depth == 3 && channel && name == "display-name") {
    collect = Collect::kDisplayName;
  } else if (depth == 3 && programme && programme->wanted && title.empty() && name == "title") {
    // Once one title has given text, further ones, such as translations, are passed over; an empty
    // title leaves the next its chance.
    collect = Collect::kTitle;
  }
}

void XmltvReader::Impl::StartProgramme(const XML_Char** attributes) {
  ++programmes_read;
  const XML_Char* start_text = Attribute(attributes, "start");
  const XML_Char* stop_text = Attribute(attributes, "stop");
  const XML_Char* channel_id = Attribute(attributes, "channel");
  const std::optional<sys_seconds> start = start_text ? ParseXmltvTime(start_text) : std::nullopt;
  // An unreadable stop time is no worse than none: the next programme's start gives one.
  const std::optional<sys_seconds> stop = stop_text ? ParseXmltvTime(stop_text) : std::nullopt;
  const std::optional<ChannelIndex> programme_channel =
      channel_id ? builder.Channel(channel_id) : std::nullopt;
  // A stop time at or before the start makes the programme unusable, unlike one that cannot be
  // read. With programme left unset, its titles are skipped and End adds nothing.
  if (!start || !programme_channel || (stop && *stop <= *start)) {
    ++programmes_unreadable;
    return;
  }
  // A programme outside the window is still handed to the builder by End, but with an empty title.
  programme = Programme{*programme_channel, *start, stop, builder.Overlaps(*start, stop)};
}

void XmltvReader::Impl::End() {
  bytes_without_callback = 0;
  if (stopped) return;
  if (depth == 3 && collect == Collect::kDisplayName) {
    // channel is set here: collect becomes kDisplayName only inside a usable channel, which is
    // reset only at depth 2.
    builder.AddDisplayName(*channel, TakeText());
  } else if (depth == 3 && collect == Collect::kTitle) {
    title = TakeText();
  } else if (depth == 2 && programme) {
    if (!builder.AddProgramme(programme->channel, programme->start, programme->stop, title))
      Stop("the guide stopped being read " + Where() + ": more of its programmes fall within the next " +
           std::to_string(kGuideWindow.count()) + " hours than the " +
           std::to_string(GuideBuilder::kMaxProgrammes) + " (or " +
           std::to_string(GuideBuilder::kMaxTitleBytes >> 20) + " MiB of titles) kept at most");
    programme.reset();
    title.clear();
  } else if (depth == 2) {
    channel.reset();
  }
  // Checked by depth, so that the end of an element nested in a title does not cut off the text
  // after it.
  if (depth == 3) collect = Collect::kNothing;
  --depth;
}

// expat may split one text over several calls, so the state between characters lives in members. A
// run of white space becomes one space, written only when another character follows, which leaves
// none at either end: "  The \n News " gives "The News".
void XmltvReader::Impl::Text(std::string_view piece) {
  bytes_without_callback = 0;
  if (collect == Collect::kNothing || stopped) return;
  for (const char c : piece) {
    if (IsXmlSpace(c)) {
      space_pending = !text.empty();
    } else if (text.size() + (space_pending ? 1 : 0) >= kMaxTextBytes) {
      // The waiting space counts as well: after 255 bytes and a space, one more byte would make
      // 257, so the text ends at 255.
      text_cut = true;
      return;
    } else {
      if (space_pending) text += ' ';
      space_pending = false;
      text += c;
    }
  }
}

std::string XmltvReader::Impl::TakeText() {
  if (text_cut) DropCutCharacter(text);
  std::string taken = std::move(text);
  // A moved-from string has no defined content, so it is emptied for the next text.
  text.clear();
  space_pending = false;
  text_cut = false;
  return taken;
}

void XmltvReader::Impl::Stop(std::string reason) {
  stopped = true;
  stop_reason = std::move(reason);
  // XML_FALSE makes the stop final: the parser cannot be resumed.
  XML_StopParser(parser, XML_FALSE);
}

std::string XmltvReader::Impl::Where() const {
  return "at line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
         std::to_string(XML_GetCurrentColumnNumber(parser));
}

GuideLoad XmltvReader::Impl::Result(GuideStatus status, std::string reason) {
  GuideLoad load;
  load.status = status;
  load.programmes_read = programmes_read;
  load.refresh_at = now + kShortestRefresh;
  // Reach has to be asked before Build below takes the builder's contents. If the programmes reach
  // 5 hours ahead, within the window, the next reading is in 4 hours; if they reach only 1 hour
  // ahead, that would be at once, so the 30 minutes of kShortestRefresh apply.
  if (status == GuideStatus::kComplete && builder.Reach()) {
    const sys_seconds runs_out = std::min(now + kGuideWindow, *builder.Reach());
    load.refresh_at = std::max(load.refresh_at, runs_out - std::chrono::hours(1));
  }
  load.guide = std::move(builder).Build();
  if (status == GuideStatus::kNotXmltv) reason = "not an XMLTV guide: " + reason;
  if (status != GuideStatus::kComplete && status != GuideStatus::kIncomplete) {
    load.message = std::move(reason);
    return load;
  }
  load.message = status == GuideStatus::kIncomplete ? reason + "; kept " : "";
  load.message += Count(load.guide->ProgrammeCount(), "programme") + " of the next " +
                  std::to_string(kGuideWindow.count()) + " hours on " +
                  Count(load.guide->ChannelCount(), "channel") + " (" + std::to_string(programmes_read) +
                  " in the guide";
  if (programmes_unreadable > 0)
    load.message += ", " + std::to_string(programmes_unreadable) + " without a readable channel or time";
  load.message += ")";
  return load;
}

XmltvReader::XmltvReader(sys_seconds now) : impl_(std::make_unique<Impl>(now)) {}
XmltvReader::~XmltvReader() = default;

bool XmltvReader::Feed(std::string_view bytes) {
  if (!impl_->stopped) impl_->Feed(bytes);
  return !impl_->stopped;
}

bool XmltvReader::Stopped() const { return impl_->stopped; }

GuideLoad XmltvReader::Finish() {
  Impl& impl = *impl_;
  if (!impl.fed) return impl.Result(GuideStatus::kNotXmltv, "it is empty");
  if (!impl.stopped) {
    if (impl.format == Impl::Format::kUndecided) {
      // A guide of a single byte never got its format settled, and the held byte has yet to be
      // parsed.
      impl.format = Impl::Format::kPlain;
      impl.Parse(std::string_view(&impl.first_byte, 1), false);
    }
    // Gzip data cut short is reported as such. Otherwise the empty final Parse tells expat that
    // the document is over, which turns elements still open into an error.
    if (impl.gzip && !impl.gzip->Ended())
      impl.Stop("the gzip data ends early, after " + std::to_string(impl.gzip->BytesRead()) + " bytes");
    else if (!impl.stopped)
      impl.Parse({}, true);
  }
  if (!impl.stopped) return impl.Result(GuideStatus::kComplete, "");
  // Without a <tv> root nothing was passed to the builder, so there is no part of a guide to keep.
  return impl.Result(impl.root_seen ? GuideStatus::kIncomplete : GuideStatus::kNotXmltv, impl.stop_reason);
}

GuideLoad XmltvReader::Abandon(std::string_view reason) {
  Impl& impl = *impl_;
  // The reader's own reason came first, and Finish gives it with the matching status.
  if (impl.stopped) return Finish();
  return impl.Result(impl.root_seen ? GuideStatus::kIncomplete : GuideStatus::kUnavailable,
                     std::string(reason));
}

}  // namespace guide
