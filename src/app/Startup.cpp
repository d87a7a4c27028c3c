#include "app/Startup.h"

#include <QApplication>
#include <QStyleFactory>
#include <memory>
#include <vector>

#include "app/Appunit1.h"
#include "app/Globals.h"
#include "app/Pictures.h"
#include "dataset/notices.h"
#include "ledger/Errorfrm.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "platform/WindowPlace.h"
#include "util/Aboutbx.h"
#include "util/Calform.h"
#include "util/Docform.h"
#include "util/Fsplash.h"
#include "views/Dllunit1.h"
#include "views/Fv.h"
#include "print/Rstatfrm.h"

int RunKova() {
  AppFormActivated = false;

  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setWindowIcon(pictures::ProgramIconSet());
  QGuiApplication::setDesktopFileName(QStringLiteral("kova"));
  // The switchboard alone ends the program, whatever non-modal windows are still open.
  QApplication::setQuitOnLastWindowClosed(false);

  auto splash = std::make_unique<TSplashForm>(pictures::ProgramIcon());
  splash->show();
  splash->repaint();
  QApplication::processEvents();

  kova::platform::SetApplicationTitle(QStringLiteral("KOVA"));
  // What the storage does on its own (a journal set aside, a table read as rolled back) is told
  // to the user in the message box.
  kova::setStorageNoticeHandler([](const std::string& text) {
    kova::platform::MessageBeep();
    kova::platform::ShowMessage(QString::fromStdString(text));
  });
  // Every money amount and date the windows show follows the system's regional settings.
  kova::platform::LoadSystemRegionalSettings();

  // The long-lived windows, owned here until the program ends and destroyed in reverse order
  // of creation.  Later windows join this list in their fixed order after the switchboard.
  std::vector<std::unique_ptr<QWidget>> windows;
  auto* switchboard = new TAppForm1();
  windows.emplace_back(switchboard);
  AppForm1 = switchboard;
  auto* tableView = new TDllForm1();
  windows.emplace_back(tableView);
  DllForm1 = tableView;
  auto* formView = new TFormView();
  windows.emplace_back(formView);
  FormView = formView;
  auto* documentation = new TDocumentForm();  // hidden until asked for; not modal
  windows.emplace_back(documentation);
  DocumentForm = documentation;
  auto* aboutBox = new TAboutBox(pictures::ProgramIcon());
  windows.emplace_back(aboutBox);
  AboutBox = aboutBox;
  auto* reportStatus = new TReportStatus();  // hidden until a table report runs
  windows.emplace_back(reportStatus);
  ReportStatus = reportStatus;
  auto* calendar = new TCalendarForm();
  windows.emplace_back(calendar);
  CalendarForm = calendar;
  auto* floatError = new TFloatErrorForm();
  windows.emplace_back(floatError);
  FloatErrorForm = floatError;

  splash->hide();
  splash.reset();

  QObject::connect(switchboard, &TAppForm1::closed, qApp, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  kova::platform::PlaceFrame(switchboard, QPoint(5, 12));
  switchboard->show();
  const int code = QApplication::exec();

  // Destroying the switchboard writes the recent tables list.
  FloatErrorForm = nullptr;
  CalendarForm = nullptr;
  ReportStatus = nullptr;
  AboutBox = nullptr;
  FormView = nullptr;
  DocumentForm = nullptr;
  DllForm1 = nullptr;
  while (!windows.empty()) windows.pop_back();
  AppForm1 = nullptr;
  return code;
}
