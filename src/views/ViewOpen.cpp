/*
 * Implements both opening routines with one helper that creates the window if needed, names and
 * opens its Table1, runs it modally, and turns any exception into the failure text.
 */
#include "views/ViewOpen.h"

#include <exception>

#include "views/Dllunit1.h"
#include "views/Fv.h"

TDllForm1* DllForm1 = nullptr;
TFormView* FormView = nullptr;

namespace {

const QString kFailure = QStringLiteral("The table could not be viewed:  %1");

template <typename Create>
QString openInView(ViewForm* window, Create create, const QString& path) {
  try {
    // create also stores the new window in its global, so later openings reuse it.
    if (!window) window = create();
    window->Table1.setTableName(path.toStdString());
    window->Table1.open();
    window->exec();
    return {};
  } catch (const std::exception& e) {
    return kFailure.arg(QString::fromUtf8(e.what()));
  } catch (...) {
    return kFailure.arg(QStringLiteral("Unknown error"));
  }
}

}  // namespace

QString OpenInTableView(const QString& path) {
  return openInView(DllForm1, [] { return DllForm1 = new TDllForm1(); }, path);
}

QString OpenInFormView(const QString& path) {
  return openInView(FormView, [] { return FormView = new TFormView(); }, path);
}
