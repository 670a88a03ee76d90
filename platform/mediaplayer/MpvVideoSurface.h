// The video area of the media player control: draws libmpv's frames through its render API into
// a QOpenGLWidget, or plain black while no media plays.
#pragma once

#include <QOpenGLWidget>

struct mpv_handle;
struct mpv_render_context;

class MpvVideoSurface : public QOpenGLWidget {
  Q_OBJECT
 public:
  // player must have vo=libmpv and outlive this surface.
  MpvVideoSurface(mpv_handle* player, QWidget* parent);
  ~MpvVideoSurface() override;

  // The render context exists; the player may open media from now on.
  bool isReady() const { return render_ != nullptr; }
  // Video while true; black (and frames stop being counted) while false.
  void setShowingVideo(bool showing);
  // Frames drawn since video was last switched on.
  int framesShown() const { return frames_shown_; }

 signals:
  // The render context was created (or could not be: failed is then true).
  void renderReady(bool failed);

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void TakeRenderUpdate();
  // With the GL context current, as libmpv requires.
  void ReleaseRenderer();
  void FreeRenderContext();

  mpv_handle* player_;
  mpv_render_context* render_ = nullptr;
  // The current GL context's aboutToBeDestroyed, which frees the renderer with that context.
  QMetaObject::Connection context_teardown_;
  bool showing_video_ = false;
  bool frame_pending_ = false;
  int frames_shown_ = 0;
};
