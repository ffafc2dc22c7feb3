#pragma once
// The dialogs of downloading older sales for a report: the note that the download needs the
// internet, and the progress dialog, which stays until the download ends (Esc, the back
// button, clicks beside it and the window's close button do nothing meanwhile).
#include "data/reports/ReportArchive.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace zanvo::features::reports {

// "This report needs the internet" with one Close button; `closed` runs once it is gone,
// however it was closed.
QWidget* showArchiveOffline(std::function<void()> closed);
// "Download older reports?": `answer` gets true only from the Download button; Cancel, Esc
// and a click outside answer false.
QWidget* askArchiveDownload(std::function<void(bool)> answer);

class ArchiveProgressDialog : public QWidget {
  Q_OBJECT
public:
  explicit ArchiveProgressDialog(QWidget* parent = nullptr);
  static ArchiveProgressDialog* open();
  // Shows "N sales, M items" once a sale has arrived.
  void setProgress(const ArchiveProgress& progress);
  QString progressText() const;
  // Closes the dialog; the only way it closes.
  void finish();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  QLabel* progress_;
  bool finishing_ = false;
};

}  // namespace zanvo::features::reports
