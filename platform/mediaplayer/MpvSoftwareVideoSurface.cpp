#include "platform/mediaplayer/MpvSoftwareVideoSurface.h"

#include <mpv/render.h>

#include <QPainter>
#include <QWindow>

MpvSoftwareVideoSurface::MpvSoftwareVideoSurface(mpv_handle* player, QWidget* parent, ReadyHandler on_ready)
    : QWidget(parent), MpvVideoSurface(std::move(on_ready)), player_(player) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers the whole widget
}

MpvSoftwareVideoSurface::~MpvSoftwareVideoSurface() {
  if (!render_) return;
  mpv_render_context_set_update_callback(render_, nullptr, nullptr);
  mpv_render_context_free(render_);
}

void MpvSoftwareVideoSurface::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!render_) CreateRenderer();
}

void MpvSoftwareVideoSurface::CreateRenderer() {
  char api_type[] = MPV_RENDER_API_TYPE_SW;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api_type}, {MPV_RENDER_PARAM_INVALID, nullptr}};
  render_ = CreateRenderContext(player_, params);
}

void MpvSoftwareVideoSurface::ShowingVideoChanged() {
  frame_ = QImage();  // no frame of the media before may show again
  frame_waiting_ = false;
  update();
}

// The frame is rendered by the paint that shows it, not here: libmpv holds its next frame back
// until this one has been rendered, so no frame is replaced before a paint has shown it.
void MpvSoftwareVideoSurface::TakeRenderUpdate() {
  if (!render_) return;
  if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) || !showingVideo()) return;
  if (!OnScreen()) {
    SkipFrame();  // no paint comes while hidden or minimized, and libmpv would wait for one
    return;
  }
  frame_waiting_ = true;
  NoteNewFrame();
  update();
}

bool MpvSoftwareVideoSurface::OnScreen() const {
  const QWindow* top_level = window()->windowHandle();
  return isVisible() && top_level && top_level->isExposed();
}

QSize MpvSoftwareVideoSurface::DeviceSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void MpvSoftwareVideoSurface::RenderFrame() {
  const QSize size = DeviceSize();
  if (size.isEmpty()) return;
  if (frame_.size() != size) {
    frame_ = QImage(size, QImage::Format_RGB32);
    frame_.setDevicePixelRatio(devicePixelRatioF());
  }
  int frame_size[] = {size.width(), size.height()};
  char format[] = "bgr0";  // QImage::Format_RGB32 as bytes on a little-endian machine
  std::size_t stride = static_cast<std::size_t>(frame_.bytesPerLine());
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, frame_size},
                               {MPV_RENDER_PARAM_SW_FORMAT, format},
                               {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                               {MPV_RENDER_PARAM_SW_POINTER, frame_.bits()},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  mpv_render_context_render(render_, params);
}

void MpvSoftwareVideoSurface::SkipFrame() {
  int skip = 1;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip}, {MPV_RENDER_PARAM_INVALID, nullptr}};
  mpv_render_context_render(render_, params);
}

void MpvSoftwareVideoSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A new frame, or the current one at a new size (a paused stream sends none soon).
  if (render_ && showingVideo() && (frame_waiting_ || (!frame_.isNull() && frame_.size() != DeviceSize()))) {
    frame_waiting_ = false;
    RenderFrame();
  }
  if (!render_ || !showingVideo() || frame_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawImage(rect(), frame_);
  NoteFrameDrawn();
}
