#include "platform/mediaplayer/MpvVideoSurface.h"

#include <mpv/render.h>

#include <QWidget>

void MpvVideoSurface::setShowingVideo(bool showing) {
  showing_video_ = showing;
  frames_shown_ = 0;
  frame_pending_ = false;
  ShowingVideoChanged();
}

void MpvVideoSurface::NoteFrameDrawn() {
  if (!frame_pending_) return;
  frame_pending_ = false;
  ++frames_shown_;
}

mpv_render_context* MpvVideoSurface::CreateRenderContext(mpv_handle* player, mpv_render_param* params) {
  mpv_render_context* render = nullptr;
  if (mpv_render_context_create(&render, player, params) < 0) {
    ReportReady(true);
    return nullptr;
  }
  update_receiver_ = &widget();
  // Runs on a libmpv thread: only queues the work for the main thread. Queued calls still
  // pending when the surface's widget is destroyed are dropped by Qt.
  mpv_render_context_set_update_callback(
      render,
      [](void* self) {
        auto* surface = static_cast<MpvVideoSurface*>(self);
        QMetaObject::invokeMethod(
            surface->update_receiver_, [surface] { surface->TakeRenderUpdate(); }, Qt::QueuedConnection);
      },
      this);
  ReportReady(false);
  return render;
}
