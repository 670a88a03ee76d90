// The video surface drawn in software: a plain widget whose paint has libmpv's render API render
// each new frame into an image, and draws that image. The renderer is made on first show,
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
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowingVideoChanged() override;
  void CreateRenderer();
  void TakeRenderUpdate() override;
  // Paints come: the widget is shown in a window that is on screen.
  bool OnScreen() const;
  QSize DeviceSize() const;
  // Renders the current frame into frame_, at the widget's size in device pixels.
  void RenderFrame();
  // Lets libmpv go on to its next frame without drawing this one.
  void SkipFrame();

  mpv_handle* player_;
  mpv_render_context* render_ = nullptr;
  QImage frame_;
  bool frame_waiting_ = false;  // libmpv has a frame that the next paint renders
};
