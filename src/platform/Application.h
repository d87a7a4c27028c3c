// The application object.  Any exception that leaves an event handler ends here and is shown in
// the error box (the error's message followed by a full stop, captioned with the application
// title); the program then goes on with the next event.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace kova::platform {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception in flight (call from inside a catch block) in the error box.
void ReportCurrentException();

// Runs `handler`, reporting any exception it raises in the error box.  Signal connections use
// this so that no exception unwinds through the GUI library's own frames.
void RunGuarded(const std::function<void()>& handler);

// Wraps a handler for connection to a signal: `connect(button, &QPushButton::clicked,
// Guarded([this] { SelectBtn1Click(); }))`.
template <typename F>
auto Guarded(F handler) {
  return [handler = std::move(handler)]() { RunGuarded(handler); };
}

}  // namespace kova::platform
