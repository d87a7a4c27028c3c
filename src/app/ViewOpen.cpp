#include "app/ViewOpen.h"

#include <stdexcept>

#include "dataset/table.h"

namespace {

// Names the table after `path`, opens it through the table store, and closes it again.  The
// store refuses a path longer than the system takes.
void openTable(const QString& path) {
  kova::Table table;
  table.setTableName(path.toStdString());
  table.setReadOnly(true);
  table.open();
  table.close();
}

QString openInView(const QString& path) {
  try {
    openTable(path);
    return {};
  } catch (const std::exception& e) {
    return QStringLiteral("The table could not be viewed:  %1").arg(QString::fromUtf8(e.what()));
  } catch (...) {
    return QStringLiteral("The table could not be viewed:  Unknown error");
  }
}

}  // namespace

QString OpenInTableView(const QString& path) { return openInView(path); }

QString OpenInFormView(const QString& path) { return openInView(path); }
