/*
 * Resolves a data file name: an existing file under that name, else the copy in the installed
 * share/kova folder, else the name unchanged.
 */
#include "platform/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kova::platform {

QString InstalledDataDirectory() {
  // Without an application object the current directory is used as the program's folder.
  const QString programDir = QCoreApplication::instance()
                                 ? QCoreApplication::applicationDirPath()
                                 : QDir::currentPath();
  return QDir::cleanPath(programDir + QStringLiteral("/../share/kova"));
}

QString DataFile(const QString& name) {
  if (QFileInfo(name).isFile()) return name;
  const QString installed = InstalledDataDirectory() + QLatin1Char('/') + name;
  if (QFileInfo(installed).isFile()) return installed;
  return name;
}

}  // namespace kova::platform
