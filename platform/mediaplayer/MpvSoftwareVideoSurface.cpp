#include "platform/mediaplayer/MpvSoftwareVideoSurface.h"

#include <mpv/render.h>

#include <QPainter>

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
  update();
}

void MpvSoftwareVideoSurface::TakeRenderUpdate() {
  if (!render_) return;
  if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) || !showingVideo()) return;
  RenderFrame();
  NoteNewFrame();
  update();
}

void MpvSoftwareVideoSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A paused or slow stream sends no new frame soon: the current one is fitted now.
  if (render_ && showingVideo()) RenderFrame();
}

void MpvSoftwareVideoSurface::RenderFrame() {
  const qreal ratio = devicePixelRatioF();
  const QSize size = (QSizeF(this->size()) * ratio).toSize();
  if (size.isEmpty()) return;
  if (frame_.size() != size) {
    frame_ = QImage(size, QImage::Format_RGB32);
    frame_.setDevicePixelRatio(ratio);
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

void MpvSoftwareVideoSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!render_ || !showingVideo() || frame_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawImage(rect(), frame_);
  NoteFrameDrawn();
}
