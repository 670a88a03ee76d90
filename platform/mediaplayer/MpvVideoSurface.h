// The video area of the media player control: a child widget that draws libmpv's frames through
// its render API, or plain black while no media plays. It draws either through OpenGL
// (MpvGlVideoSurface) or in software into an image (MpvSoftwareVideoSurface); the control's
// engine (MpvMediaEngine.cpp) picks the one that suits this machine.
#pragma once

#include <functional>

class QWidget;
struct mpv_handle;
struct mpv_render_context;
struct mpv_render_param;

class MpvVideoSurface {
 public:
  // Main thread: the renderer was created (failed false) or could not be (failed true). Comes
  // again whenever the renderer has to be made anew.
  using ReadyHandler = std::function<void(bool failed)>;

  virtual ~MpvVideoSurface() = default;
  MpvVideoSurface(const MpvVideoSurface&) = delete;
  MpvVideoSurface& operator=(const MpvVideoSurface&) = delete;

  virtual QWidget& widget() = 0;
  // The renderer exists; the player may open media from now on.
  virtual bool isReady() const = 0;
  // Video while true; black (and frames stop being counted) while false.
  void setShowingVideo(bool showing);
  // Frames drawn since video was last switched on.
  int framesShown() const { return frames_shown_; }

 protected:
  explicit MpvVideoSurface(ReadyHandler on_ready) : on_ready_(std::move(on_ready)) {}
  bool showingVideo() const { return showing_video_; }
  void ReportReady(bool failed) { on_ready_(failed); }
  // libmpv has a new frame for the next paint.
  void NoteNewFrame() { frame_pending_ = showing_video_; }
  // A paint has drawn the current frame.
  void NoteFrameDrawn();
  // Main thread: creates player's render context from params and reports readiness either way;
  // nullptr when libmpv refuses. libmpv's update callback then queues TakeRenderUpdate to the
  // main thread.
  mpv_render_context* CreateRenderContext(mpv_handle* player, mpv_render_param* params);

 private:
  // Video was switched on or off: what is drawn must start again from black.
  virtual void ShowingVideoChanged() = 0;
  // Main thread: libmpv has a new frame to render.
  virtual void TakeRenderUpdate() = 0;

  ReadyHandler on_ready_;
  QWidget* update_receiver_ = nullptr;  // the surface's widget, whose death drops queued updates
  bool showing_video_ = false;
  bool frame_pending_ = false;
  int frames_shown_ = 0;
};
