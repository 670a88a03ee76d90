#include "platform/mediaplayer/MpvGlVideoSurface.h"

#include <mpv/render_gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

// Runs on whichever thread libmpv initializes the renderer on (here: the main thread, inside
// mpv_render_context_create).
void* GetProcAddress(void*, const char* name) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

}  // namespace

MpvGlVideoSurface::MpvGlVideoSurface(mpv_handle* player, QWidget* parent, ReadyHandler on_ready)
    : QOpenGLWidget(parent), MpvVideoSurface(std::move(on_ready)), player_(player) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

MpvGlVideoSurface::~MpvGlVideoSurface() {
  // The base class destroys the GL context after this destructor has run: its aboutToBeDestroyed
  // must no longer reach this object, so the renderer goes here, while the context still exists.
  disconnect(context_teardown_);
  ReleaseRenderer();
}

void MpvGlVideoSurface::ReleaseRenderer() {
  if (!render_) return;
  makeCurrent();
  FreeRenderContext();
  doneCurrent();
}

void MpvGlVideoSurface::initializeGL() {
  // A move to another top-level window replaces the GL context; the renderer must go with it.
  // This runs once for each new context, so each context is connected once.
  context_teardown_ =
      connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvGlVideoSurface::ReleaseRenderer);
  if (render_) return;
  mpv_opengl_init_params gl_init{&GetProcAddress, nullptr};
  char api_type[] = MPV_RENDER_API_TYPE_OPENGL;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api_type},
                               {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl_init},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  render_ = CreateRenderContext(player_, params);
}

void MpvGlVideoSurface::paintGL() {
  if (!render_ || !showingVideo()) {
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  const qreal ratio = devicePixelRatioF();
  mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * ratio),
                     static_cast<int>(height() * ratio), 0};
  int flip_y = 1;  // the widget's framebuffer is read bottom-up
  mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                               {MPV_RENDER_PARAM_FLIP_Y, &flip_y},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  mpv_render_context_render(render_, params);
  NoteFrameDrawn();
}

void MpvGlVideoSurface::TakeRenderUpdate() {
  if (!render_) return;
  if (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) {
    NoteNewFrame();
    update();
  }
}

void MpvGlVideoSurface::FreeRenderContext() {
  if (!render_) return;
  mpv_render_context_set_update_callback(render_, nullptr, nullptr);
  mpv_render_context_free(render_);
  render_ = nullptr;
}
