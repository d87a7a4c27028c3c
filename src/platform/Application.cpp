/*
 * Catches every exception from event delivery and from guarded handlers; ReportCurrentException
 * rethrows the one in flight to read its message and shows it with ShowErrorBox.
 */
#include "platform/Application.h"

#include "platform/Dialogs.h"

namespace kova::platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException();
    // The event counts as not handled.
    return false;
  }
}

void ReportCurrentException() {
  QString message;
  try {
    throw;
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = QStringLiteral("Unknown error");
  }
  ShowErrorBox(message);
}

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    ReportCurrentException();
  }
}

}  // namespace kova::platform
