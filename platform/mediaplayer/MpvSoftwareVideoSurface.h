// The video surface drawn in software: libmpv's render API renders each new frame into an image
// on the main thread, and a plain widget paints that image. The renderer is made on first show,
// as the GL surface's is, so that both open media at the same moment.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/mediaplayer/MpvVideoSurface.h"

struct mpv_render_context;

class MpvSoftwareVideoSurface : public QWidget, public MpvVideoSurface {
  Q_OBJECT
 public:
  MpvSoftwareVideoSurface(mpv_handle* player, QWidget* parent, ReadyHandler on_ready);
  ~MpvSoftwareVideoSurface() override;

  QWidget& widget() override { return *this; }
  bool isReady() const override { return render_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowingVideoChanged() override;
  void CreateRenderer();
  void TakeRenderUpdate() override;
  // Renders the current frame into frame_, at the widget's size in device pixels.
  void RenderFrame();

  mpv_handle* player_;
  mpv_render_context* render_ = nullptr;
  QImage frame_;
};
