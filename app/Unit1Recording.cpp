// The main window's recording of the radio station playing: from the tray menu, the playing
// row's context menu and Ctrl+R; a mark in the status list's song row while it records.
#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include "app/DisplayText.h"
#include "app/RadioRecorder.h"
#include "app/Unit1.h"

namespace {

// A red dot, drawn at twice its size for sharp screens.
QIcon RecordingMark() {
  // The pixmap is 24 by 24 pixels and the circle 16 across, starting at 4, which leaves a margin
  // for the outline. The ratio is set only after painting, so these coordinates are plain pixels;
  // set earlier, it would scale them by two. The icon then shows at 12 by 12.
  constexpr int kSide = 12;
  QPixmap dot(2 * kSide, 2 * kSide);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x80, 0, 0), 2));
  painter.setBrush(QColor(0xe0, 0x20, 0x20));
  painter.drawEllipse(QRectF(4, 4, 2 * kSide - 8, 2 * kSide - 8));
  painter.end();
  dot.setDevicePixelRatio(2);
  return QIcon(dot);
}

}  // namespace

// Built on first use, so a user who never records has no recorder. Its handlers capture this
// window.
TRadioRecorder& TForm1::Recorder() {
  if (!recorder_) {
    recorder_ = std::make_unique<TRadioRecorder>(
        *Audio,
        TRadioRecorder::Handlers{
            .track_written = [this](const std::filesystem::path& path) { RecordingTrackWritten(path); },
            .failed = [this](const std::string& reason) { RecordingFailed(reason); },
        });
  }
  return *recorder_;
}

// Tests the pointer instead of calling Recorder(), so that asking does not create one.
bool TForm1::IsRecording() const { return recorder_ && recorder_->Recording(); }

// Stopping is tried first, so a recording can be ended even when no station is set any more. With
// neither a recording nor a station, only the mark is refreshed.
void TForm1::RecordToggle() {
  if (IsRecording()) {
    Recorder().Stop();
  } else if (radio_station_) {
    Recorder().Start(radio_station_->name, radio_title_);
    recording_status_ =
        QStringLiteral("Recording to %1").arg(QString::fromStdString(Recorder().Folder().string()));
  }
  ShowRecordingMark();
}

void TForm1::StopRecording() {
  if (IsRecording()) Recorder().Stop();
  ShowRecordingMark();
}

void TForm1::RecordingTrackWritten(const std::filesystem::path& path) {
  recording_status_ = QStringLiteral("Recording to %1\nLast track: %2")
                          .arg(QString::fromStdString(Recorder().Folder().string()),
                               QString::fromStdString(path.filename().string()));
  ShowRecordingMark();
}

void TForm1::RecordingFailed(const std::string& reason) {
  ControlStatusCaption(reason);
  ShowRecordingMark();
}

// Brings the song row and the menu action in line with the recorder; callers set recording_status_
// first, as it becomes the tooltip.
void TForm1::ShowRecordingMark() {
  const bool recording = IsRecording();
  if (QTreeWidgetItem* row = StatusRow(1)) {
    row->setIcon(kStatusValueColumn, recording ? RecordingMark() : QIcon());
    row->setToolTip(kStatusValueColumn, recording ? recording_status_ : QString());
  }
  if (record_action_) {
    // Stays enabled while recording, even without a station, so that the recording can be stopped.
    record_action_->setEnabled(recording || radio_station_.has_value());
    record_action_->setChecked(recording);
  }
}

QString TForm1::RecordCaption() const {
  return IsRecording() ? QStringLiteral("Stop recording") : QStringLiteral("Start recording");
}

bool TForm1::IsPlayingRadioRow(const QTreeWidget* list) const {
  if (list != ListView1 || !radio_station_) return false;
  const std::optional<awc::stations::StoredStation> station = SelectedStation(list);
  // Matched by stream address, so the same station counts as playing in the catalog, a playlist or
  // Favourites alike.
  return station && station->stream_url == radio_station_->stream_url;
}
