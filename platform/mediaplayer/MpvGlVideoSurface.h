// The video surface drawn through OpenGL: libmpv's render API into a QOpenGLWidget's
// framebuffer. The renderer comes with the widget's GL context, on first show.
#pragma once

#include <QOpenGLWidget>

#include "platform/mediaplayer/MpvVideoSurface.h"

struct mpv_render_context;

class MpvGlVideoSurface : public QOpenGLWidget, public MpvVideoSurface {
  Q_OBJECT
 public:
  MpvGlVideoSurface(mpv_handle* player, QWidget* parent, ReadyHandler on_ready);
  ~MpvGlVideoSurface() override;

  QWidget& widget() override { return *this; }
  bool isReady() const override { return render_ != nullptr; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void ShowingVideoChanged() override { update(); }
  void TakeRenderUpdate() override;
  // With the GL context current, as libmpv requires.
  void ReleaseRenderer();
  void FreeRenderContext();

  mpv_handle* player_;
  mpv_render_context* render_ = nullptr;
  // The current GL context's aboutToBeDestroyed, which frees the renderer with that context.
  QMetaObject::Connection context_teardown_;
};
