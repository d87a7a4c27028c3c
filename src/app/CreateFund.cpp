/*
 * Implements CreateFundTable. The prompt loop runs until checkFundName stops reporting TooLong,
 * and findTemplates may swap the current directory's template names for the installed pair. The
 * copy then goes through the ledger's copyFundTemplates when the templates are local, or through
 * two CopyFile calls when they come from the installed folder.
 */
#include "app/CreateFund.h"

#include <QFileInfo>

#include "ledger/filecopy.h"
#include "ledger/fundcreate.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"

using kova::FundNameCheck;
namespace platform = kova::platform;

namespace {

struct Templates {
  std::string master = "MASTER.RO";
  std::string valid = "VALID.RO";
  // local stays true while the templates are the bare names in the current directory;
  // findTemplates clears it when it substitutes installed paths.
  bool local = true;
};

// A folder without templates of its own uses the installed pair; a folder holding only one of
// them gets the message for the missing one rather than a mix of two template sets.
FundNameCheck findTemplates(FundNameCheck check, Templates& templates) {
  // Only a missing-template result can be rescued; Ok, Exists or any other result passes through
  // unchanged.
  if (check != FundNameCheck::NoMaster && check != FundNameCheck::NoValid) return check;
  if (kova::fileExists(templates.master) || kova::fileExists(templates.valid)) return check;
  const std::string dir = platform::InstalledDataDirectory().toStdString() + "/";
  // Both installed files must exist as well; otherwise the original NoMaster or NoValid result is
  // reported.
  if (!kova::fileExists(dir + templates.master) || !kova::fileExists(dir + templates.valid))
    return check;
  templates = {dir + templates.master, dir + templates.valid, false};
  return FundNameCheck::Ok;
}

}  // namespace

void CreateFundTable(const QString& doneText) {
  std::string name;
  FundNameCheck check;
  for (;;) {
    name = platform::InputBox(QStringLiteral("Create Fund Table"),
                              QStringLiteral("New fund name (up to 8 chars, no ext.)"), QString())
               .toStdString();
    check = kova::checkFundName(name);
    // Only TooLong repeats the prompt; every other result leaves the loop and is handled below.
    if (check != FundNameCheck::TooLong) break;
    platform::MessageBeep();
    platform::ShowMessage(QString::fromUtf8(kova::fundNameMessage(check)));
  }
  if (check == FundNameCheck::Empty) return;

  Templates templates;
  check = findTemplates(check, templates);
  if (check != FundNameCheck::Ok) {
    platform::MessageBeep();
    platform::ShowMessage(QString::fromUtf8(kova::fundNameMessage(check)));
    return;
  }
  // Local templates go through the ledger's own routine; the installed pair is copied file by file
  // to the same two target names.
  if (templates.local) {
    kova::copyFundTemplates(name);
  } else {
    kova::CopyFile(templates.master, name + ".fnd");
    kova::CopyFile(templates.valid, name + ".val");
  }
  platform::ShowMessage(doneText);
}
