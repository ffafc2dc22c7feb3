#pragma once
// The application object. An exception that escapes an event handler would end the
// program; it is caught here, written to the console and reported as handled instead.
#include <QApplication>

namespace zanvo::app {

class ZanvoApplication : public QApplication {
  Q_OBJECT
public:
  ZanvoApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The area of the toolkit an event belongs to, as the report's context tag.
QString toolkitAreaFor(const QEvent* event);

}  // namespace zanvo::app
