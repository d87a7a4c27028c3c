#include "app/ViewOpen.h"

#include <QFile>
#include <stdexcept>

namespace {

// The table store keeps at most this many characters of a table's name.
constexpr int kMaxTableName = 79;

void openTable(const QString& path) {
  const QString name = path.left(kMaxTableName);
  QFile table(name);
  if (!table.open(QIODevice::ReadOnly))
    throw std::runtime_error("Cannot open table " + name.toStdString());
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
