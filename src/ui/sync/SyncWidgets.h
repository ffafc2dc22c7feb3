#pragma once
// The sync indicators: the offline and dropped-writes banners above every shell page, the
// sync chip under the title of the busiest screens, and the diagnostics sheet they open.
#include "ui/sync/SyncFeed.h"
#include "ui/sync/SyncRules.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <memory>

namespace zanvo::ui {

class IconLabel;
class TimerHandle;

class OfflineBanner : public QFrame {
  Q_OBJECT
public:
  explicit OfflineBanner(SyncFeed& feed, QWidget* parent = nullptr);
  QString text() const { return text_->text(); }

private:
  void refresh();
  SyncFeed& feed_;
  IconLabel* icon_;
  QLabel* text_;
};

class DroppedWritesBanner : public QFrame {
  Q_OBJECT
public:
  explicit DroppedWritesBanner(SyncFeed& feed, QWidget* parent = nullptr);
  QString text() const { return text_->text(); }

protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void refresh();
  SyncFeed& feed_;
  QLabel* text_;
};

class SyncChip : public QFrame {
  Q_OBJECT
public:
  static constexpr int kSettleMs = 1500;
  explicit SyncChip(SyncFeed& feed, QWidget* parent = nullptr);
  ~SyncChip() override;
  const ChipView& view() const { return view_; }
  QString label() const { return view_.label; }
  // The status calls for the pulse; it is drawn (animating) only while the chip is shown.
  bool pulsing() const;
  bool animating() const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  void rebuild();
  void onState();
  void placeDot();
  void runPulse();
  QPointF dotCentre() const;
  QRect dotRect() const;
  SyncFeed& feed_;
  ChipView view_;
  std::optional<SyncKind> lastKind_;
  bool settled_ = false;
  std::unique_ptr<TimerHandle> settleTimer_;
  QTimer pulseFrames_;
  QElapsedTimer pulseClock_;
  QLabel* label_;
};

// The diagnostics sheet's content; `open` shows it in a bottom sheet.
class SyncDiagnosticsSheet : public QWidget {
  Q_OBJECT
public:
  explicit SyncDiagnosticsSheet(SyncFeed& feed, QWidget* parent = nullptr);
  static void open(SyncFeed& feed);
  void reload();

private:
  void refreshState();
  void refreshIssues();
  void refreshDropped();
  SyncFeed& feed_;
  QWidget* stateGrid_;
  QWidget* issuesBox_;
  QWidget* droppedBox_;
  QWidget* queueArea_;
};

}  // namespace zanvo::ui
