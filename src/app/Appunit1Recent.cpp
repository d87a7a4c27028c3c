// The switchboard's recent tables list: read from the settings file when the window is created,
// written back when it is destroyed, updated by the view buttons and shown on the File menu.
#include <QAction>
#include <QLineEdit>

#include "app/Appunit1.h"
#include "platform/IniFile.h"

namespace {

const char* const kSettingsFile = "KOVA.INI";
const char* const kSection = "MRU";
constexpr int kRecentCount = 6;

}  // namespace

void TAppForm1::FormCreate() {
  MRUList.clear();
  const kova::platform::IniFile ini(QString::fromLatin1(kSettingsFile));
  // Paths are kept whole: a cut path would name another file.
  for (int i = 0; i < kRecentCount; ++i)
    MRUList.append(ini.ReadString(kSection, QString::number(i), QString(), kova::platform::IniFile::kWhole));
  MRUDisplay(this);
}

void TAppForm1::FormDestroy() {
  kova::platform::IniFile ini(QString::fromLatin1(kSettingsFile));
  for (int i = 0; i < kRecentCount; ++i) ini.WriteString(kSection, QString::number(i), MRUList.value(i));
}

void TAppForm1::MRUUpdate(const QString& path) {
  // The last entry is never compared: a copy of the path there survives the update.
  qsizetype i = 0;
  while (i < MRUList.size() - 1) {
    if (MRUList[i] == path)
      MRUList.removeAt(i);
    else
      ++i;
  }
  while (MRUList.size() > kRecentCount - 1) MRUList.removeLast();
  while (MRUList.size() < kRecentCount - 1) MRUList.append(QString());
  MRUList.insert(0, path);
}

void TAppForm1::MRUDisplay(QObject*) {
  for (int k = 0; k < kRecentCount; ++k) {
    const QString entry = MRUList.value(k);
    MRU[k]->setText(QLatin1Char('&') + QString::number(k + 1) + QLatin1Char(' ') + entry);
    MRU[k]->setVisible(!entry.isEmpty());
    if (k == 0) MRUSeparator->setVisible(!entry.isEmpty());
  }
}

void TAppForm1::MRUOpenChild(QAction* sender) {
  const QString entry = MRUList.value(sender->data().toInt());
  if (!entry.isEmpty()) TableNameEdit1->setText(entry);
}
